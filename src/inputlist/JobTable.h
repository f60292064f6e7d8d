#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace qrvn {

class ListControl;

// The job table of a run: one row of text cells per listed input, copied from the list
// on the main thread before the worker starts. A value type; the worker reads its own copy.
class JobTable
{
public:
    // Columns of the "Control Center" rows that jobs read.
    enum Column {
        FileName = 0,     // file name, no folder part
        PageCount = 1,    // page count in decimal
        PageRange = 2,    // the page-range cell
        Title = 3,
        Subject = 4,
        Keywords = 5,
        Author = 6,
        Folder = 7,       // native path of the input's folder, no trailing "/"
        Password = 8,     // unlock password of an encrypted PDF, "" otherwise
        BaseFolder = 11,  // folder the input was added through, or NoBaseFolder
        Tiled = 14,       // "tiled~yes" or "tiled~no"
    };
    static constexpr int ConversionColumns = 16;
    static inline const QString NoBaseFolder = QStringLiteral("^N..A^");

    JobTable() = default;
    explicit JobTable(QVector<QStringList> rows) : m_rows(std::move(rows)) {}

    // The last row index (`llistcount`): -1 for an empty table.
    qint64 llistcount() const { return static_cast<qint64>(m_rows.size()) - 1; }
    qsizetype rowCount() const { return m_rows.size(); }

    // A cell; a row outside the table throws std::out_of_range, a column past the row's
    // cells reads as "".
    QString cell(qint64 row, int column) const;
    const QStringList& row(qint64 row) const;

    void appendRow(QStringList cells) { m_rows.append(std::move(cells)); }

private:
    QVector<QStringList> m_rows;
};

// Copies every row of the list into a job table of `columns` text columns.
JobTable populatelist(const ListControl& list, int columns = JobTable::ConversionColumns);

}  // namespace qrvn
