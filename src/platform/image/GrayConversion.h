#pragma once

#include <QImage>

namespace qrvn::platform {

// The gray picture of `image` in Grayscale8, by one rule for every source format: the
// luminance Qt computes from 32-bit pixels. Qt's direct conversions give other grays for
// 24-bit and 64-bit pixels (pure green is 127 from RGB888 but 220 from RGB32), so every
// colour format goes through RGB32 first. Gray formats keep their values (16-bit scaled
// to 8). Null when memory runs out. Any thread.
QImage toGrayscale8(const QImage& image);

}  // namespace qrvn::platform
