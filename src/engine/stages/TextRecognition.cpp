/*
 * Reads the printed text of page pictures and chooses the resolution at which PDF pages are drawn
 * for it. Both recognising functions pass an empty holder to recognizerFor, which fills it only
 * when the run has no worker resources, so a recogniser started here ends with the call.
 */
#include "engine/stages/TextRecognition.h"

#include "engine/context/ConversionContext.h"
#include "engine/context/WorkerResources.h"
#include "platform/ocr/TextRecognizer.h"

#include <memory>

namespace qrvn {

namespace {

// The run's recogniser of the calling worker, or `own`, started here, outside a run.
platform::TextRecognizer& recognizerFor(const RunContext& run,
                                        std::unique_ptr<platform::TextRecognizer>& own)
{
    if (run.resources)
        return run.resources->recognizer();
    own = std::make_unique<platform::TextRecognizer>();
    return *own;
}

// Recognition reads small print best at about this resolution.
constexpr double RecognitionDpi = 300.0;
constexpr double MinOwnRecognitionDpi = 200.0;
constexpr double MaxOwnRecognitionDpi = 400.0;

}  // namespace

double pdfRecognitionDpi(double dotsPerInch)
{
    // Both bounds count as suitable: 200 and 400 are kept, while 199 or 401 gives 300.
    return dotsPerInch >= MinOwnRecognitionDpi && dotsPerInch <= MaxOwnRecognitionDpi
               ? dotsPerInch
               : RecognitionDpi;
}

bool textRecognitionAvailable(const RunContext& run)
{
    std::unique_ptr<platform::TextRecognizer> own;
    return recognizerFor(run, own).available();
}

QString ocrpage(const RunContext& run, const QImage& picture, int dotsPerInch)
{
    // Must outlive the reference below, which may point into it.
    std::unique_ptr<platform::TextRecognizer> own;
    platform::TextRecognizer& recognizer = recognizerFor(run, own);
    if (!recognizer.available())
        return {};
    return recognizer.recognise(picture, dotsPerInch);
}

}  // namespace qrvn
