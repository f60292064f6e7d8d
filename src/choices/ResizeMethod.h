#pragma once

#include <QString>

namespace qrvn {

// The resizing methods of `resizingmethod`, in its row order. Any other text keeps the page's
// size without a line, as "As Is" does, and reads as AsIs.
enum class ResizeMethod {
    AsIs,
    DownsizeByPixels,
    ByPercentage,
    ByPaperSize,
    Times3Quarters,  // "3/4x"
    TimesHalf,       // "1/2x"
    TimesThird,      // "1/3x"
    TimesQuarter,    // "1/4x"
    Times1_2,        // "1.2x"
    Times1_5,
    Times2,
    Times2_5,
    Times3,
    Times3_5,
    Times4,
    Times4_5,
    Times5,
};
// Pure function; any thread.
ResizeMethod resizeMethodOf(const QString& rowText);

}  // namespace qrvn
