/*
 * Decides which pages carry a stamp and whether it is drawn opaque, from the arguments alone.
 */
#include "engine/stages/AppearanceRule.h"

namespace qrvn {

bool appearsOn(AppearOn rule, qint64 position, qint64 listedCount, qint64 ordinal)
{
    const bool first = position == 1;
    // Parity follows the ordinal but "first" follows the position: the page at position 4 with
    // ordinal 1 is odd and not first, so OddExceptFirst selects it.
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

bool stampsOpaque(OutputMode mode, TiffCompression compression)
{
    return isTiffMode(mode) && (compression == TiffCompression::None || isFaxCoded(compression));
}

}  // namespace qrvn
