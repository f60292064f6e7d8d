#pragma once

namespace qrvn {

// The writer a named page goes to (see pageWriterFor); None for a name without an image
// format, which no writer takes.
enum class PageWriterKind { Multipage, Text, Jpeg, Heic, Tiff, Png, None };

}  // namespace qrvn
