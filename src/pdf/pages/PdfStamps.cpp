/*
 * Stamps a caption or a picture onto a PDF page by replacing the page with a drawing of itself
 * under a transparent image. Both entry points measure the page with frameOf(), place the stamp in
 * overlay pixels (one per whole point, y downwards), bound it with overlayArea() and let
 * stampPage() paint and embed just that area. The bounds must enclose whatever the paint callback
 * draws, because anything outside them is cut off. The document changes only at the final
 * replacePage(), so earlier failures leave the page alone.
 */
#include "pdf/pages/PdfStamps.h"

#include "choices/ChoiceRows.h"
#include "pdf/pages/PageGeometry.h"
#include "pdf/pages/SampleCompression.h"
#include "picture/CaptionFont.h"
#include "picture/CaptionLayout.h"
#include "picture/ImageScaler.h"
#include "picture/PictureFit.h"
#include "platform/pdf/QpdfDocument.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <functional>

namespace qrvn {

using platform::QpdfDocument;

namespace {

// The largest stamp picture drawn at one pixel per point (128 MiB in ARGB).
constexpr qint64 kMaxStampPixels = qint64(1) << 25;

// Drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
qreal cut(qreal value)
{
    return std::trunc(value);
}

// The picture's colour samples (not premultiplied) and its opacity as PDF image data.
platform::PdfImage withSoftMask(const QImage& picture)
{
    // A PDF reader multiplies by the soft mask itself, so the colours must not carry the alpha
    // already; premultiplied ones would darken the stamp's soft edges.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    platform::PdfImage image;
    image.width = argb.width();
    image.height = argb.height();
    image.data.resize(qsizetype(image.width) * image.height * 3);
    image.alpha.resize(qsizetype(image.width) * image.height);
    char* rgb = image.data.data();
    char* alpha = image.alpha.data();
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            *rgb++ = char(qRed(row[x]));
            *rgb++ = char(qGreen(row[x]));
            *rgb++ = char(qBlue(row[x]));
            *alpha++ = char(qAlpha(row[x]));
        }
    }
    // Compressed here, on the thread that stamps the page, until the document is written.
    if (std::optional<QByteArray> zlib = deflated(image.data.constData(), image.data.size())) {
        image.data = std::move(*zlib);
        image.filter = platform::PdfImage::Filter::Flate;
    }
    // Compressed apart from the colours, with its own flag, so one may be zlib data while the
    // other stays raw.
    if (std::optional<QByteArray> zlib = deflated(image.alpha.constData(), image.alpha.size())) {
        image.alpha = std::move(*zlib);
        image.alphaFlate = true;
    }
    return image;
}

// The page's measurements, taken once for placing, painting and embedding. A page shown as 612.5 x
// 792 points has an overlay of 612 x 792 pixels.
struct PageFrame
{
    QRectF box;
    int rotation = 0;
    QSizeF shown;  // points
    QSize pixels;  // whole points: the overlay's pixels
};

std::optional<PageFrame> frameOf(QpdfDocument& document, int index, QString& error)
{
    PageFrame frame;
    frame.box = document.mediaBox(index);
    if (!frame.box.isValid()) {
        error = QStringLiteral("page %1: no such page or no media box").arg(index + 1);
        return std::nullopt;
    }
    frame.rotation = document.rotation(index);
    frame.shown = displayedSize(frame.box.size(), frame.rotation);
    frame.pixels = QSize(int(cut(frame.shown.width())), int(cut(frame.shown.height())));
    // A side below one point is cut to 0 and would later be a divisor in stampPage().
    if (frame.pixels.isEmpty()) {
        error = QStringLiteral("page %1: the page is smaller than a point").arg(index + 1);
        return std::nullopt;
    }
    return frame;
}

// The part of the overlay a stamp bounded by `ink` (overlay pixels) can cover, and the
// device pixels per overlay pixel it is drawn at.
struct OverlayArea
{
    // Whole overlay pixels within the page; empty when the stamp lies wholly outside it.
    QRect area;
    // Below 1 only when the area holds more than kMaxStampPixels.
    qreal scale = 1;
};

OverlayArea overlayArea(const PageFrame& frame, const QRectF& ink)
{
    OverlayArea overlay;
    // Rounded outwards to whole pixels, so partly covered ones at the edge are kept, then limited
    // to the page.
    overlay.area = ink.toAlignedRect().intersected(QRect(QPoint(0, 0), frame.pixels));
    const qreal pixels = qreal(overlay.area.width()) * overlay.area.height();
    // The root spreads the reduction over both sides: an area of four times the limit gives sqrt(1
    // / 4) = 0.5, half the width and half the height.
    if (pixels > kMaxStampPixels)
        overlay.scale = std::sqrt(kMaxStampPixels / pixels);
    return overlay;
}

