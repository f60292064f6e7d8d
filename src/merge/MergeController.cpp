/*
 * Checks the merge page, freezes its settings and list into a snapshot and a job table, and hands
 * both to a driver on a worker thread. The checks and the copying read the controls first; the
 * running job sees only the copies. mergeStartAllowed stands apart from the class so that the same
 * checks can be made without a controller.
 */
#include "merge/MergeController.h"

#include "inputlist/JobTable.h"
#include "inputlist/ToolList.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "merge/MergeFileName.h"
#include "merge/MergeJob.h"

namespace qrvn {

namespace cn = controlname;

MergeController::MergeController(ControlModel& controls, QObject* parent)
    : PageJobController(controls, cn::mergestatus, parent),
      m_snapshot(std::make_shared<MergeSnapshot>()),
      m_driver([](const MergeSnapshot& snapshot, const JobTable& table, JobStatus& status) {
          processmergepdfkit(snapshot, table, status);
      })
{
}

JobTable mergeJobTable(const ControlModel& controls)
{
    return toolJobTable(controls, cn::mergelist, {0, 2});
}

bool mergeStartAllowed(ControlModel& controls, const StartRefusal& refuse)
{
    if (controls.text(cn::mergesavein).text().trimmed().isEmpty()) {
        refuse(QStringLiteral("Please Select the Save In Folder"), cn::mergeselectfolderbtn);
        return false;
    }
    if (!listHasRows(controls, cn::mergelist, refuse))
        return false;
    // Index 0 is "Merge All". The other methods name each output after a list row, so the file
    // name field is not checked for them.
    if (controls.popup(cn::mergemethod).selectedIndex() == 0) {
        // Normalises the field before it is tested, so the checks below see the name with its
        // ".pdf" in place.
        mergecheckext(controls);
        if (controls.text(cn::mergefilename).text().trimmed().isEmpty()) {
            refuse(QStringLiteral("Please Enter the Merge All Filename"), cn::mergefilename);
            return false;
        }
        if (!isMergeFileName(controls.text(cn::mergefilename).text().trimmed())) {
            refuse(QStringLiteral(
                       "Please Enter the Merge All Filename without a Folder (no \"/\" or \"..\")"),
                   cn::mergefilename);
            return false;
        }
    }
    return true;
}

void MergeController::dostart()
{
    if (!beginStart(QStringLiteral("The PDF Merger is still running. Please wait until it is done"),
                    mergeStartAllowed))
        return;
    const ListControl& list = controls().list(cn::mergelist);
    // Taken after the checks, since mergecheckext may just have rewritten the file name field.
    auto snapshot = std::make_shared<const MergeSnapshot>(mergeSnapshotOf(controls()));
    // A refused group size returns before m_snapshot is replaced, so snapshot() still gives the
    // previous one.
    if (!snapshot->mergeAll() && snapshot->bmergeinterval < 2) {
        refuse(QStringLiteral("Please Choose a Group Size of 2 or More"), cn::mergeinterval);
        return;
    }
    m_snapshot = snapshot;
    auto table = std::make_shared<const JobTable>(mergeJobTable(controls()));

    // The job's lines replace what the log showed before.
    host().status().setTexttoadd(QString());
    JobHost::Run run;
    // The worker shares ownership of the snapshot and the table and holds its own copy of the
    // driver, so neither a later Start nor setDriver changes a job that is under way.
    run.work = [snapshot, table, driver = m_driver](JobStatus& status) {
        driver(*snapshot, *table, status);
    };
    run.threadName = QStringLiteral("mergethread");
    // The job reports row + 1 as its progress, so the last row reaches exactly this maximum.
    run.progressMaximum = list.rowCount();
    run.closingLine = QStringLiteral("All Done.  ");
    host().start(std::move(run));
}

}  // namespace qrvn
