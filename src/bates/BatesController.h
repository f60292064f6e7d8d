#pragma once

#include "bates/BatesSnapshot.h"
#include "jobs/PageJobController.h"

#include <memory>

namespace qrvn {

class JobTable;

// The "Bates Numbering" page's Start, headless: `dostart` checks the page, takes the
// snapshot and the job table (`batespopulatelist`) and starts the job on the page's own
// JobHost, which mirrors the job's lines above what "batesstatus" showed before and its
// rows into "ProgressBar1". The job closes with "All Done" and the bar at 1 of 1. Main
// thread.
class BatesController : public PageJobController
{
public:
    explicit BatesController(ControlModel& controls, QObject* parent = nullptr);

    // Starts a job, or refuses with a message box: a job still running, batesStartAllowed's
    // checks, a blank save-in folder.
    void dostart();
    const BatesSnapshot& snapshot() const { return *m_snapshot; }

private:
    std::shared_ptr<const BatesSnapshot> m_snapshot;
};

// The "Bates Numbering" page's Start checks, for the toolbar and the controller alike: an
// empty list. False after `refuse`.
bool batesStartAllowed(ControlModel& controls, const StartRefusal& refuse);

// `batespopulatelist`'s table: full path, listed name and unlock password of every
// "bateslist" row, in list order. Main thread.
JobTable batesJobTable(const ControlModel& controls);

}  // namespace qrvn
