#pragma once

#include <QString>

#include <optional>

namespace qrvn {

// The positions, in their popups' row order, of the caption (`textalignment`, the only one with
// Diagonal) and of the watermark (`watermarkalignment`). None stamps nothing; Unlisted, any other
// text, stamps at the page's top-left corner. A watermark at Diagonal is placed as an Unlisted one.
enum class StampPosition {
    None,
    TopLeft,
    TopMiddle,
    TopRight,
    CenterLeft,
    CenterMiddle,
    CenterRight,
    BottomLeft,
    BottomMiddle,
    BottomRight,
    Diagonal,
    Unlisted,
};
// Pure function; any thread.
StampPosition stampPositionOf(const QString& rowText);

// Where the nine grid positions of the caption and the watermark lie: column 0 left, 1 middle,
// 2 right; row 0 top, 1 centre, 2 bottom. None, Diagonal and Unlisted have no cell.
struct GridCell
{
    int column = 0;
    int row = 0;
};
std::optional<GridCell> gridCellOf(StampPosition position);

}  // namespace qrvn
