#pragma once

#include "jobs/ui/PageWindow.h"

#include <QObject>

#include <array>
#include <memory>

namespace qrvn {

class AuditController;
class AuditPage;
class AutomatorController;
class AutomatorPage;
class BatesColourPicker;
class BatesController;
class BatesPage;
class MergeController;
class MergePage;
class OptimizerController;
class OptimizerPage;
class PageJobController;
class RenameController;
class RenamePage;
class ToolList;

// The tool pages plugged into the running window, each bound by its own page class (in its
// subsystem's ui/ folder): "PDF Merger", "Bates Numbering", "PDF Optimizer", "Filename
// Changer", "PDF to TIFF Automator" and the page-count audit. A further page plugs in alike:
// its list through ToolListBinding, its controller through plugPageJob.
//
// Once the user agreed to quit, the pages' running jobs, the audit and the automator's
// engine are asked to stop (the automator's worker is waited for at once) and the window
// ends the program when the last of them has ended.
//
// One per window, on the main thread, made after the shell and before its opening; the
// window, the shell and the dialogs outlive it. The destructor stops the automator's
// engine and waits for it, and waits for the pages' running jobs.
class ToolPages : public QObject
{
    Q_OBJECT
public:
    ToolPages(MainWindow& window, AppShell& shell, DialogService& dialogs,
              QObject* parent = nullptr);
    ~ToolPages() override;

    ToolList& mergeList() const;
    ToolList& batesList() const;
    ToolList& optimizerList() const;
    OptimizerController& optimizer() const;
    MergeController& merger() const;
    BatesController& bates() const;
    RenameController& renamer() const;
    AutomatorController& automator() const;
    AuditController& audit() const;
    BatesColourPicker& batesColour() const;

    // A drop waits for its files to be added.
    bool adding() const;
    // A tool page's job, the audit or the automator's worker runs.
    bool anyRunning() const;

private:
    // Asks every running job to stop; the automator's worker has ended on return.
    void stopJobs();
    // The pages' job controllers (the automator, on its own JobHost too, is stopped apart).
    std::array<PageJobController*, 5> pageJobs() const;

    MainWindow& m_window;
    std::unique_ptr<MergePage> m_merge;
    std::unique_ptr<BatesPage> m_bates;
    std::unique_ptr<OptimizerPage> m_optimizer;
    std::unique_ptr<RenamePage> m_rename;
    std::unique_ptr<AutomatorPage> m_automator;
    std::unique_ptr<AuditPage> m_audit;
};

}  // namespace qrvn
