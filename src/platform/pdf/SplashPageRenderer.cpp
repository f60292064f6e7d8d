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
#include <GfxState.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <goo/GooString.h>
#include <goo/gmem.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashFont.h>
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

}  // namespace
}  // namespace qrvn::platform

// A glyph cache entry as poppler's SplashFont.cc lays it out; its header only names it.
struct SplashFontCacheTag
{
    int c;
    short xFrac, yFrac;
    int mru;
    int x, y, w, h;
};

namespace qrvn::platform {
namespace {

// Splash sizes a font's glyph cache by its bounding box: 8 or 16 glyphs of running text at
// 150 to 300 dpi, each fraction of a pixel a glyph of its own, so nearly every glyph drawn
// goes through FreeType again. A font that draws gets a cache of up to kMostSets sets (1024
// glyphs) within kGlyphCacheBytes (allocated as poppler allocates it, freed by the font), the
// glyphs the same. Half a MiB holds a text font at 150 dpi as well as twice as much does,
// and keeps a 300 dpi fax run's helpers as large as before.
class GlyphCacheGrowth : public SplashFont
{
public:
    static constexpr int kGlyphCacheBytes = 1 << 19;
    static constexpr int kMostSets = 128;

    static void grow(SplashFont* font)
    {
        const int assoc = font->*(&GlyphCacheGrowth::cacheAssoc);
        const int size = font->*(&GlyphCacheGrowth::glyphSize);
        int& sets = font->*(&GlyphCacheGrowth::cacheSets);
        if (assoc <= 0 || size <= 0 || sets >= kMostSets)
            return;
        int wanted = sets;
        while (wanted < kMostSets && qint64(wanted) * 2 * assoc * size <= kGlyphCacheBytes)
            wanted *= 2;
        if (wanted == sets)
            return;
        auto* cache = static_cast<unsigned char*>(gmallocn_checkoverflow(wanted * assoc, size));
        auto* tags = static_cast<SplashFontCacheTag*>(
            gmallocn_checkoverflow(wanted * assoc, sizeof(SplashFontCacheTag)));
        if (!cache || !tags) {
            gfree(cache);
            gfree(tags);
            return;
        }
        for (int i = 0; i < wanted * assoc; ++i)
            tags[i].mru = i & (assoc - 1);  // empty, in the order poppler fills a set
        gfree(font->*(&GlyphCacheGrowth::cache));
        gfree(font->*(&GlyphCacheGrowth::cacheTags));
        font->*(&GlyphCacheGrowth::cache) = cache;
        font->*(&GlyphCacheGrowth::cacheTags) = tags;
        sets = wanted;
    }
};

// Poppler's rasteriser, able to draw one region of a page alone. The page is interpreted as
// for the whole page (its state, clip and shadings' extents are the whole page's), only
// moved so that the drawn part's corner is the origin, into a bitmap of that part's size:
// poppler's own slices instead work out the page's state from the slice, which moves edges,
// glyphs and shading steps by a rounding here and there. The drawn part is the region with
// its margin (PdfDocument::drawnRegion).
class RegionOutputDev final : public SplashOutputDev
{
public:
    using SplashOutputDev::SplashOutputDev;

    // The region of the pages drawn next, in pixels of the whole page; null: whole pages.
    void setRegion(const QRect& region) { m_region = region; }
    // Where the region lies in the last page's bitmap.
    QRect regionInBitmap() const { return m_inBitmap; }
    // The size of bitmap the last page set out to draw into. Poppler draws into a 1 x 1
    // bitmap when that one cannot be allocated: a bitmap of any other size is no page.
    QSize bitmapSize() const { return m_bitmapSize; }
    // A 24-bit page is left with its coverage when it ends: the rasteriser would put the
    // whole page onto its paper a pixel at a time (Splash::compositeBackground, the largest
    // cost of a plain page after clearing it), where onPaper() of PaperComposite.h does it
    // eight pixels at a time, or, for a fax page, the threshold reads the coverage and skips
    // the paper.
    void setKeepCoverage(bool keep) { m_keepCoverage = keep; }

    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX,
                  double originY, CharCode code, int nBytes, const Unicode* u, int uLen) override
    {
        SplashOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, nBytes, u, uLen);
        // The font is settled by the first glyph it draws; its cache starts empty again.
        if (SplashFont* font = getCurrentFont())
            GlyphCacheGrowth::grow(font);
    }

