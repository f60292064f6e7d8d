#pragma once

#include <QSizeF>
#include <QTransform>

namespace qrvn {

// The transform from a page's own space (its media box of `box`, lower-left corner at the
// origin, y upwards) to the page as shown with its rotation of `rotation` degrees clockwise
// (0, 90, 180 or 270; others read as 0): the shown page's lower-left corner at the origin,
// y upwards, sides `box` swapped for 90 and 270. Pure function.
QTransform displayedTransform(QSizeF box, int rotation);

// `box` as shown: swapped for 90 and 270 degrees.
QSizeF displayedSize(QSizeF box, int rotation);

}  // namespace qrvn
