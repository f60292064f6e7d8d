/*
 * Starts an optimizer run from the list and shows its results as they come in. On the main thread
 * dostart copies the settings, paths and passwords and remembers the list's rows; the worker gets
 * only those copies and a progress object. The timer handler takes finished rows out of that
 * object and writes them to the list, so the worker is never handed the model. One more call at
 * the end of the run catches what the last tick missed.
 */
#include "optimizer/OptimizerController.h"

#include "inputlist/JobTable.h"
#include "inputlist/ToolList.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ListModel.h"
#include "optimizer/OptimizerJob.h"
#include "optimizer/OptimizerList.h"
#include "optimizer/OptimizerProgress.h"

namespace qrvn {

namespace cn = controlname;

// The snapshot starts as a default one, so snapshot() has something to dereference before the
// first run.
OptimizerController::OptimizerController(ControlModel& controls, QObject* parent)
    : PageJobController(controls, cn::statustext1, parent),
      m_snapshot(std::make_shared<OptimizerSnapshot>())
{
    // Runs after the host's own tick, which mirrors the log and the bar.
    connect(&updatetimer(), &QTimer::timeout, this, &OptimizerController::processtimer_Action);
}

OptimizerController::~OptimizerController() = default;

JobTable optimizerJobTable(const ControlModel& controls)
{
    const ListModel& model = *controls.list(cn::Listbox2).model();
    JobTable table;
    // Table row n is list row n at this moment. dostart builds m_rows in the same order, which is
    // what lets a finished row's number find its list row.
    for (int row = 0; row < model.rowCount(); ++row)
        table.appendRow({model.cell(row, OptimizerListPath),
                         model.rowValue(row, ToolList::UnlockPasswordRole).toString().trimmed()});
    return table;
}

bool optimizerStartAllowed(ControlModel& controls, const StartRefusal& refuse)
{
    if (!listHasRows(controls, cn::Listbox2, refuse))
        return false;
    if (controls.text(cn::savein1).text().trimmed().isEmpty()) {
        refuse(QStringLiteral("Please Select A Folder to Save the PDFs In"), cn::selectfolderbtm);
        return false;
    }
    return true;
}

void OptimizerController::dostart()
{
    if (!beginStart(
            QStringLiteral("The PDF Optimizer is still running. Please wait until it is done"),
            optimizerStartAllowed))
        return;
    ListModel& model = *controls().list(cn::Listbox2).model();
    // The worker's lambda holds its own shared pointers to the snapshot, table and progress, so
    // they live as long as the job needs them, whatever the members point to later.
    auto snapshot = std::make_shared<const OptimizerSnapshot>(optimizerSnapshotOf(controls()));
    m_snapshot = snapshot;
    auto table = std::make_shared<const JobTable>(optimizerJobTable(controls()));
    auto progress = std::make_shared<OptimizerProgress>();
    m_progress = progress;
    m_rows.clear();
    // A persistent index follows its row through moves and turns invalid when the row is removed.
    for (int row = 0; row < model.rowCount(); ++row)
        m_rows.emplace_back(model.index(row, OptimizerListNewSize));

    controls().control(cn::ProgressWheel1).setVisible(true);
    // The job's lines replace what the log showed before.
    host().status().setTexttoadd(QString());
    JobHost::Run run;
    run.work = [snapshot, table, progress](JobStatus& status) {
        processall1(*snapshot, *table, status, *progress);
    };
    run.threadName = QStringLiteral("processthread");
    run.progressMaximum = model.rowCount();
    run.endStep = [this] {
        // Rows finished since the last tick are written first; once m_rows is cleared below, their
        // numbers would no longer match anything.
        processtimer_Action();
        RangeControl& bar = host().progressControl();
        bar.setValue(bar.maximum());
        controls().control(cn::ProgressWheel1).setVisible(false);
        m_rows.clear();
    };
    run.closingLine = QStringLiteral("All Done");
    host().start(std::move(run));
}

void OptimizerController::processtimer_Action()
{
    // The timer is connected in the constructor, and there is no progress object until the first
    // start.
    if (!m_progress)
        return;
    ListModel& model = *controls().list(cn::Listbox2).model();
    for (const OptimizerProgress::FinishedRow& finished : m_progress->takeFinished()) {
        // Between runs m_rows is empty, so a number arriving then is dropped here.
        if (finished.row < 0 || finished.row >= qint64(m_rows.size()))
            continue;
        const QPersistentModelIndex& index = m_rows[size_t(finished.row)];
        if (!index.isValid())
            continue;
        // The row's present position is used, not its number in the job: if row 5 moved up to 4
        // after a removal above it, the size goes to row 4.
        model.setCell(index.row(), OptimizerListNewSize, finished.newSize);
        Q_EMIT rowShown(index.row());
    }
}

}  // namespace qrvn
