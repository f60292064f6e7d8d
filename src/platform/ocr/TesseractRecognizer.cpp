#include "platform/ocr/TesseractRecognizer.h"

#include <QPainter>
#include <QStringList>

#include <allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cmath>
#include <mutex>

namespace qrvn::platform {

namespace {

// Below this resolution small print is too coarse for tesseract; such pictures are
// enlarged by a whole factor (at most kMaxEnlargement) to reach it.
constexpr int kMinimumDpi = 144;
constexpr int kMaxEnlargement = 4;
constexpr qint64 kMaxEnlargedPixels = qint64(64) * 1024 * 1024;

// Both settings are process-wide: make them once, before the first engine starts.
void silenceRecognizer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        setMsgSeverity(L_SEVERITY_NONE);
        tesseract::TessBaseAPI api;
        api.SetVariable("debug_file", "/dev/null");
    });
}

// Eight-bit gray on white paper: what tesseract reads best, and alpha counted as paper.
QImage grayOnWhite(const QImage& picture)
{
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_Grayscale8);
    QImage paper(picture.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, picture);
    painter.end();
    return paper.convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace

TesseractRecognizer::TesseractRecognizer() = default;

TesseractRecognizer::~TesseractRecognizer()
{
    if (m_api)
        m_api->End();
}

bool TesseractRecognizer::available()
{
    if (m_state == State::Untried) {
        silenceRecognizer();
        m_api = std::make_unique<tesseract::TessBaseAPI>();
        if (m_api->Init(nullptr, "eng", tesseract::OEM_DEFAULT) == 0) {
            m_api->SetPageSegMode(tesseract::PSM_AUTO);
            m_state = State::Ready;
        } else {
            m_api.reset();
            m_state = State::Unavailable;
        }
    }
    return m_state == State::Ready;
}

QString TesseractRecognizer::recognise(const QImage& picture, int dotsPerInch)
{
    if (picture.isNull() || !available())
        return {};

    QImage gray = grayOnWhite(picture);
    int dpi = dotsPerInch;
    if (dpi > 0 && dpi < kMinimumDpi) {
        const int factor = std::min(kMaxEnlargement, (kMinimumDpi + dpi - 1) / dpi);
        const qint64 pixels = qint64(gray.width()) * gray.height() * factor * factor;
        if (factor > 1 && pixels <= kMaxEnlargedPixels) {
            gray =
                gray.scaled(gray.size() * factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            dpi *= factor;
        }
    }

    m_api->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    if (dpi > 0)
        m_api->SetSourceResolution(dpi);
    QStringList lines;
    if (m_api->Recognize(nullptr) == 0) {
        const std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
        if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
            do {
                // Ruling lines and pictures that layout analysis finds are not text.
                if (!tesseract::PTIsTextType(it->BlockType()))
                    continue;
                const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                QString line = text ? QString::fromUtf8(text.get()) : QString();
                while (line.endsWith(QLatin1Char('\n')))
                    line.chop(1);
                lines.append(line);
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
    }
    m_api->Clear();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace qrvn::platform
