#pragma once

#include "jobs/PageJobController.h"
#include "optimizer/OptimizerSnapshot.h"

#include <QPersistentModelIndex>

#include <memory>
#include <vector>

namespace qrvn {

class JobTable;
class OptimizerProgress;

// The "PDF Optimizer" page's Start, headless: `dostart` (`populatelist1`) checks the page,
// takes the snapshot and the job table and starts `processall1` on the page's own JobHost,
// which mirrors the job's log into "statustext1" (replacing what it showed) and the row
// being worked on into "ProgressBar1". Its progress pump (`processtimer_Action`, on the
// host's 10 ms tick) writes each finished row's new size into "Listbox2"'s "New File Size
// (KB)" cell of the row it was copied from: rows are followed by identity, so a row moved
// meanwhile still gets its own result and a removed row gets none. At the end the bar is
// full, "ProgressWheel1" hidden and "All Done" put on top of the log. Main thread.
class OptimizerController : public PageJobController
{
    Q_OBJECT
public:
    explicit OptimizerController(ControlModel& controls, QObject* parent = nullptr);
    ~OptimizerController() override;

    // Starts a job, or refuses with a message box: a job still running, or
    // optimizerStartAllowed's checks.
    void dostart();
    const OptimizerSnapshot& snapshot() const { return *m_snapshot; }

Q_SIGNALS:
    // The pump wrote the new size of list row `row`: the page selects that row alone.
    void rowShown(int row);

private:
    void processtimer_Action();

    std::shared_ptr<const OptimizerSnapshot> m_snapshot;
    std::shared_ptr<OptimizerProgress> m_progress;
    std::vector<QPersistentModelIndex> m_rows;  // the run's list rows, by job-table row
};

// The "PDF Optimizer" page's Start checks, for the toolbar and the controller alike: an
// empty list, a blank save-in folder (focus to "selectfolderbtm"). False after `refuse`.
bool optimizerStartAllowed(ControlModel& controls, const StartRefusal& refuse);

// `populatelist1`'s table: full path and unlock password of every "Listbox2" row, in list
// order. Main thread.
JobTable optimizerJobTable(const ControlModel& controls);

}  // namespace qrvn
