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
    // Columns of a conversion job table, copied from the "Control Center" list.
    enum Column {
        FileName = 0,   // file name, no folder part
        PageCount = 1,  // page count in decimal
        PageRange = 2,  // the page-range cell
        Title = 3,
        Subject = 4,
        Keywords = 5,
        Author = 6,
        Folder = 7,           // native path of the input's folder, no trailing "/"
        Password = 8,         // unlock password of an encrypted PDF, "" otherwise
        PdfFlag = 9,          // "yes" or "no"
        AllPages = 10,        // "yes" or "no"
        BaseFolder = 11,      // folder the input was added through, or NoBaseFolder
        UserPassword = 12,    // the row's PDF user password
        MasterPassword = 13,  // the row's PDF master password
        Tiled = 14,           // "tiled~yes" or "tiled~no"
        Creator = 15,         // the input PDF's Creator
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
    // Empties the unlock and PDF password cells of every row (a run's table once the run
    // has ended).
    void clearPasswords();

private:
    QVector<QStringList> m_rows;
};

// `populatelist`: copies every row of the "Control Center" list (ConversionList's layout)
// into a conversion job table, in the list's order. The metadata cells come before the
// PDF passwords in the table (list columns 5 to 8 to job columns 3 to 6, list 3 and 4 to
// job 12 and 13), the unlock password and the tiled flag come from their row values, the
// PDF creator (list column 14) goes to job column 15; every other cell is copied as it
// is, except the page range, which arrives as checkrange keeps it, so a run never reads a
// text or a "0" there. Main thread; the table is the run's own copy.
JobTable populatelist(const ListControl& list);

}  // namespace qrvn
