#include "platform/pdf/SplashPageRenderer.h"

#include "platform/image/BilevelConversion.h"
#include "platform/image/PaperComposite.h"

#include <QFile>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

// Poppler's 32-bit bitmaps are laid out as Format_RGB32 on little-endian machines only;
// elsewhere poppler-qt6 renders.
#if QRVN_POPPLER_CORE && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
#define QRVN_SPLASH_PAGES 1
#else
#define QRVN_SPLASH_PAGES 0
#endif

#if QRVN_SPLASH_PAGES
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <goo/GooString.h>
#include <goo/gmem.h>
#include <splash/SplashBitmap.h>
#endif

namespace qrvn::platform {

#if QRVN_SPLASH_PAGES

namespace {

// The kinds of rendering, each with a rasteriser of its own: the colour mode and the font
// smoothing are fixed when a rasteriser starts a document.
enum Kind { SmoothColour, HardColour, SmoothColour32, HardColour32, KindCount };

Kind kindOf(const PdfRenderOptions& options)
{
    // Fax pages are hard-edged colour pages made bits by the program's one luminance rule.
    if (options.bilevel)
        return HardColour;
    if (options.rgb32)
        return options.antialias ? SmoothColour32 : HardColour32;
    return options.antialias ? SmoothColour : HardColour;
}

SplashColorMode modeOf(Kind kind)
{
    switch (kind) {
    case SmoothColour32:
    case HardColour32:
        // Blue, green, red, pad: Format_RGB32, as poppler-qt6 has it.
        return splashModeXBGR8;
    default:
        return splashModeRGB8;
    }
}

// A 24-bit page is left with its coverage when it ends: the rasteriser would put the whole
// page onto its paper a pixel at a time (Splash::compositeBackground, the largest cost of a
// plain page after clearing it), where onPaper() of PaperComposite.h does it eight pixels at
// a time, or, for a fax page, the threshold reads the coverage and skips the paper.
class CoverageOutputDev final : public SplashOutputDev
{
public:
    using SplashOutputDev::SplashOutputDev;
    void endPage() override {}
};

std::unique_ptr<SplashOutputDev> makeDevice(Kind kind)
{
    SplashColor paper;
    paper[0] = paper[1] = paper[2] = 255;
    const bool smooth = kind == SmoothColour || kind == SmoothColour32;
    // Row padding, paper, top-down rows and line modes as poppler-qt6 sets them.
    const SplashColorMode mode = modeOf(kind);
    std::unique_ptr<SplashOutputDev> device;
    if (mode == splashModeRGB8)
        device = std::make_unique<CoverageOutputDev>(mode, 4, false, paper, true,
                                                     splashThinLineDefault, false);
    else
        device = std::make_unique<SplashOutputDev>(mode, 4, false, paper, true,
                                                   splashThinLineDefault, false);
    device->setFontAntialias(smooth);
    device->setVectorAntialias(smooth);
    device->setFreeTypeHinting(false, false);
    return device;
}

// Whether `bitmap` still holds its coverage: a 24-bit page that ended on a CoverageOutputDev.
bool coverageLeft(SplashBitmap& bitmap)
{
    return bitmap.getMode() == splashModeRGB8 && bitmap.getAlphaPtr();
}

void freeBitmapData(void* data)
{
    gfree(data);
}

QImage thresholded(SplashBitmap& bitmap)
{
    QImage mono(bitmap.getWidth(), bitmap.getHeight(), QImage::Format_Mono);
    if (mono.isNull())
        return {};
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const unsigned char* rows = bitmap.getDataPtr();
    const unsigned char* coverage = bitmap.getAlphaPtr();
    for (int y = 0; y < mono.height(); ++y) {
        const unsigned char* row = rows + qsizetype(y) * bitmap.getRowSize();
        if (coverageLeft(bitmap))
            thresholdRgb888OnPaperRow(row, coverage + qsizetype(y) * bitmap.getAlphaRowSize(),
                                      mono.width(), mono.scanLine(y));
        else
            thresholdRgb888Row(row, mono.width(), mono.scanLine(y));
    }
    return mono;
}

// A colour bitmap's rows, on their paper, handed to a picture without a copy.
QImage adopted(SplashBitmap& bitmap, QImage::Format format)
{
    const int width = bitmap.getWidth();
    const int height = bitmap.getHeight();
    const int rowSize = bitmap.getRowSize();
    if (coverageLeft(bitmap)) {
        unsigned char* rows = bitmap.getDataPtr();
        const unsigned char* coverage = bitmap.getAlphaPtr();
        for (int y = 0; y < height; ++y)
            compositeRgb888OnPaperRow(rows + qsizetype(y) * rowSize,
                                      coverage + qsizetype(y) * bitmap.getAlphaRowSize(), width);
    }
    unsigned char* data = bitmap.takeData();
    if (!data)
        return {};
    QImage image(data, width, height, rowSize, format, freeBitmapData, data);
    if (image.isNull())
        gfree(data);
    return image;
}

}  // namespace

struct SplashPageRenderer::Private
{
    std::unique_ptr<PDFDoc> document;
    int standInIndex = -1;
    QByteArray standInBytes;  // what the stand-in's stream reads; outlives it
    std::unique_ptr<PDFDoc> standIn;
    std::array<std::unique_ptr<SplashOutputDev>, KindCount> devices;
    std::array<PDFDoc*, KindCount> startedFor{};  // the document each device started

