#pragma once

#include <QImage>

namespace qrvn::platform {

// Black and white from colour, the one rule of every fax-coded TIFF page whatever its
// format and depth: a pixel is black where its luminance (Rec. 709 weights on linear light)
// is below that of middle gray (sRGB 128). Gray pixels are black below 128, as a plain gray
// threshold makes them. Pure functions, safe from any thread.

// Packs a row of opaque 32-bit pixels into bits, most significant first, 1 = black.
void thresholdRgbRow(const QRgb* pixels, int width, unsigned char* out);

// The same for a row of 24-bit pixels, red, green and blue bytes (Format_RGB888).
void thresholdRgb888Row(const unsigned char* pixels, int width, unsigned char* out);

// The bits of the same row once put onto white paper by its `alpha` bytes (one a pixel; see
// PaperComposite.h), without changing the pixels: most of a page is paper, whose eight
// pixels make an empty byte from their coverage alone.
void thresholdRgb888OnPaperRow(const unsigned char* pixels, const unsigned char* alpha, int width,
                               unsigned char* out);

// A Format_RGB32 picture as Format_Mono (index 0 white, 1 black) with the same size and
// resolution; other formats are converted to RGB32 first.
QImage thresholdToMono(const QImage& picture);

}  // namespace qrvn::platform
