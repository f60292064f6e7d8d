#pragma once

#include <QImage>

namespace qrvn::platform {

// Black and white from colour, the way fax-coded TIFF pages are made: a pixel is black
// where its luminance (on linear light, as Qt's gray conversion computes it) is below
// middle gray. Pure functions, safe from any thread.

// Packs a row of opaque 32-bit pixels into bits, most significant first, 1 = black.
void thresholdRgbRow(const QRgb* pixels, int width, unsigned char* out);

// A Format_RGB32 picture as Format_Mono (index 0 white, 1 black) with the same size and
// resolution; other formats are converted to RGB32 first.
QImage thresholdToMono(const QImage& picture);

}  // namespace qrvn::platform
