#pragma once

#include <QtGlobal>

namespace qrvn {

// A watermark picture's drawn size in pixels. A new record is 0 x 0.
struct picdimension
{
    qint64 width = 0;
    qint64 height = 0;
};

// The picture of `picwidth` x `picheight` pixels shrunk, its proportions kept up to
// rounding (a shrunk side is the nearest whole number to the other side's share, halves
// away from zero), until it fits in `percent` percent of the page's width and height (each
// limit cut to whole pixels). A picture that fits already keeps its size. Sides must be
// positive. Pure function.
picdimension getaspectpic(qint64 picwidth, qint64 picheight, qint64 pagewidth, qint64 pageheight,
                          qint64 percent);

}  // namespace qrvn
