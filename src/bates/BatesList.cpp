/*
 * Describes the Bates list to ToolList; the order in `cells` must agree with pathColumn and with
 * the columns that batesJobTable asks for.
 */
#include "bates/BatesList.h"

#include "mainwindow/ControlNames.h"

namespace qrvn {

ToolList::Layout batesListLayout()
{
    ToolList::Layout layout;
    layout.list = controlname::bateslist;
    layout.log = controlname::batesstatus;
    layout.adder.sortByPath = true;
    layout.adder.listMissing = true;
    layout.cells = [](const ToolRow& row) { return QStringList{row.name, row.path}; };
    layout.pathColumn = 1;
    return layout;
}

}  // namespace qrvn
