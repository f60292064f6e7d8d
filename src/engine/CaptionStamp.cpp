/*
 * Returns at once and leaves the page as it is.
 */
#include "engine/PageStages.h"

namespace qrvn {

void stampCaption(const RunContext& run, PageState& page) {}

}  // namespace qrvn
