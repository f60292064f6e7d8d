/*
 * Draws the run's watermark picture onto a page. stampWatermark leaves the page as it is unless a
 * position, a picture and the page rule all call for a stamp. It then takes the drawn size from
 * watermarkSize, scales the picture, finds its corner, adds the pads and paints on an opaque copy,
 * which replaces the page's picture at the end.
 */
#include "engine/stages/WatermarkStamp.h"

#include "engine/stages/AppearanceRule.h"
#include "engine/stages/PageStages.h"
#include "engine/stages/StampCanvas.h"
#include "picture/ImageScaler.h"
#include "picture/PictureFit.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qrvn {

namespace {

// Top-left corner of the drawn watermark; a position off the grid puts it at the page's
// corner.
QPointF watermarkPosition(StampPosition position, QSize page, QSize drawn)
{
    const std::optional<GridCell> cell = gridCellOf(position);
    if (!cell)
        return {0, 0};
    // On a page 1000 wide a watermark 300 wide gets x 0, 350 or 700. One wider than the page gets
    // 0 or negative values, and the painter cuts what sticks out.
    const qreal xs[] = {0, (page.width() - drawn.width()) * 0.5,
                        qreal(page.width() - drawn.width())};
    const qreal ys[] = {0, (page.height() - drawn.height()) * 0.5,
                        qreal(page.height() - drawn.height())};
    return {xs[cell->column], ys[cell->row]};
}

}  // namespace

QSize watermarkSize(qint64 sizeIndex, QSize own, QSize page, ConversionProfile::WatermarkFit fit)
{
    if (sizeIndex == 10)
        return page;
    if (sizeIndex < 1 || sizeIndex > 9 || own.isEmpty() || page.isEmpty())
        return own;

    const qint64 w0 = own.width();
    const qint64 h0 = own.height();
    const qint64 pw = page.width();
    const qint64 ph = page.height();
    // h0 / ph > index / 10, in whole numbers so that 0.3 of 1000 is exactly 300.
    if (h0 * 10 <= sizeIndex * ph && w0 * 10 <= sizeIndex * pw)
        return own;
    if (fit == ConversionProfile::WatermarkFit::HeightOnly) {
        // With index 3 and a page 1000 high, h is 300, and a watermark of 800 by 400 becomes 600
        // by 300.
        const qint64 h = sizeIndex * ph / 10;
        const auto w = static_cast<qint64>(static_cast<double>(h) * (double(w0) / double(h0)));
        return QSize(static_cast<int>(w), static_cast<int>(h));
    }
    const picdimension fitted = getaspectpic(w0, h0, pw, ph, sizeIndex * 10);
    return QSize(static_cast<int>(fitted.width), static_cast<int>(fitted.height));
}

void stampWatermark(const RunContext& run, PageState& page)
{
    const ConversionSnapshot& s = run.snapshot;
    const QImage& watermark = run.env.watermark;
    if (s.watermarkPosition == StampPosition::None || watermark.isNull() || page.image.isNull() ||
        !appearsOn(s.watermarkAppearOn, page.position, page.listedCount, page.ordinal))
        return;

    const QSize pageSize = page.image.size();
    const QSize drawn =
        watermarkSize(s.mwatermarksize, watermark.size(), pageSize, run.profile.watermarkFit);
    // Truncation can leave a side at 0: under HeightOnly, a 1 by 1000 picture brought to a height
    // of 300 gets width 0.
    if (drawn.isEmpty())
        return;
    QImage canvas = stampCanvas(page.image);
    // Scaled ahead with the page scaler, so a large logo shrinks without aliasing.
    const QImage picture = scaleSmooth(watermark, drawn.width(), drawn.height());
    if (canvas.isNull() || picture.isNull())
        return;

    QPointF at = watermarkPosition(s.watermarkPosition, pageSize, drawn);
    at += QPointF(static_cast<qreal>(s.mwaterxpad), static_cast<qreal>(s.mwaterypad));
    const bool opaque = stampsOpaque(s.outputMode, s.mtiffcompression);
    // Transparency is the complement of opacity, so 30 paints at 0.7; an opaque output ignores the
    // setting.
    const qint64 percent = opaque ? 0 : std::clamp<qint64>(s.mwatermarktransparencyp, 0, 100);

    QPainter painter(&canvas);
    painter.setOpacity(1.0 - static_cast<qreal>(percent) / 100.0);
    // Whole pixels: a half-pixel position would blur the picture.
    painter.drawImage(QPointF(std::floor(at.x()), std::floor(at.y())), picture);
    // Ended before the assignment, because QImage makes a deep copy of an image that is still
    // being painted on.
    painter.end();
    page.image = canvas;
}

}  // namespace qrvn
