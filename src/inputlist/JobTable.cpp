/*
 * Copies the list into plain text rows that a run can read without touching the list again.
 * populatelist fills the columns through a fixed map, then sets the cells that need a row value or
 * a check, and the accessors treat a bad row as an error but a missing column as empty.
 */
#include "inputlist/JobTable.h"

#include "inputlist/ConversionList.h"
#include "inputlist/PageRange.h"
#include "mainwindow/Controls.h"

#include <stdexcept>

namespace qrvn {

const QStringList& JobTable::row(qint64 row) const
{
    if (row < 0 || row >= m_rows.size())
        throw std::out_of_range("job table row " + std::to_string(row) + " does not exist");
    return m_rows.at(row);
}

QString JobTable::cell(qint64 r, int column) const
{
    const QStringList& cells = row(r);
    // Rows given to appendRow may have fewer cells than a conversion row, so a short row reads as
    // "" here.
    return column >= 0 && column < cells.size() ? cells.at(column) : QString();
}

void JobTable::clearPasswords()
{
    // Iterating by non-const reference detaches shared data, so a copy of the table made earlier
    // keeps its passwords.
    for (QStringList& cells : m_rows) {
        for (int column : {Password, UserPassword, MasterPassword}) {
            if (column < cells.size())
                cells[column].clear();
        }
    }
}

JobTable populatelist(const ListControl& list)
{
    using L = ConversionList;
    // The list column of each job column; -1 where a row value is read instead.
    static constexpr int fromList[JobTable::ConversionColumns] = {
        L::FileName,        L::PageCount,         L::PageRange,
        L::Title,           L::Subject,           L::Keywords,
        L::Author,          L::FolderPath,        -1,
        L::PdfFlag,         L::AllPagesFlag,      L::BaseFolder,
        L::PdfUserPassword, L::PdfMasterPassword, -1,
        L::PdfCreator};
    const ListModel& model = *list.model();
    QVector<QStringList> rows;
    rows.reserve(model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        cells.reserve(JobTable::ConversionColumns);
        // The -1 columns get an empty cell to hold their place; without it the later cells would
        // shift and the assignments below would hit the wrong ones.
        for (int c = 0; c < JobTable::ConversionColumns; ++c)
            cells.append(fromList[c] >= 0 ? model.cell(r, fromList[c]) : QString());
        cells[JobTable::Password] = model.rowValue(r, L::UnlockPasswordRole).toString();
        cells[JobTable::Tiled] = model.rowValue(r, L::TiledRole).toString();
        // Needs the page count cell copied above: "0-20" with a count of "10" becomes "1-10".
        cells[JobTable::PageRange] =
            checkrange(cells[JobTable::PageRange], pageCountCell(cells[JobTable::PageCount]));
        rows.append(cells);
    }
    return JobTable(std::move(rows));
}

}  // namespace qrvn
