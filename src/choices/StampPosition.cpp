/*
 * Turns a popup row's text into a position, and a position into its cell in a three by three grid.
 * The first step goes by index, the second by name.
 */
#include "choices/StampPosition.h"

#include "choices/ChoiceRows.h"

namespace qrvn {

using namespace Qt::StringLiterals;

StampPosition stampPositionOf(const QString& rowText)
{
    // A caption's index becomes the enumerator, so "Top Right" at 3 gives TopRight. A row added
    // here needs its enumerator at the same place, before Unlisted.
    return choiceAt(rowText,
                    {u"None"_s, u"Top Left"_s, u"Top Middle"_s, u"Top Right"_s, u"Center Left"_s,
                     u"Center Middle"_s, u"Center Right"_s, u"Bottom Left"_s, u"Bottom Middle"_s,
                     u"Bottom Right"_s, u"Diagonal"_s},
                    StampPosition::Unlisted);
}

std::optional<GridCell> gridCellOf(StampPosition position)
{
    switch (position) {
    case StampPosition::TopLeft:
        return GridCell{0, 0};
    case StampPosition::TopMiddle:
        return GridCell{1, 0};
    case StampPosition::TopRight:
        return GridCell{2, 0};
    case StampPosition::CenterLeft:
        return GridCell{0, 1};
    case StampPosition::CenterMiddle:
        return GridCell{1, 1};
    case StampPosition::CenterRight:
        return GridCell{2, 1};
    case StampPosition::BottomLeft:
        return GridCell{0, 2};
    case StampPosition::BottomMiddle:
        return GridCell{1, 2};
    case StampPosition::BottomRight:
        return GridCell{2, 2};
    // Listed by name with no default, so a compiler can warn when a new position is not handled.
    // Callers must place these three themselves.
    case StampPosition::None:
    case StampPosition::Diagonal:
    case StampPosition::Unlisted:
        break;
    }
    return std::nullopt;
}

}  // namespace qrvn
