#pragma once

#include "app/StartAction.h"
#include "app/ui/AppShell.h"
#include "app/ui/ListMenu.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace qrvn {

class AuditController;
class AutomatorController;
class BatesColourPicker;
class BatesController;
class DesktopReportOpener;
class DialogService;
class MainWindow;
class MergeController;
class OptimizerController;
class PageJobController;
class RenameController;
class ToolList;

// The engines of the tool pages, plugged into the running window: the "PDF Merger" and
// "Bates Numbering" lists and jobs, the "PDF Optimizer" list, its job and its previews, the
// "Filename Changer" list, its routines and its renaming, the "PDF to TIFF Automator" button and
// log, the page-count audit with its report opened on the desktop, and the folder fields of those
// pages. Every controller's message boxes are the window's, and the toolbar follows each job's
// start and end.
//
// A further page plugs in alike: its list through bindToolList (with its own menu), its
// controller through plugPageJob.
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

    // Puts `controller` behind the toolbar's Start on `page`: `start` runs once Start's own
    // checks passed (a second Start while the controller runs never reaches it), the
    // controller's messageBox(text, focus) shows as the window's message box and its
    // runEnded() lets the toolbar follow. A Controller has those two signals and
    // runActive().
    template <class Controller>
    void plugPageJob(StartAction::Page page, Controller& controller, std::function<void()> start)
    {
        connect(&controller, &Controller::messageBox, &m_shell, &AppShell::message);
        connect(&controller, &Controller::runEnded, &m_shell, &AppShell::jobStateChanged);
        m_shell.setPageJob(
            page, PageJob{[&controller] { return controller.runActive(); }, std::move(start)});
    }
    // Binds a tool list to the window on `page`: drops on it (added once the drop event
    // has returned; a second drop before that replaces the waiting files), the toolbar's
    // "Load Files" and "Load Folders" of the page through the window's dialogs (opened in
    // the shell's start folder, the choice its `thefolder` then), and its
    // context menu `menu`; the list counter follows every change.
    void bindToolList(int page, ToolList& list, listmenu::Menu menu);
    // The context menu of the Bates and merge lists: "Quick Preview" opens the selected
    // row's file on the desktop, "Remove" removes the row; both greyed out while no row is
    // selected.
    listmenu::Menu quickPreviewMenu(ToolList& list);
    // The optimizer list's menu: "Delete from List", then "Preview Original PDF" (the row's
    // source) and "Preview Compressed PDF" (the file of the source's name in the save-in
    // folder, offered once there is one); all greyed out while no row is selected.
    listmenu::Menu optimizerMenu();

    ToolList& mergeList() const { return *m_mergeList; }
    ToolList& batesList() const { return *m_batesList; }
    ToolList& optimizerList() const { return *m_optimizerList; }
    OptimizerController& optimizer() const { return *m_optimizer; }
    MergeController& merger() const { return *m_merger; }
    BatesController& bates() const { return *m_bates; }
    RenameController& renamer() const { return *m_renamer; }
    AutomatorController& automator() const { return *m_automator; }
    AuditController& audit() const { return *m_audit; }
    BatesColourPicker& batesColour() const { return *m_batesColour; }

    // A drop waits for its files to be added.
    bool adding() const { return !m_drops.isEmpty(); }
    // A tool page's job, the audit or the automator's worker runs.
    bool anyRunning() const;

protected:
    // Keys pressed in the rename list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindOptimizerPage();
    void bindRenamePage();
    void bindFolderFields();
    void bindAutomator();
    // Asks every running job to stop; the automator's worker has ended on return.
    void stopJobs();
    // The pages' controllers on their own JobHost (all but the automator's).
    std::array<PageJobController*, 5> pageJobs() const;
    void savepagecount();
    void savecsv();
    void addDropped(ToolList* list);
    // The row of `list`'s view that a menu acts on (-1 for none).
    int selectedRow(const QString& list) const;
    void updateCount();

    MainWindow& m_window;
    AppShell& m_shell;
    DialogService& m_dialogs;
    std::unique_ptr<ToolList> m_mergeList;
    std::unique_ptr<ToolList> m_batesList;
    std::unique_ptr<ToolList> m_optimizerList;
    std::unique_ptr<MergeController> m_merger;
    std::unique_ptr<BatesController> m_bates;
    std::unique_ptr<OptimizerController> m_optimizer;
    std::unique_ptr<RenameController> m_renamer;
    std::unique_ptr<AutomatorController> m_automator;
    std::unique_ptr<DesktopReportOpener> m_opener;
    std::unique_ptr<AuditController> m_audit;
    QHash<ToolList*, QStringList> m_drops;
    std::unique_ptr<BatesColourPicker> m_batesColour;
};

}  // namespace qrvn
