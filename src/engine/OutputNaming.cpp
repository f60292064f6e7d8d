/*
 * Leaves the page and run state exactly as passed in.
 */
#include "engine/PageStages.h"

namespace qrvn {

void nameOutput(const RunContext& run, const InputState& input, PageState& page, RunState& state) {}

}  // namespace qrvn
