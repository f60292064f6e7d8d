/*
 * Ties the choice of group sizes to the number of listed files: the layout's hook calls
 * setmergeinterval after an addition, which rebuilds the popup from the current row count.
 */
#include "merge/MergeList.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

namespace qrvn {

namespace cn = controlname;

void setmergeinterval(ControlModel& controls)
{
    PopupControl& popup = controls.popup(cn::mergeinterval);
    const int old = popup.selectedIndex() + 1;
    const int rows = controls.list(cn::mergelist).rowCount();
    const int top = rows > 2 ? rows : 2;
    QStringList items;
    for (int size = 2; size <= top; ++size)
        items << QString::number(size);
    int selected = -1;
    // Row 0 is size 2, so `old` stands for size old + 1. With size 5 chosen (old 4) and 4 rows
    // left, top is 4 and the last index, 2, selects "4".
    if (old > 0)
        selected = old < top ? old - 1 : int(items.size()) - 1;
    popup.setItems(items, selected);
}

ToolList::Layout mergeListLayout(ControlModel& controls)
{
    ToolList::Layout layout;
    layout.list = cn::mergelist;
    layout.log = cn::mergestatus;
    layout.adder.sortByPath = true;
    layout.adder.listMissing = false;
    layout.adder.askPasswords = false;
    layout.cells = [](const ToolRow& row) {
        return QStringList{row.name, QString::number(row.pageCount), row.path};
    };
    layout.pathColumn = 2;
    layout.afterAdding = [&controls] { setmergeinterval(controls); };
    return layout;
}

}  // namespace qrvn
