#pragma once

#include "inputlist/ToolList.h"

namespace qrvn {

class ControlModel;

// The "PDF Merger" list: rows of name, page count and (hidden) full path; each addition's
// files in path order, a locked PDF left out without a prompt (so no merged file holds its
// pages decrypted), a missing file left out. After every addition the group sizes follow the row
// count (setmergeinterval).
ToolList::Layout mergeListLayout(ControlModel& controls);

// `setmergeinterval`: "mergeinterval" offers "2" up to the row count of "mergelist" (at
// least "2"); a size still offered stays chosen, a larger one falls back to the largest,
// none chosen stays none. Main thread.
void setmergeinterval(ControlModel& controls);

}  // namespace qrvn
