#pragma once

#include "jobs/PageJobController.h"
#include "merge/MergeSnapshot.h"

#include <memory>

namespace qrvn {

class JobTable;

// The "PDF Merger" page's Start, headless: `dostart` checks the page, takes the snapshot
// and the job table (`mergepopulatelist`) and starts the merge on the page's own JobHost,
// which mirrors the job's log into "mergestatus" and its rows into "ProgressBar1". The job
// starts from an empty log and closes with "All Done.  ". Main thread.
class MergeController : public PageJobController
{
public:
    explicit MergeController(ControlModel& controls, QObject* parent = nullptr);

    // Starts a merge, or refuses with a message box: a merge still running, a blank
    // save-in folder, an empty list, a blank "Merge All" name (after mergecheckext), a
    // group size below 2.
    void dostart();
    const MergeSnapshot& snapshot() const { return *m_snapshot; }

private:
    std::shared_ptr<const MergeSnapshot> m_snapshot;
};

// `mergepopulatelist`'s table: name, full path and unlock password of every "mergelist"
// row, in list order. Main thread.
JobTable mergeJobTable(const ControlModel& controls);

}  // namespace qrvn
