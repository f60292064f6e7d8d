#pragma once

#include "inputlist/ToolList.h"

namespace qrvn {

// The "Bates Numbering" list: rows of name and (hidden) full path; each addition's files in
// path order, a locked PDF listed with the password that opened it, a missing file listed
// unopened.
ToolList::Layout batesListLayout();

}  // namespace qrvn
