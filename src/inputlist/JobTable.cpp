#include "inputlist/JobTable.h"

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
    return column >= 0 && column < cells.size() ? cells.at(column) : QString();
}

JobTable populatelist(const ListControl& list, int columns)
{
    QVector<QStringList> rows;
    rows.reserve(list.rowCount());
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList cells;
        cells.reserve(columns);
        for (int c = 0; c < columns; ++c)
            cells.append(list.cell(r, c));
        rows.append(cells);
    }
    return JobTable(std::move(rows));
}

}  // namespace qrvn
