#include "engine/stages/TextRecognition.h"

#include "platform/ocr/TextRecognizer.h"

namespace qrvn {

namespace {

platform::TextRecognizer& threadRecognizer()
{
    thread_local platform::TextRecognizer recognizer;
    return recognizer;
}

}  // namespace

bool textRecognitionAvailable()
{
    return threadRecognizer().available();
}

QString ocrpage(const QImage& picture, int dotsPerInch)
{
    platform::TextRecognizer& recognizer = threadRecognizer();
    if (!recognizer.available())
        return {};
    return recognizer.recognise(picture, dotsPerInch);
}

}  // namespace qrvn
