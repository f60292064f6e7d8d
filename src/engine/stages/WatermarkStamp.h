#pragma once

#include "engine/context/ConversionProfile.h"

#include <QSize>

namespace qrvn {

// The size a watermark of `own` pixels is drawn at on a page of `page` pixels, by the row
// index of the size choice: 0 (or any unknown index) its own size; 1 to 9 fitted, keeping
// its proportions up to rounding, within index/10 of the page's width and height when it
// is larger than that; 10 the page's size, proportions lost. Pure function.
//
// With the HeightOnly fit, an index of 1 to 9 whose limit the watermark exceeds on either
// side makes it index/10 of the page's height (truncated) and as wide as its proportions
// give (truncated), which for a wide picture may exceed the page's width.
QSize watermarkSize(
    qint64 sizeIndex, QSize own, QSize page,
    ConversionProfile::WatermarkFit fit = ConversionProfile::WatermarkFit::BothSides);

}  // namespace qrvn
