/*
 * Leaves the page picture at the size it arrived with.
 */
#include "engine/PageStages.h"

namespace qrvn {

void resizePage(const RunContext& run, const InputState& input, PageState& page) {}

}  // namespace qrvn