// Replaces the page by itself with what `draw` paints over it within `overlay`; the painter
// is set up in overlay pixels.
PageResult stampPage(QpdfDocument& document, int index, const PageFrame& frame,
                     const OverlayArea& overlay, const std::function<void(QPainter&)>& draw)
{
    platform::PdfPageDrawing drawing;
    drawing.size = frame.shown;
    drawing.source = &document;
    drawing.sourceIndex = index;
    drawing.sourceTransform = displayedTransform(frame.box.size(), frame.rotation);

    const QRect& area = overlay.area;
    const qreal scale = overlay.scale;
    // With nothing to paint the page is still replaced by its upright drawing, just without an
    // image.
    if (!area.isEmpty()) {
        // A long, thin area can shrink to less than one pixel across; the minimum of 1 keeps the
        // image valid.
        const QSize size(std::max(1, int(area.width() * scale)),
                         std::max(1, int(area.height() * scale)));
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return {QStringLiteral("page %1: the stamp cannot be allocated").arg(index + 1)};
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Uses the image's real size rather than `scale`, which differs slightly once the sides
        // are cut to whole pixels. With the translation after it, the area's top left corner falls
        // on the image's origin.
        painter.scale(qreal(size.width()) / area.width(), qreal(size.height()) / area.height());
        painter.translate(-area.topLeft());
        draw(painter);
        // Painting has to end before the picture is read below.
        painter.end();
        // The overlay's pixels are stretched over the page's points, fractions included.
        const qreal fx = frame.shown.width() / frame.pixels.width();
        const qreal fy = frame.shown.height() / frame.pixels.height();
        // Maps the unit square of the image onto the area, turning from y downwards to y upwards.
        // On a page 792 points high, an area at y = 10 with height 50 gets its lower edge at 792 -
        // 60 = 732.
        drawing.images.push_back(
            {withSoftMask(picture),
             QTransform(area.width() * fx, 0, 0, area.height() * fy, area.x() * fx,
                        frame.shown.height() - (area.y() + area.height()) * fy)});
    }
    if (document.replacePage(index, drawing) != platform::QpdfError::None)
        return {document.errorString()};
    return {};
}

// Size of the watermark in overlay pixels. A picture within its share keeps its own size and is
// not enlarged to reach it.
QSize pictureSize(const WatermarkFit& fit, QSize picture, QSize page)
{
    if (fit.kind == WatermarkFit::Kind::PageSize)
        return page;
    if (fit.kind != WatermarkFit::Kind::Share)
        return picture;
    // Held in 64 bits so the products below cannot overflow. For 20 percent of a 600 x 800 page, a
    // picture of 100 x 100 passes (10000 against 16000 and 12000), while one of 200 x 100 is too
    // wide (20000 against 12000) and is fitted.
    const qint64 percent = fit.percent;
    // Larger than the share: ph / PH > N / 100 or pw / PW > N / 100.
    if (qint64(picture.height()) * 100 <= percent * page.height() &&
        qint64(picture.width()) * 100 <= percent * page.width())
        return picture;
    const picdimension fitted =
        getaspectpic(picture.width(), picture.height(), page.width(), page.height(), percent);
    return QSize(int(fitted.width), int(fitted.height));
}

}  // namespace

WatermarkFit watermarkFitOf(const QString& rowText)
{
    // The popup's rows: "As Is", the nine shares, "Same Size As Page".
    QStringList rows{QStringLiteral("As Is")};
    for (int percent = 10; percent <= 90; percent += 10)
        rows << QStringLiteral("Not More than %1% of the Page").arg(percent);
    rows << QStringLiteral("Same Size As Page");
    const int row = choiceAt(rowText.trimmed(), rows, 0);
    if (row == 0)
        return {};
    if (row == rows.size() - 1)
        return {WatermarkFit::Kind::PageSize};
    // The row number is the share in tens: the third share row stands for 30 percent.
    return {WatermarkFit::Kind::Share, qint64(row) * 10};
}

qint64 stampWorkingBytes(QSizeF shown)
{
    // 4 bytes each for the overlay, its unpremultiplied copy and the scaled picture; 3 + 1
    // for the samples and the mask.
    constexpr qint64 kBytesPerPixel = 16;
    // The upper bound, kept for an invalid size and for pages too large for full resolution, as
    // overlayArea() limits the image to the same number. It comes to 512 MiB; a page of 612 x 792
    // points comes to 484704 * 16 = 7755264 bytes.
    qint64 pixels = kMaxStampPixels;
    if (shown.isValid() && shown.width() * shown.height() < qreal(kMaxStampPixels))
        pixels = std::max<qint64>(1, qint64(std::ceil(shown.width())) *
                                         qint64(std::ceil(shown.height())));
    return pixels * kBytesPerPixel;
}

