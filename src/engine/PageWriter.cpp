/*
 * Both functions return at once, leaving every state argument unchanged.
 */
#include "engine/PageStages.h"

namespace qrvn {

void writePage(const RunContext& run, InputState& input, PageState& page, RunState& state) {}

void closeMergedFile(const RunContext& run, RunState& state) {}

}  // namespace qrvn
