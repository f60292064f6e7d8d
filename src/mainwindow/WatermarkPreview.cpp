/*
 * Redraws the watermark at reduced opacity onto a clear picture of equal size.
 */
#include "mainwindow/WatermarkPreview.h"

#include <QPainter>

#include <algorithm>

namespace qrvn {

QImage applytransparencyview(const QImage& watermark, const QString& transparency)
{
    if (watermark.isNull())
        return QImage();
    const int percent = std::clamp(transparency.trimmed().toInt(), 0, 100);
    QImage preview(watermark.size(), QImage::Format_ARGB32_Premultiplied);
    preview.fill(Qt::transparent);
    QPainter painter(&preview);
    // 25 gives 75 / 100.0 = 0.75; an integer division would turn it into 0.
    painter.setOpacity((100 - percent) / 100.0);
    painter.drawImage(0, 0, watermark);
    painter.end();
    return preview;
}

}  // namespace qrvn
