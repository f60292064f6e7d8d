/*
 * Copies the list's rows into plain text records, so that a run need not touch the list again.
 */
#include "audit/AuditJob.h"

#include "inputlist/ConversionList.h"
#include "mainwindow/ListModel.h"

namespace qrvn {

std::vector<AuditRow> AuditJob::rowsOf(const ConversionList& list)
{
    const ListModel& model = list.model();
    std::vector<AuditRow> rows;
    rows.reserve(model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        // Filled by position in AuditRow's field order; all four are strings, so a swap would
        // compile unnoticed.
        rows.push_back({model.cell(row, ConversionList::FileName),
                        model.cell(row, ConversionList::FolderPath),
                        model.cell(row, ConversionList::PageCount),
                        model.rowValue(row, ConversionList::UnlockPasswordRole).toString()});
    }
    return rows;
}

}  // namespace qrvn
