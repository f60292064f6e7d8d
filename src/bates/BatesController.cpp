/*
 * Turns a press of Start into a background job. The page is checked first, then its controls and
 * list are copied into a snapshot and a job table, and JobHost gets a run that works on those
 * copies alone. The controls are therefore read before the worker starts, and later edits to the
 * page do not reach a running job.
 */
#include "bates/BatesController.h"

#include "bates/BatesJob.h"
#include "inputlist/JobTable.h"
#include "inputlist/ToolList.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

namespace qrvn {

namespace cn = controlname;

// An empty snapshot from the start lets snapshot() be dereferenced before any job has run.
BatesController::BatesController(ControlModel& controls, QObject* parent)
    : PageJobController(controls, cn::batesstatus, parent),
      m_snapshot(std::make_shared<BatesSnapshot>())
{
}

JobTable batesJobTable(const ControlModel& controls)
{
    // The list holds the name in column 0 and the path in column 1; {1, 0} swaps them into
    // BatesPath and BatesName order.
    return toolJobTable(controls, cn::bateslist, {1, 0});
}

bool batesStartAllowed(ControlModel& controls, const StartRefusal& refuse)
{
    return listHasRows(controls, cn::bateslist, refuse);
}

void BatesController::dostart()
{
    if (!beginStart(
            QStringLiteral("The Bates Numbering is still running. Please wait until it is done"),
            batesStartAllowed))
        return;
    const ListControl& list = controls().list(cn::bateslist);
    // Never the working folder of the process: a folder must be chosen.
    if (controls().text(cn::batessavein).text().trimmed().isEmpty()) {
        refuse(QStringLiteral("Please Select the Save In Folder"), cn::Button2);
        return;
    }
    // A new object replaces the old one instead of being changed in place, so whoever still shares
    // the previous snapshot keeps its values.
    m_snapshot = std::make_shared<const BatesSnapshot>(batesSnapshotOf(controls()));
    auto table = std::make_shared<const JobTable>(batesJobTable(controls()));
    // The worker captures this local pointer, not `this`, so it never touches m_snapshot and keeps
    // the data alive by itself.
    std::shared_ptr<const BatesSnapshot> snapshot = m_snapshot;

    // The job's lines go above what the log shows now.
    host().status().setTexttoadd(controls().text(cn::batesstatus).text());
    JobHost::Run run;
    run.work = [snapshot, table](JobStatus& status) { batesprocessall(*snapshot, *table, status); };
    run.threadName = QStringLiteral("batesthread");
    // One step per row, matching the row counter 1 to rowCount that batesprocessall reports.
    run.progressMaximum = list.rowCount();
    run.endStep = [this] {
        RangeControl& bar = controls().range(cn::ProgressBar1);
        bar.setMaximum(1);
        bar.setValue(1);
    };
    run.closingLine = QStringLiteral("All Done");
    host().start(std::move(run));
}

}  // namespace qrvn
