#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace tesseract {
class TessBaseAPI;
}

namespace qrvn::platform {

// Text recognition with tesseract in this process: what TextRecognizer does (its header
// says how), here or in a helper process. One engine per object, started on first use and
// kept; used by one thread at a time.
class TesseractRecognizer
{
public:
    TesseractRecognizer();
    ~TesseractRecognizer();
    TesseractRecognizer(const TesseractRecognizer&) = delete;
    TesseractRecognizer& operator=(const TesseractRecognizer&) = delete;

    bool available();
    QString recognise(const QImage& picture, int dotsPerInch);

private:
    enum class State { Untried, Ready, Unavailable };

    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    State m_state = State::Untried;
};

}  // namespace qrvn::platform
