#pragma once

#include "app/StartAction.h"

#include <QString>

#include <functional>

class QAbstractItemView;

namespace qrvn {

class AppShell;
class DialogService;
class MainWindow;
class PageJobController;

// What a tool page's binding works with: the running window, its shell and its dialogs, all
// outliving the binding. Main thread.
struct PageWindow
{
    MainWindow& window;
    AppShell& shell;
    DialogService& dialogs;

    // The row of `list`'s view that a menu acts on (-1 for none).
    int selectedRow(const QString& list) const;
    // The list counter of the shown page follows a change of its list.
    void updateCount() const;
    // Installs the selection style on `list`'s view: the selected row bold, italic and
    // `selectedPixels` high.
    void styleSelection(const QString& list, int selectedPixels) const;
};

// Puts `controller` behind the toolbar's Start on `page`: `start` runs once Start's own
// checks passed (a second Start while the controller runs never reaches it), the controller's
// message boxes show as the window's and the toolbar follows the end of its runs.
void plugPageJob(AppShell& shell, StartAction::Page page, PageJobController& controller,
                 std::function<void()> start);

// Makes `row` the selected row of `view` (which may be null).
std::function<void(int)> rowSelector(QAbstractItemView* view);
// Whether a menu's chosen item is `item` (case aside).
bool sameItem(const QString& chosen, const QString& item);

}  // namespace qrvn
