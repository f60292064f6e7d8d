/*
 * Builds the layout that ToolList works from and prepares the list's model on the way, so calling
 * it also changes the headers and alignment of the visible list.
 */
#include "optimizer/OptimizerList.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ListModel.h"
#include "optimizer/OptimizerFileSize.h"

namespace qrvn {

ToolList::Layout optimizerListLayout(ControlModel& controls)
{
    ListModel& model = *controls.list(controlname::Listbox2).model();
    model.setHeaders({QStringLiteral("Filenames"), QStringLiteral("Original File Size (KB)"),
                      QStringLiteral("New File Size (KB)"), QString()});
    model.setColumnAlignment(OptimizerListOriginalSize, Qt::AlignRight | Qt::AlignVCenter);
    model.setColumnAlignment(OptimizerListNewSize, Qt::AlignRight | Qt::AlignVCenter);

    ToolList::Layout layout;
    layout.list = controlname::Listbox2;
    layout.log = controlname::statustext1;
    layout.adder.sortByPath = false;
    layout.adder.listMissing = true;
    // The order of these cells must match OptimizerListColumn, because pathColumn and the
    // alignments address them by index. The original size is measured here, once, when the row's
    // cells are made.
    layout.cells = [](const ToolRow& row) {
        return QStringList{QStringLiteral("  ") + row.name, getfilesize(row.path),
                           QStringLiteral(" "), row.path};
    };
    layout.pathColumn = OptimizerListPath;
    return layout;
}

}  // namespace qrvn
