#pragma once

#include <functional>

namespace qrvn {

class ControlModel;

// The toolbar's "Clear List": empties the selected page's list and its status log and
// resets what belongs to that list (the shared progress bar on the conversion, optimizer
// and renaming pages, the shared counter, and on the conversion's pages the preview and
// the selected file's name). Asks nothing, shows nothing. The other pages' lists, logs and
// job tables are left alone. Main thread.
class ClearListAction
{
public:
    // `controls` outlives the action.
    explicit ClearListAction(ControlModel& controls) : m_controls(controls) {}

    // Empties the "Control Center" preview (the window's picture and the row it shows).
    void setPreviewReset(std::function<void()> reset) { m_resetPreview = std::move(reset); }
    // The rename list's hand-edited flag goes back to false (the renaming page's own).
    void setRenameListReset(std::function<void()> reset) { m_resetRenameList = std::move(reset); }

    // The press for page `page`; `isrunning` is true while the conversion or the optimizer
    // runs, and the press then does nothing.
    void clearlist(int page, bool isrunning);

    // `ClearList`: empties the "PDF Optimizer" list, the shared progress bar and the
    // optimizer's log whatever page is shown, then writes the counter for
    // `selectedPage`; nothing while `isrunning`. The job tables are each run's own copies,
    // so no table is left to empty.
    void ClearList(int selectedPage, bool isrunning);

private:
    void clearOptimizer();

    ControlModel& m_controls;
    std::function<void()> m_resetPreview;
    std::function<void()> m_resetRenameList;
};

}  // namespace qrvn
