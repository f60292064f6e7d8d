#pragma once

#include "platform/pdf/PdfDocument.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

namespace qrvn::platform {

// Renders the pages of one PDF file with poppler's core (its Splash rasteriser), drawing
// them as poppler-qt6's renderToImage does (the crop box, the page's own rotation, white
// paper, the same smoothing, no hinting) to the pixel, without its copies: colour pages
// come out as 24-bit RGB, bilevel ones are drawn in 24-bit RGB with hard edges and made bits
// by thresholdRgb888Row(), the very bits of thresholdToMono() of poppler-qt6's rendering.
//
// A renderer keeps its rasterisers (fonts and glyph caches included) from page to page, one
// per kind of rendering asked for; they are set up again only when the document they draw
// changes. Built only against the one poppler release it is written for (available()):
// elsewhere open() gives null and PopplerPdfBackend renders through poppler-qt6.
//
// Threads: one thread at a time. Poppler's process-wide settings must exist while it is
// used: PopplerPdfBackend keeps a poppler-qt6 document of the same file open for as long.
class SplashPageRenderer
{
public:
    // Whether this build renders with poppler's core at all.
    static bool available();

    // The renderer of the file at `path`, opened with `password` as user and owner
    // password (empty: none). Null when unavailable, unreadable or still locked.
    static std::unique_ptr<SplashPageRenderer> open(const QString& path,
                                                    const QByteArray& password);
    ~SplashPageRenderer();
    SplashPageRenderer(const SplashPageRenderer&) = delete;
    SplashPageRenderer& operator=(const SplashPageRenderer&) = delete;

    // Whether page `index` (0-based) states a crop box, its own or inherited, that poppler
    // reads as a rectangle, or cannot be read: when it does not, poppler shows it uncropped.
    // True where this build has no core renderer.
    bool pageStatesCropBox(int index);

    // Page `index` (0-based) is drawn from `onePagePdf` (a PDF of that one page) from now
    // on, in place of the file's; any earlier stand-in goes. An empty or unreadable PDF
    // leaves no stand-in: false.
    bool setStandIn(int index, const QByteArray& onePagePdf);

    // Page `index` at `dotsPerInch` in both directions: Format_RGB888, Format_RGB32 with
    // options.rgb32, or Format_Mono (index 0 white, 1 black) with options.bilevel; no
    // resolution set. Null when poppler
    // gives no bitmap of the page (a bad index, or memory ran out).
    QImage render(int index, double dotsPerInch, const PdfRenderOptions& options);
    // Only `region` of that picture (in its pixels, within its size), drawn by the same
    // rasteriser as the whole page and with the same pixels: poppler draws the page's
    // content into a bitmap of the region alone, so memory follows the region, while the
    // time is about that of the whole page (its content is read again for every region).
    QImage renderRegion(int index, double dotsPerInch, const QRect& region,
                        const PdfRenderOptions& options);

private:
    struct Private;
    // The whole page when `region` is null.
    QImage draw(int index, double dotsPerInch, const QRect& region,
                const PdfRenderOptions& options);

    explicit SplashPageRenderer(std::unique_ptr<Private> d);

    std::unique_ptr<Private> d;
};

}  // namespace qrvn::platform
