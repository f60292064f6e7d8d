/*
 * Empties one page's list, status text and, on some pages, the progress bar through the shared
 * ControlModel. Both public entry points return before touching anything while a run is under way,
 * and both call updateCount only after the rows are gone. The page index alone decides which
 * controls are cleared.
 */
#include "app/ClearListAction.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ListCounter.h"

namespace qrvn {

namespace {

namespace cn = controlname;

}  // namespace

void ClearListAction::clearOptimizer()
{
    m_controls.list(cn::Listbox2).removeAllRows();
    m_controls.range(cn::ProgressBar1).setValue(0);
    m_controls.text(cn::statustext1).setText({});
}

void ClearListAction::ClearList(int selectedPage, bool isrunning)
{
    if (isrunning)
        return;
    clearOptimizer();
    updateCount(m_controls, selectedPage);
}

void ClearListAction::clearlist(int page, bool isrunning)
{
    if (isrunning)
        return;
    switch (page) {
    case 2:
        clearOptimizer();
        break;
    case 3:
        m_controls.list(cn::Listbox3).removeAllRows();
        m_controls.range(cn::ProgressBar1).setValue(0);
        m_controls.text(cn::statustext2).setText({});
        // Calling an empty std::function throws, so the callback is tested first.
        if (m_resetRenameList)
            m_resetRenameList();
        break;
    case 4:
        // The progress bar keeps its value on the Bates and merger pages.
        m_controls.list(cn::bateslist).removeAllRows();
        m_controls.text(cn::batesstatus).setText({});
        break;
    case 6:
        m_controls.list(cn::mergelist).removeAllRows();
        m_controls.text(cn::mergestatus).setText({});
        break;
    // Every other index, such as 0, 1 or 5, acts on Listbox1.
    default:
        m_controls.list(cn::Listbox1).removeAllRows();
        m_controls.range(cn::ProgressBar1).setValue(0);
        if (m_resetPreview)
            m_resetPreview();
        m_controls.text(cn::statustext).setText({});
        break;
    }
    updateCount(m_controls, page);
    // Matches the default case above: a page number added to the switch has to be added here too.
    if (page != 2 && page != 3 && page != 4 && page != 6)
        m_controls.text(cn::selectedFilename).setText({});
}

}  // namespace qrvn
