/*
 * Returns at once, so the page picture stays as passed.
 */
#include "engine/PageStages.h"

namespace qrvn {

void stampWatermark(const RunContext& run, PageState& page) {}

}  // namespace qrvn
