/*
 * Checks each page request before a backend sees it, and checks the pictures that come back. The
 * open functions choose a backend, in this process or in a helper, and wrap it in a document. Page
 * calls then go through pageError(), which turns the locked state and a bad index into an error
 * code. Pixel sizes come from pixelSize(), and render() and renderRegion() discard a picture whose
 * size differs from the one expected here. The pixel limit is handed to the backend for whole
 * pages and applied here for regions.
 */
#include "platform/pdf/PdfDocument.h"

#include "platform/pdf/PdfBackend.h"
#include "platform/pdf/PopplerPdfBackend.h"
#include "platform/pdf/SplashPageRenderer.h"
#include "platform/pdf/WorkerPdfBackend.h"

#include <climits>
#include <cmath>

namespace qrvn::platform {

PdfDocument::PdfDocument(const QString& path, std::unique_ptr<PdfBackend> backend)
    : m_path(path), m_backend(std::move(backend))
{
}

PdfDocument::~PdfDocument() = default;

QImage::Format PdfDocument::colourFormat()
{
    return SplashPageRenderer::available() ? QImage::Format_RGB888 : QImage::Format_RGB32;
}

QImage::Format PdfDocument::renderFormat(const PdfRenderOptions& options)
{
    // Bilevel wins over rgb32: options with both set give Format_Mono.
    if (options.bilevel)
        return QImage::Format_Mono;
    return options.rgb32 ? QImage::Format_RGB32 : colourFormat();
}

qint64 PdfDocument::renderedBytes(qint64 width, qint64 height, const PdfRenderOptions& options)
{
    // A row of 10 pixels takes 10 bits in Mono, (10 + 31) / 32 * 4 = 4 bytes, and 240 bits in
    // RGB888, (240 + 31) / 32 * 4 = 32 bytes.
    const int bits = QImage::toPixelFormat(renderFormat(options)).bitsPerPixel();
    // Rows as QImage lays them out: padded to 32 bits.
    return (width * bits + 31) / 32 * 4 * height;
}

std::unique_ptr<PdfDocument> PdfDocument::openInProcess(const QString& path, PdfError* error)
{
    std::unique_ptr<PdfBackend> backend = PopplerPdfBackend::open(path, error);
    // The constructor is private, out of reach for std::make_unique, hence the plain new.
    return backend ? std::unique_ptr<PdfDocument>(new PdfDocument(path, std::move(backend)))
                   : nullptr;
}

std::unique_ptr<PdfDocument> PdfDocument::open(const QString& path, WorkerProcess& worker,
                                               PdfError* error)
{
    std::unique_ptr<PdfBackend> backend = WorkerPdfBackend::open(path, worker, error);
    return backend ? std::unique_ptr<PdfDocument>(new PdfDocument(path, std::move(backend)))
                   : nullptr;
}

std::unique_ptr<PdfDocument> PdfDocument::open(const QString& path, WorkerProcess* worker,
                                               PdfError* error)
{
    return worker ? open(path, *worker, error) : openInProcess(path, error);
}

bool PdfDocument::isLocked() const
{
    return m_backend->isLocked();
}

bool PdfDocument::unlock(const QString& password)
{
    // An unlocked document accepts any password without the backend being asked.
    return !isLocked() || m_backend->unlock(password);
}

int PdfDocument::pageCount() const
{
    // A negative count from the backend becomes 0, so that pageError() refuses every index.
    return isLocked() ? 0 : std::max(0, m_backend->pageCount());
}

QSizeF PdfDocument::pageSize(int index) const
{
    return pageError(index) == PdfError::None ? m_backend->pageSize(index) : QSizeF();
}

PdfError PdfDocument::pageError(int index) const
{
    // Tested first: pageCount() is 0 while locked, so the range check would report NoSuchPage
    // instead.
    if (isLocked())
        return PdfError::Locked;
    return index < 0 || index >= pageCount() ? PdfError::NoSuchPage : PdfError::None;
}

QImage PdfDocument::render(int index, double dotsPerInch, const PdfRenderOptions& options,
                           PdfError* error) const
{
    PdfError reason = pageError(index);
    if (reason == PdfError::None && (!std::isfinite(dotsPerInch) || dotsPerInch <= 0))
        reason = PdfError::RenderFailed;
    QImage image;
    if (reason == PdfError::None)
        image = m_backend->render(index, dotsPerInch, options, m_maxRenderPixels, &reason);
    // A picture of another size is a rendering that failed on its way (poppler's answer to
    // a page whose bitmap it cannot allocate is a 1 x 1 one), never the page.
    if (!image.isNull() && image.size() != renderSize(index, dotsPerInch)) {
        // Clearing the picture is what makes the call fail, as the error reported below depends on
        // whether there is one.
        image = QImage();
        reason = PdfError::RenderFailed;
    }
    if (error)
        *error = image.isNull() ? reason : PdfError::None;
    return image;
}

void PdfDocument::renderAhead(int index, double dotsPerInch, const PdfRenderOptions& options) const
{
    if (pageError(index) == PdfError::None && std::isfinite(dotsPerInch) && dotsPerInch > 0)
        m_backend->renderAhead(index, dotsPerInch, options, m_maxRenderPixels);
}

QRect PdfDocument::drawnRegion(const QRect& region, const QSize& pageSize)
{
    // On a page of 100 x 200 pixels, the region 100 x 50 at (0, 0) grows to 108 x 58 at (-4, -4)
    // and is clipped to 100 x 54 at (0, 0).
    const QRect drawn =
        region.adjusted(-kRegionMargin, -kRegionMargin, kRegionMargin, kRegionMargin);
    return pageSize.isEmpty() ? drawn : drawn & QRect(QPoint(), pageSize);
}

QSize PdfDocument::pixelSize(const QSizeF& points, double dotsPerInch)
{
    if (!points.isValid() || !std::isfinite(dotsPerInch) || dotsPerInch <= 0)
        return {};
    // Computed as poppler sizes its bitmap, to the last bit: a rendering of another size
    // is refused.
    const double scale = dotsPerInch / 72.0;
    // A Letter page of 612 x 792 points at 150 dpi gives 1275 x 1650 pixels.
    const double width = std::floor(scale * points.width() + 0.5);
    const double height = std::floor(scale * points.height() + 0.5);
    // Written so that a NaN fails too.
    if (!(width >= 1 && height >= 1 && width <= INT_MAX && height <= INT_MAX))
        return {};
    // Converting a double outside the range of int is undefined behaviour, so the casts rely on
    // the bounds test above.
    return QSize(int(width), int(height));
}

QSize PdfDocument::renderSize(int index, double dotsPerInch) const
{
    return pixelSize(pageSize(index), dotsPerInch);
}

QImage PdfDocument::renderRegion(int index, double dotsPerInch, const QRect& region,
                                 const PdfRenderOptions& options, PdfError* error) const
{
    PdfError reason = pageError(index);
    if (reason == PdfError::None) {
        const QSize size = renderSize(index, dotsPerInch);
        // An empty size covers a bad resolution too, since pixelSize() refuses one that is not
        // finite and positive. The pixel count further down is taken in 64 bits, because the
        // product of two int sides can overflow an int.
        if (size.isEmpty())
            reason = PdfError::RenderFailed;
        else if (region.isEmpty() || !QRect(QPoint(), size).contains(region))
            reason = PdfError::NoSuchPage;
        else if (qint64(region.width()) * region.height() > m_maxRenderPixels)
            reason = PdfError::TooLarge;
    }
    QImage image;
    if (reason == PdfError::None)
        image = m_backend->renderRegion(index, dotsPerInch, region, options, &reason);
    if (!image.isNull() && image.size() != region.size()) {
        image = QImage();
        reason = PdfError::RenderFailed;
    }
    if (error)
        *error = image.isNull() ? reason : PdfError::None;
    return image;
}

// Lowers the resolution in up to three steps: to the side limit, to the pixel limit, then in small
// steps until the rounded size fits. A Letter page at 600 dpi has a longer side of 6600 pixels;
// with `maxSide` 3300 the first step gives 3300 * 72 / 792 = 300 dpi, and 2550 x 3300 pixels are
// within the default pixel limit.
double PdfDocument::resolutionWithin(int index, double dotsPerInch, qint64 maxSide) const
{
    const QSizeF points = pageSize(index);
    if (!points.isValid() || !std::isfinite(dotsPerInch) || dotsPerInch <= 0)
        return dotsPerInch;
    // The rendered size, as render() computes it.
    auto pixels = [](double side, double dpi) { return std::round(side * dpi / 72.0); };
    // Everything stays in double, because the sides of a page can be too large for an integer
    // product.
    auto fits = [&](double dpi) {
        const double width = pixels(points.width(), dpi);
        const double height = pixels(points.height(), dpi);
        return (maxSide <= 0 || std::max(width, height) <= double(maxSide)) &&
               width * height <= double(m_maxRenderPixels);
    };
    if (fits(dotsPerInch))
        return dotsPerInch;
    double dpi = dotsPerInch;
    const double longer = std::max(points.width(), points.height());
    if (maxSide > 0 && pixels(longer, dpi) > double(maxSide))
        dpi = double(maxSide) * 72.0 / longer;
    const double area = pixels(points.width(), dpi) * pixels(points.height(), dpi);
    // The pixel count grows with the square of the resolution, so four times too many pixels halve
    // it.
    if (area > double(m_maxRenderPixels))
        dpi *= std::sqrt(double(m_maxRenderPixels) / area);
    // Rounding to whole pixels may leave the page a pixel over.
    while (dpi > 0 && !fits(dpi))
        dpi *= 0.999;
    return dpi;
}

QString PdfDocument::text(int index, PdfError* error) const
{
    PdfError reason = pageError(index);
    // The backend writes to `reason` only on failure, so it stays None for a page that merely has
    // no text.
    const QString text = reason == PdfError::None ? m_backend->text(index, &reason) : QString();
    if (error)
        *error = reason;
    return text;
}

}  // namespace qrvn::platform
