#pragma once

namespace qrvn::platform {

// Pixels drawn with a coverage of their own (an alpha plane: 0 paper only, 255 the pixel
// alone) put onto white paper, byte for byte as poppler's rasteriser does it at the end of
// a page (Splash::compositeBackground). Pure functions, safe from any thread.

// One pixel channel `c` at coverage `a` on white.
inline unsigned char onPaper(unsigned char c, unsigned char a)
{
    const int x = (255 - a) * 255 + a * c;
    return static_cast<unsigned char>((x + (x >> 8) + 0x80) >> 8);
}

// Puts a row of 24-bit pixels (red, green, blue bytes) onto white paper in place, by the
// row's `alpha` bytes, one a pixel. Runs of paper and of opaque pixels go eight at a time.
void compositeRgb888OnPaperRow(unsigned char* pixels, const unsigned char* alpha, int width);

}  // namespace qrvn::platform
