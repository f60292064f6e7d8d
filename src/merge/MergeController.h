#pragma once

#include "jobs/PageJobController.h"
#include "merge/MergeSnapshot.h"

#include <functional>
#include <memory>

namespace qrvn {

class JobStatus;
class JobTable;

// A merge driver: the live job (`processmergepdfkit`) or an alternative one. It runs on the
// job's worker thread.
using MergeDriver =
    std::function<void(const MergeSnapshot& snapshot, const JobTable& table, JobStatus& status)>;

// The "PDF Merger" page's Start, headless: `dostart` checks the page, takes the snapshot
// and the job table (`mergepopulatelist`) and starts the merge on the page's own JobHost,
// which mirrors the job's log into "mergestatus" and its rows into "ProgressBar1". The job
// starts from an empty log and closes with "All Done.  ". Main thread.
class MergeController : public PageJobController
{
public:
    explicit MergeController(ControlModel& controls, QObject* parent = nullptr);

    // Starts a merge, or refuses with a message box: a merge still running,
    // mergeStartAllowed's checks, a group size below 2.
    void dostart();
    const MergeSnapshot& snapshot() const { return *m_snapshot; }
    // The driver the next Start runs; the live job unless set.
    void setDriver(MergeDriver driver) { m_driver = std::move(driver); }

private:
    std::shared_ptr<const MergeSnapshot> m_snapshot;
    MergeDriver m_driver;
};

// The "PDF Merger" page's Start checks, for the toolbar and the controller alike: a blank
// save-in folder, an empty list, a blank "Merge All" name (after mergecheckext) or one that
// is not a file name in the save-in folder. False after `refuse`.
bool mergeStartAllowed(ControlModel& controls, const StartRefusal& refuse);

// `mergepopulatelist`'s table: name, full path and unlock password of every "mergelist"
// row, in list order. Main thread.
JobTable mergeJobTable(const ControlModel& controls);

}  // namespace qrvn
