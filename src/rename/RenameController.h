#pragma once

#include "jobs/PageJobController.h"
#include "rename/RenameJob.h"
#include "rename/RenameList.h"

#include <memory>
#include <vector>

namespace qrvn {

// The "Filename Changer" page without its widgets, on the main thread: the new-name
// preview and case change, the toolbar's "Preview New Filenames" and "Start", and the
// renaming run on the controller's JobHost (a fresh worker thread per run, the log mirrored into
// "statustext2", the rows into "ProgressBar1").
//
// Also the page's own couplings: ticking "Keep the New Filenames As They Are" enables
// "Just Change the File Case", unticking it unticks and disables it; picking a date
// preset writes it into its date format. The window keeps the widget-only parts (the
// caret rule of the pattern fields, the start number's key filter) and disables its
// toolbar items and tabs between runStarted and runEnded.
class RenameController : public PageJobController
{
    Q_OBJECT
public:
    explicit RenameController(ControlModel& controls, QObject* parent = nullptr);

    RenameList& renameList() { return m_list; }

    // Writes every row's new name from the pattern (`dopreview`) or applies only the case
    // option to the names the list holds (`changecaseonly`, which first saves typed names
    // for "As Is"); both clear isdirty.
    void dopreview();
    void changecaseonly();
    // The toolbar's "Preview New Filenames".
    void previewNewFilenames();

    // The toolbar's "Start" on this page: the checks, with a message box on failure, then
    // processnamechange. Ignored while a run is active, so a second start never rewrites
    // the job table under a running worker.
    void start();
    // Computes the names, copies the list into the job table and starts the run.
    void processnamechange();

    // The running number carried from run to run.
    qint64 therunningno() const { return m_therunningno; }
    const std::vector<RenameJobRow>& thelist() const { return *m_thelist; }
    // The 10 ms tick. Public so tests can step it.
    void progresstimer_Action() { host().updatetimer_Action(); }

Q_SIGNALS:
    // A run started: the window disables "loadfiles", "loadfolders", "preview", "start",
    // "clearlist" and the page tabs, and stops the caret timers, until runEnded.
    void runStarted();

private:
    void endOfRun(qint64 rows, qint64 notRenamed);

    RenameList m_list;
    std::shared_ptr<const std::vector<RenameJobRow>> m_thelist;
    qint64 m_therunningno = 0;
};

// The "Filename Changer" page's Start checks, for the toolbar and the controller alike: an
// empty list; unless the list's names are kept, a pattern that does not tell the files
// apart (its line also put in front of "statustext2"). False after `refuse`.
bool renameStartAllowed(ControlModel& controls, const StartRefusal& refuse);

}  // namespace qrvn
