#pragma once

#include <QString>

namespace qrvn {

// The page selection shared by the caption and the watermark. `rule` is one of the
// appear-on choices, compared ignoring case: "Every Page", "Every Page Except First Page",
// "First Page", "Last Page", "Even Pages", "Odd Pages", "Odd Except First Page"; any
// other text selects no page. "First" and "last" refer to the input's page list
// (`position` 1..`listedCount`), even and odd to the page's ordinal inside its output file.
bool appearsOn(const QString& rule, qint64 position, qint64 listedCount, qint64 ordinal);

// True when stamps are drawn without transparency: the output mode's caption contains
// "TIFF" (ignoring case) and the TIFF compression code is 4 or less (none or CCITT), whose
// bi-level output would turn a faint stamp into noise.
bool stampsOpaque(const QString& outputMode, qint64 tiffCompression);

}  // namespace qrvn
