#pragma once

#include "engine/run/ConversionChoices.h"

#include <optional>

namespace qrvn {

// The page selection shared by the caption and the watermark. "First" and "last" refer to
// the input's page list (`position` 1..`listedCount`), even and odd to the page's ordinal
// inside its output file; NoPage selects none.
bool appearsOn(AppearOn rule, qint64 position, qint64 listedCount, qint64 ordinal);

// Where the nine grid positions of the caption and the watermark lie: column 0 left, 1 middle,
// 2 right; row 0 top, 1 centre, 2 bottom. None, Diagonal and Unlisted have no cell.
struct GridCell
{
    int column = 0;
    int row = 0;
};
std::optional<GridCell> gridCellOf(StampPosition position);

// True when stamps are drawn without transparency: a TIFF mode whose pages are stored
// uncompressed or fax-coded, where bi-level output would turn a faint stamp into noise.
bool stampsOpaque(OutputMode mode, TiffCompression compression);

} // namespace qrvn
