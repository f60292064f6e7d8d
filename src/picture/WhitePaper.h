#pragma once

#include <QImage>

namespace qrvn {

// The page as it looks printed on white paper. A picture whose format has no alpha channel,
// or whose every pixel is opaque, is returned as it is (format included); any other is
// composed on white (source over) into an opaque picture: 64-bit RGB when it has more than
// 8 bits per channel, 32-bit RGB otherwise, with the page's resolution. Null when the
// composed picture cannot be allocated. Pure function, safe on any thread.
QImage onWhitePaper(const QImage& page);

}  // namespace qrvn