PageResult PDFAddCaption(QpdfDocument& document, int index, const PdfCaptionStamp& stamp)
{
    QString error;
    const std::optional<PageFrame> frame = frameOf(document, index, error);
    if (!frame)
        return {error};
    const qreal W = frame->shown.width();
    const qreal H = frame->shown.height();
    const QFont font = captionFont(stamp.fontFamily, stamp.size);
    const QString text = captionLayoutText(stamp.caption);
    // Laid out without a width limit just to measure the widest line; the second layout is the one
    // drawn.
    QTextLayout unwrapped(text, font);
    layOutCaption(unwrapped, std::nullopt);
    const qreal tw = widestCaptionLine(unwrapped);
    // Laid out at its own width (and a little), so lines break only where the text does.
    QTextLayout layout(text, font);
    const qreal th = layOutCaption(layout, tw + 1);
    const qreal hh = th * 0.5;

    const StampPosition position = stamp.position;
    const bool diagonal = position == StampPosition::Diagonal;
    qreal x = 0;
    qreal y = 0;
    if (diagonal) {
        // For a diagonal caption the point is the centre of the text, not the start of a baseline.
        x = cut(W * 0.5);
        y = cut(H * 0.5);
    } else if (const std::optional<GridCell> cell = gridCellOf(position)) {
        // Left, centre and right, 5 points from the side edges: with W = 612 and tw = 100 these
        // are 5, 256 and 507.
        const qreal xs[] = {5, cut((W - tw) * 0.5), cut(W - tw - 5)};
        // Baselines of the first line for the top, middle and bottom rows, derived from half the
        // text height. With H = 792 and th = 20, hh is 10 and they are 13, 391 and 788.
        const qreal ys[] = {cut(hh * 1.3), cut((H - hh) * 0.5), cut(H - hh * 0.3 - 1)};
        x = xs[cell->column];
        y = ys[cell->row];
    }
    // Overlay y runs downwards, so a positive `ypad` moves the stamp down; the paddings apply to
    // the diagonal caption too.
    const QPointF at(x + qreal(stamp.xpad), y + qreal(stamp.ypad));
    const qreal ascent = layout.lineCount() > 0 ? layout.lineAt(0).ascent() : 0;
    // Room for antialiasing and glyphs reaching past their advance.
    const qreal margin = font.pixelSize() * 0.5 + 2;
    // The diagonal block is centred on the origin so it can be turned about its middle; the other
    // one starts an ascent above the baseline.
    const QRectF block =
        diagonal ? QRectF(-tw * 0.5, -th * 0.5, tw, th) : QRectF(at.x(), at.y() - ascent, tw, th);
    // Used only to bound the overlay; the text itself is placed from `at`.
    QRectF ink = block.adjusted(-margin, -margin, margin, margin);
    if (diagonal)
        ink = QTransform().translate(at.x(), at.y()).rotate(-45).mapRect(ink);

    // The callback captures locals by reference, which holds because stampPage() calls it before
    // returning.
    return stampPage(document, index, *frame, overlayArea(*frame, ink), [&](QPainter& painter) {
        painter.setOpacity(opacityOfPercent(stamp.transparency));
        painter.setPen(stamp.colour);
        if (diagonal)
            drawDiagonalCaption(painter, layout, tw, th, at);
        else
            layout.draw(&painter, QPointF(at.x(), at.y() - ascent));
    });
}

PageResult PDFAddPic(QpdfDocument& document, int index, const PdfPictureStamp& stamp)
{
    if (stamp.picture.isNull())
        return {QStringLiteral("page %1: no watermark picture").arg(index + 1)};
    QString error;
    const std::optional<PageFrame> frame = frameOf(document, index, error);
    if (!frame)
        return {error};
    const qreal W = frame->shown.width();
    const qreal H = frame->shown.height();
    // Measured against the overlay's whole pixels, so "Same Size As Page" covers the overlay
    // exactly, and stampPage() stretches that over any fraction of a point.
    const QSize drawn = pictureSize(stamp.fit, stamp.picture.size(), frame->pixels);
    if (drawn.isEmpty())
        return {QStringLiteral("page %1: the watermark would have no pixels").arg(index + 1)};

    const StampPosition position = stamp.position;
    qreal x = 0;
    qreal y = 0;
    if (const std::optional<GridCell> cell = gridCellOf(position)) {
        const qreal xs[] = {5, cut((W - drawn.width()) * 0.5), cut(W - drawn.width() - 5)};
        // The top row sits 1 point from the edge and the bottom row 5: with H = 792 and a height
        // of 50 these are 1, 371 and 737.
        const qreal ys[] = {1, cut((H - drawn.height()) * 0.5), cut(H - drawn.height() - 5)};
        x = xs[cell->column];
        y = ys[cell->row];
    }
    const QRectF place(x + qreal(stamp.xpad), y + qreal(stamp.ypad), drawn.width(), drawn.height());
    // Needed before scaling, because its scale tells how many device pixels the watermark will
    // cover.
    const OverlayArea overlay = overlayArea(*frame, place);
    // Scaled ahead to the pixels it covers, so a large logo shrinks without aliasing.
    const QImage picture =
        scaleSmooth(stamp.picture, std::max(1, int(std::lround(drawn.width() * overlay.scale))),
                    std::max(1, int(std::lround(drawn.height() * overlay.scale))));
    if (picture.isNull())
        return {QStringLiteral("page %1: the watermark cannot be scaled").arg(index + 1)};
    return stampPage(document, index, *frame, overlay, [&](QPainter& painter) {
        painter.setOpacity(opacityOfPercent(stamp.transparency));
        // Drawn into `place`, in overlay pixels, though the picture may hold fewer: at a scale of
        // 0.5 it has half of each side, and the painter's own scaling brings the two together
        // again.
        painter.drawImage(place, picture);
    });
}

}  // namespace qrvn
