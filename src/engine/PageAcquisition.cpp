#include "engine/PageStages.h"

namespace qrvn {

Acquisition acquirePage(const RunContext& run, InputState& input, PageState& page)
{
    return Acquisition::Ok;
}

}  // namespace qrvn
