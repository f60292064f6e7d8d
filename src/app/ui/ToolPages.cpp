/*
 * Builds the tool pages on one window, hands out their lists and controllers, and lets the window
 * treat their jobs as one: it can ask whether anything runs, request a stop, and hear of runs that
 * ended. The controllers in pageJobs() are handled in a loop, while the automator is asked and
 * stopped separately.
 */
#include "app/ui/ToolPages.h"

#include "audit/AuditController.h"
#include "audit/ui/AuditPage.h"
#include "automator/AutomatorController.h"
#include "automator/ui/AutomatorPage.h"
#include "bates/BatesController.h"
#include "bates/ui/BatesPage.h"
#include "mainwindow/ui/MainWindow.h"
#include "merge/MergeController.h"
#include "merge/ui/MergePage.h"
#include "optimizer/OptimizerController.h"
#include "optimizer/ui/OptimizerPage.h"
#include "rename/RenameController.h"
#include "rename/ui/RenamePage.h"

namespace qrvn {

ToolPages::ToolPages(MainWindow& window, AppShell& shell, DialogService& dialogs, QObject* parent)
    : QObject(parent), m_window(window)
{
    const PageWindow pageWindow{window, shell, dialogs};
    m_merge = std::make_unique<MergePage>(pageWindow, this);
    m_bates = std::make_unique<BatesPage>(pageWindow, this);
    m_optimizer = std::make_unique<OptimizerPage>(pageWindow, this);
    m_rename = std::make_unique<RenamePage>(pageWindow, this);
    m_automator = std::make_unique<AutomatorPage>(pageWindow, this);
    m_audit = std::make_unique<AuditPage>(pageWindow, this);

    // The pages must exist by now, since both callbacks and the loop below reach the controllers
    // through them.
    m_window.setOtherJobs([this] { return anyRunning(); }, [this] { stopJobs(); });
    const auto ended = [this] { m_window.otherJobEnded(); };
    // The automator is not connected here; on a stop request stopJobs() waits for its worker, so
    // that one is over before the call returns.
    for (PageJobController* job : pageJobs())
        connect(job, &PageJobController::runEnded, this, ended);
}

// Defaulted here because destroying the unique_ptr members needs the complete page classes, which
// the header only declares.
ToolPages::~ToolPages() = default;

ToolList& ToolPages::mergeList() const
{
    return m_merge->list();
}
ToolList& ToolPages::batesList() const
{
    return m_bates->list();
}
ToolList& ToolPages::optimizerList() const
{
    return m_optimizer->list();
}
OptimizerController& ToolPages::optimizer() const
{
    return m_optimizer->controller();
}
MergeController& ToolPages::merger() const
{
    return m_merge->controller();
}
BatesController& ToolPages::bates() const
{
    return m_bates->controller();
}
RenameController& ToolPages::renamer() const
{
    return m_rename->controller();
}
AutomatorController& ToolPages::automator() const
{
    return m_automator->controller();
}
AuditController& ToolPages::audit() const
{
    return m_audit->controller();
}
BatesColourPicker& ToolPages::batesColour() const
{
    return m_bates->colour();
}

bool ToolPages::adding() const
{
    return m_merge->adding() || m_bates->adding() || m_optimizer->adding();
}

void ToolPages::stopJobs()
{
    // The flags go up before the blocking wait below, so these jobs can wind down meanwhile. They
    // may still run on return; their runEnded tells the window.
    for (PageJobController* job : pageJobs())
        job->status().setPleasestop(true);
    automator().stopEngine();
    automator().waitForWorker();
}

std::array<PageJobController*, 5> ToolPages::pageJobs() const
{
    return {&merger(), &bates(), &optimizer(), &renamer(), &audit()};
}

bool ToolPages::anyRunning() const
{
    for (const PageJobController* job : pageJobs()) {
        if (job->runActive())
            return true;
    }
    return automator().workerRunning();
}

}  // namespace qrvn
