/*
 * Does no work, so the page's colours stay as they are.
 */
#include "engine/PageStages.h"

namespace qrvn {

void convertColour(const RunContext& run, PageState& page) {}

}  // namespace qrvn
