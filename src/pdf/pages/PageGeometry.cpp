#include "pdf/pages/PageGeometry.h"

namespace qrvn {

QTransform displayedTransform(QSizeF box, int rotation)
{
    const qreal w = box.width();
    const qreal h = box.height();
    switch (rotation) {
    case 90:  // the left edge goes to the top
        return QTransform(0, -1, 1, 0, 0, w);
    case 180:
        return QTransform(-1, 0, 0, -1, w, h);
    case 270:  // the left edge goes to the bottom
        return QTransform(0, 1, -1, 0, h, 0);
    default:
        return QTransform();
    }
}

QSizeF displayedSize(QSizeF box, int rotation)
{
    return rotation == 90 || rotation == 270 ? box.transposed() : box;
}

}  // namespace qrvn