    void endPage() override
    {
        if (!m_keepCoverage)
            SplashOutputDev::endPage();
    }

    void startPage(int pageNum, GfxState* state, XRef* xref) override
    {
        if (!state || m_region.isNull()) {
            SplashOutputDev::startPage(pageNum, state, xref);
            // The size poppler asks for: the page's, rounded as it rounds it.
            m_bitmapSize =
                state ? QSize(int(state->getPageWidth() + 0.5), int(state->getPageHeight() + 0.5))
                      : QSize(getBitmapWidth(), getBitmapHeight());
            m_inBitmap = QRect(QPoint(), m_bitmapSize);
            return;
        }
        const QRect page(0, 0, int(state->getPageWidth() + 0.5), int(state->getPageHeight() + 0.5));
        const QRect drawn = PdfDocument::drawnRegion(m_region, page.size());
        m_bitmapSize = drawn.size();
        m_inBitmap = m_region.translated(-drawn.topLeft());
        // The bitmap and the screen take their size and resolution from this state only.
        const PDFRectangle box(0, 0, drawn.width() * 72.0 / state->getHDPI(),
                               drawn.height() * 72.0 / state->getVDPI());
        GfxState part(state->getHDPI(), state->getVDPI(), &box, 0, upsideDown());
        SplashOutputDev::startPage(pageNum, &part, xref);
        // Whole pixels: the translation stays exact.
        state->shiftCTMAndClip(-drawn.x(), -drawn.y());
        updateCTM(state, 1, 0, 0, 1, 0, 0);
    }

private:
    QRect m_region;
    QRect m_inBitmap;
    QSize m_bitmapSize;
    bool m_keepCoverage = false;
};

std::unique_ptr<RegionOutputDev> makeDevice(Kind kind)
{
    SplashColor paper;
    paper[0] = paper[1] = paper[2] = 255;
    const bool smooth = kind == SmoothColour || kind == SmoothColour32;
    // Row padding, paper, top-down rows and line modes as poppler-qt6 sets them.
    const SplashColorMode mode = modeOf(kind);
    auto device = std::make_unique<RegionOutputDev>(mode, 4, false, paper, true,
                                                    splashThinLineDefault, false);
    device->setKeepCoverage(mode == splashModeRGB8);
    device->setFontAntialias(smooth);
    device->setVectorAntialias(smooth);
    device->setFreeTypeHinting(false, false);
    return device;
}

// Whether `bitmap` still holds its coverage: a 24-bit page that ended on a device keeping it.
bool coverageLeft(SplashBitmap& bitmap)
{
    return bitmap.getMode() == splashModeRGB8 && bitmap.getAlphaPtr();
}

void freeBitmapData(void* data)
{
    gfree(data);
}

// The part `part` of a colour bitmap, made bits.
QImage thresholded(SplashBitmap& bitmap, const QRect& part)
{
    QImage mono(part.width(), part.height(), QImage::Format_Mono);
    if (mono.isNull())
        return {};
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const unsigned char* rows = bitmap.getDataPtr() + qsizetype(part.x()) * 3;
    const unsigned char* coverage =
        coverageLeft(bitmap) ? bitmap.getAlphaPtr() + part.x() : nullptr;
    for (int y = 0; y < mono.height(); ++y) {
        const unsigned char* row = rows + qsizetype(part.y() + y) * bitmap.getRowSize();
        if (coverage)
            thresholdRgb888OnPaperRow(row,
                                      coverage + qsizetype(part.y() + y) * bitmap.getAlphaRowSize(),
                                      mono.width(), mono.scanLine(y));
        else
            thresholdRgb888Row(row, mono.width(), mono.scanLine(y));
    }
    return mono;
}

