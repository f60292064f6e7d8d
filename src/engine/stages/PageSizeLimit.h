#pragma once

#include <QtGlobal>

namespace qrvn {

// The longest side, in pixels, of a page in a conversion. TIFF and PNG pictures beyond it
// are reduced while they are decoded and PDF pages are rendered at a lower resolution, so
// that their longer side is this; no resize target makes a page grow beyond it. It bounds
// what one page costs, however small its file.
inline constexpr qint64 ConversionPageLimit = 20000;

}  // namespace qrvn