    void dropStandIn()
    {
        for (PDFDoc*& started : startedFor) {
            if (started && started == standIn.get())
                started = nullptr;
        }
        standIn.reset();
        standInBytes.clear();
        standInIndex = -1;
    }
};

bool SplashPageRenderer::available()
{
    return true;
}

std::unique_ptr<SplashPageRenderer> SplashPageRenderer::open(const QString& path,
                                                             const QByteArray& password)
{
    std::optional<GooString> secret;
    if (!password.isEmpty())
        secret.emplace(password.constData(), int(password.size()));
    auto document = std::make_unique<PDFDoc>(
        std::make_unique<GooString>(QFile::encodeName(path).constData()), secret, secret);
    if (!document->isOk() || document->getNumPages() <= 0)
        return nullptr;
    auto d = std::make_unique<Private>();
    d->document = std::move(document);
    return std::unique_ptr<SplashPageRenderer>(new SplashPageRenderer(std::move(d)));
}

bool SplashPageRenderer::setStandIn(int index, const QByteArray& onePagePdf)
{
    d->dropStandIn();
    if (onePagePdf.isEmpty())
        return false;
    d->standInBytes = onePagePdf;
    auto* stream =
        new MemStream(d->standInBytes.constData(), 0, d->standInBytes.size(), Object(objNull));
    auto standIn = std::make_unique<PDFDoc>(stream);
    if (!standIn->isOk() || standIn->getNumPages() != 1) {
        d->standInBytes.clear();
        return false;
    }
    d->standIn = std::move(standIn);
    d->standInIndex = index;
    return true;
}

QImage SplashPageRenderer::render(int index, double dotsPerInch, const PdfRenderOptions& options)
{
    const bool fromStandIn = d->standIn && index == d->standInIndex;
    PDFDoc* document = fromStandIn ? d->standIn.get() : d->document.get();
    const int pageNumber = fromStandIn ? 1 : index + 1;
    if (pageNumber < 1 || pageNumber > document->getNumPages())
        return {};

    const Kind kind = kindOf(options);
    std::unique_ptr<SplashOutputDev>& device = d->devices[size_t(kind)];
    if (!device)
        device = makeDevice(kind);
    if (d->startedFor[size_t(kind)] != document) {
        device->startDoc(document);
        d->startedFor[size_t(kind)] = document;
    }
    document->displayPageSlice(device.get(), pageNumber, dotsPerInch, dotsPerInch, 0, false, true,
                               false, -1, -1, -1, -1, nullptr, nullptr, nullptr, nullptr, true);
    const std::unique_ptr<SplashBitmap> bitmap(device->takeBitmap());
    if (!bitmap || !bitmap->getDataPtr())
        return {};
    if (options.bilevel)
        return thresholded(*bitmap);
    return adopted(*bitmap, bitmap->getMode() == splashModeXBGR8 ? QImage::Format_RGB32
                                                                 : QImage::Format_RGB888);
}

#else  // without poppler's core: nothing renders here

struct SplashPageRenderer::Private
{
};

bool SplashPageRenderer::available()
{
    return false;
}

std::unique_ptr<SplashPageRenderer> SplashPageRenderer::open(const QString&, const QByteArray&)
{
    return nullptr;
}

bool SplashPageRenderer::setStandIn(int, const QByteArray&)
{
    return false;
}

QImage SplashPageRenderer::render(int, double, const PdfRenderOptions&)
{
    return {};
}

#endif

SplashPageRenderer::SplashPageRenderer(std::unique_ptr<Private> d) : d(std::move(d)) {}

SplashPageRenderer::~SplashPageRenderer() = default;

}  // namespace qrvn::platform