// The part `part` of a colour bitmap, on its paper, its rows handed to a picture without a
// copy when the part starts at the bitmap's left edge (its last row then ends inside the
// bitmap too), else copied.
QImage adopted(SplashBitmap& bitmap, QImage::Format format, const QRect& part)
{
    const int rowSize = bitmap.getRowSize();
    const int pixelBytes = format == QImage::Format_RGB32 ? 4 : 3;
    if (coverageLeft(bitmap)) {
        unsigned char* rows = bitmap.getDataPtr() + qsizetype(part.x()) * pixelBytes;
        const unsigned char* coverage = bitmap.getAlphaPtr() + part.x();
        for (int y = part.y(); y < part.y() + part.height(); ++y)
            compositeRgb888OnPaperRow(rows + qsizetype(y) * rowSize,
                                      coverage + qsizetype(y) * bitmap.getAlphaRowSize(),
                                      part.width());
    }
    unsigned char* data = bitmap.takeData();
    if (!data)
        return {};
    unsigned char* first = data + qsizetype(part.y()) * rowSize + qsizetype(part.x()) * pixelBytes;
    if (part.x() != 0) {
        QImage copy = QImage(first, part.width(), part.height(), rowSize, format).copy();
        gfree(data);
        return copy;
    }
    QImage image(first, part.width(), part.height(), rowSize, format, freeBitmapData, data);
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
    std::array<std::unique_ptr<RegionOutputDev>, KindCount> devices;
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

bool SplashPageRenderer::pageStatesCropBox(int index)
{
    Page* page = index >= 0 ? d->document->getPage(index + 1) : nullptr;
    return !page || page->isCropped();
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
    return draw(index, dotsPerInch, QRect(), options);
}

QImage SplashPageRenderer::renderRegion(int index, double dotsPerInch, const QRect& region,
                                        const PdfRenderOptions& options)
{
    return region.isEmpty() ? QImage() : draw(index, dotsPerInch, region, options);
}

QImage SplashPageRenderer::draw(int index, double dotsPerInch, const QRect& region,
                                const PdfRenderOptions& options)
{
    const bool fromStandIn = d->standIn && index == d->standInIndex;
    PDFDoc* document = fromStandIn ? d->standIn.get() : d->document.get();
    const int pageNumber = fromStandIn ? 1 : index + 1;
    if (pageNumber < 1 || pageNumber > document->getNumPages())
        return {};

    const Kind kind = kindOf(options);
    std::unique_ptr<RegionOutputDev>& device = d->devices[size_t(kind)];
    if (!device)
        device = makeDevice(kind);
    if (d->startedFor[size_t(kind)] != document) {
        device->startDoc(document);
        d->startedFor[size_t(kind)] = document;
    }
    device->setRegion(region);
    document->displayPageSlice(device.get(), pageNumber, dotsPerInch, dotsPerInch, 0, false, true,
                               false, -1, -1, -1, -1, nullptr, nullptr, nullptr, nullptr, true);
    device->setRegion(QRect());
    const std::unique_ptr<SplashBitmap> bitmap(device->takeBitmap());
    const QRect part = device->regionInBitmap();
    if (!bitmap || !bitmap->getDataPtr() ||
        QSize(bitmap->getWidth(), bitmap->getHeight()) != device->bitmapSize() ||
        !QRect(0, 0, bitmap->getWidth(), bitmap->getHeight()).contains(part))
        return {};
    if (options.bilevel)
        return thresholded(*bitmap, part);
    return adopted(
        *bitmap,
        bitmap->getMode() == splashModeXBGR8 ? QImage::Format_RGB32 : QImage::Format_RGB888, part);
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

bool SplashPageRenderer::pageStatesCropBox(int)
{
    return true;
}

bool SplashPageRenderer::setStandIn(int, const QByteArray&)
{
    return false;
}

QImage SplashPageRenderer::render(int, double, const PdfRenderOptions&)
{
    return {};
}

QImage SplashPageRenderer::renderRegion(int, double, const QRect&, const PdfRenderOptions&)
{
    return {};
}

#endif

SplashPageRenderer::SplashPageRenderer(std::unique_ptr<Private> d) : d(std::move(d)) {}

SplashPageRenderer::~SplashPageRenderer() = default;

}  // namespace qrvn::platform
