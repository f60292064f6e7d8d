#include "engine/stages/AppearanceRule.h"

namespace qrvn {

bool appearsOn(AppearOn rule, qint64 position, qint64 listedCount, qint64 ordinal)
{
    const bool first = position == 1;
    const bool odd = ordinal % 2 != 0;
    switch (rule) {
    case AppearOn::EveryPage:
        return true;
    case AppearOn::EveryPageExceptFirst:
        return !first;
    case AppearOn::FirstPage:
        return first;
    case AppearOn::LastPage:
        return position == listedCount;
    case AppearOn::EvenPages:
        return !odd;
    case AppearOn::OddPages:
        return odd;
    case AppearOn::OddExceptFirst:
        return odd && !first;
    case AppearOn::NoPage:
        break;
    }
    return false;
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

bool stampsOpaque(OutputMode mode, TiffCompression compression)
{
    return isTiffMode(mode) && (compression == TiffCompression::None || isFaxCoded(compression));
}

} // namespace qrvn
