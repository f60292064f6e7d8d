#include "picture/PictureFit.h"

#include <algorithm>
#include <cmath>

namespace qrvn {

namespace {

qint64 roundedRatio(qint64 numerator, qint64 denominator)
{
    return std::llround(static_cast<double>(numerator) / static_cast<double>(denominator));
}

}  // namespace

picdimension getaspectpic(qint64 picwidth, qint64 picheight, qint64 pagewidth, qint64 pageheight,
                          qint64 percent)
{
    // Whole numbers, so that 30 percent of 1000 is exactly 300.
    const qint64 wl = percent * pagewidth / 100;
    const qint64 hl = percent * pageheight / 100;
    qint64 w = picwidth;
    qint64 h = picheight;
    // One pass settles it; the bound guards against rounding on extreme shapes.
    for (int pass = 0; pass < 4 && (w > wl || h > hl); ++pass) {
        if (w > wl) {
            w = wl;
            h = roundedRatio(picheight * wl, picwidth);
        }
        if (h > hl) {
            h = hl;
            w = roundedRatio(picwidth * hl, picheight);
        }
    }
    return {std::min(w, wl), std::min(h, hl)};
}

}  // namespace qrvn
