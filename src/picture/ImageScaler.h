#pragma once

#include <QImage>

namespace qrvn {

// Scales a picture to width x height with an area (box) filter when a side shrinks and
// bilinear interpolation when it grows, so a reduced scan shows no moire and 1-bit text
// stays legible. Pictures without colour (1-bit, gray palette, 8-bit gray) come back as
// 8-bit gray, 16-bit gray as 16-bit gray; colour pictures keep their format when it has
// 8 or 16 bits per channel, others come back as 32-bit RGB (premultiplied ARGB with alpha),
// or 64-bit when they have more than 8 bits per channel.
// A picture already of that size is returned as it is, format included.
// Returns a null image when a side is below 1 or the picture cannot be allocated.
// Pure function, safe on any thread.
QImage scaleSmooth(const QImage& source, int width, int height);

// True for formats with more than 8 bits per channel (16-bit gray, 64-bit RGB, 10-bit and
// floating-point formats).
bool isDeepFormat(QImage::Format format);

// True when the picture holds only gray levels by its format: 1-bit or indexed with a gray
// palette, or a gray format. Does not scan the pixels.
bool isGrayFormat(const QImage& image);

}  // namespace qrvn
