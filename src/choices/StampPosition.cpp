#include "choices/StampPosition.h"

#include "choices/ChoiceRows.h"

namespace qrvn {

using namespace Qt::StringLiterals;

StampPosition stampPositionOf(const QString& rowText)
{
    using P = StampPosition;
    return lookUp<P>(rowText,
                     {
                         {u"None"_s, P::None},
                         {u"Top Left"_s, P::TopLeft},
                         {u"Top Middle"_s, P::TopMiddle},
                         {u"Top Right"_s, P::TopRight},
                         {u"Center Left"_s, P::CenterLeft},
                         {u"Center Middle"_s, P::CenterMiddle},
                         {u"Center Right"_s, P::CenterRight},
                         {u"Bottom Left"_s, P::BottomLeft},
                         {u"Bottom Middle"_s, P::BottomMiddle},
                         {u"Bottom Right"_s, P::BottomRight},
                         {u"Diagonal"_s, P::Diagonal},
                     },
                     P::Unlisted);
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
    case StampPosition::None:
    case StampPosition::Diagonal:
    case StampPosition::Unlisted:
        break;
    }
    return std::nullopt;
}

}  // namespace qrvn
