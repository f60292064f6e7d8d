#pragma once

#include <QImage>

namespace qrvn {

// The opaque picture a caption or watermark is drawn on: the page as 32-bit RGB, or as
// 64-bit RGB when it has more than 8 bits per channel. Any alpha channel is dropped, so the
// stamped page has none. Null when the copy cannot be allocated.
QImage stampCanvas(const QImage& page);

}  // namespace qrvn
