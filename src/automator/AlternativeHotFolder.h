#pragma once

#include "automator/AutomatorSnapshot.h"
#include "automator/HotFolderProfile.h"

#include <atomic>
#include <functional>

namespace qrvn {

class AutomatorLog;

// The alternative hot-folder loop of the "PDF to TIFF Automator": the live worker's passes
// (HotFolderWorker) under this profile: one multipage TIFF per PDF whatever `asplit` says,
// one PDF at a time in the folder's order, passes the full interval apart, a stop read only
// as a pass starts, the save-in folder made before a PDF is opened, every after-processing
// choice but 0 moving the PDF, a file of its name in the move-in folder replaced, and one
// DateTime for all pages of a TIFF.
HotFolderProfile autoHotProcess1Profile();

// `AutoHotProcess1`: runs those passes on the calling thread until `stopRequested` is set
// as a pass starts. `snapshot` and `log` are used as HotFolderWorker uses them.
void AutoHotProcess1(std::function<AutomatorSnapshot()> snapshot, AutomatorLog& log,
                     const std::atomic<bool>& stopRequested);

}  // namespace qrvn
