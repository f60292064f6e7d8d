#pragma once

#include "inputlist/ToolList.h"

namespace qrvn {

class ControlModel;

// Columns of "Listbox2".
enum OptimizerListColumn {
    OptimizerListName = 0,          // two blanks + the file's name
    OptimizerListOriginalSize = 1,  // getfilesize when the row was added
    OptimizerListNewSize = 2,       // " " until a run writes the result's size
    OptimizerListPath = 3,          // the full path (hidden)
};

// The "PDF Optimizer" list: each addition's files in the order handed in, a locked PDF
// listed with the password that opened it, a missing file listed unopened (the job says
// it is not found). Gives "Listbox2" its headers ("Filenames", "Original File Size (KB)",
// "New File Size (KB)") and right-aligns the size columns, as the list's opening does.
// Main thread.
ToolList::Layout optimizerListLayout(ControlModel& controls);

}  // namespace qrvn
