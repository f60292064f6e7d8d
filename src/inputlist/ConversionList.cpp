/*
 * Presents a ListModel as the list of files to convert. Rows enter through makeRow and appendRows,
 * and the user's edits reach takeEdit through the model's edit handler, which keeps the page range
 * and the all-pages flag in step. File names are ordered by fileNameLess, which splits off a
 * leading number as digits and never converts it to a number type, so its length has no limit. The
 * selection is a persistent index into the model, which is what lets it follow its row.
 */
#include "inputlist/ConversionList.h"

#include "inputlist/PageRange.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ListCounter.h"

#include <QDir>

namespace qrvn {

namespace {

const QString Yes = QStringLiteral("yes");
const QString No = QStringLiteral("no");

// The number a name starts with as its sign and digits, so that numbers of any length
// compare exactly: leading zeros of the whole part and trailing zeros of the fraction
// are dropped.
struct LeadingDecimal
{
    int sign = 0;  // -1, 0 (no number, or zero), +1
    QStringView whole;
    QStringView fraction;
};

bool isDigit(QChar c)
{
    // ASCII digits only: the digits are later compared by character code, and QChar::isDigit would
    // also let in those of other scripts.
    return c >= u'0' && c <= u'9';
}

// The result's views point into `name`, which must outlive it. "-0012.50x" gives sign -1, whole
// "12" and fraction "5"; "-0.0" ends with both parts empty and sign 0, just like a name without a
// number.
LeadingDecimal leadingDecimal(QStringView name)
{
    qsizetype i = 0;
    const qsizetype n = name.size();
    while (i < n && name.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (name.at(i) == u'+' || name.at(i) == u'-'))
        negative = name.at(i++) == u'-';
    const qsizetype wholeStart = i;
    while (i < n && isDigit(name.at(i)))
        ++i;
    LeadingDecimal d;
    d.whole = name.mid(wholeStart, i - wholeStart);
    if (i < n && name.at(i) == u'.') {
        const qsizetype fractionStart = ++i;
        while (i < n && isDigit(name.at(i)))
            ++i;
        d.fraction = name.mid(fractionStart, i - fractionStart);
    }
    while (!d.whole.isEmpty() && d.whole.front() == u'0')
        d.whole = d.whole.mid(1);
    while (!d.fraction.isEmpty() && d.fraction.back() == u'0')
        d.fraction.chop(1);
    if (!d.whole.isEmpty() || !d.fraction.isEmpty())
        d.sign = negative ? -1 : 1;
    return d;
}

int compareDecimals(const LeadingDecimal& a, const LeadingDecimal& b)
{
    // Past this point the signs are equal; two zeros have only empty parts and come out equal.
    if (a.sign != b.sign)
        return a.sign < b.sign ? -1 : 1;
    int magnitude = 0;
    // With leading zeros gone, the longer whole part is the larger number: 100 is above 99,
    // although as text it would sort first.
    if (a.whole.size() != b.whole.size())
        magnitude = a.whole.size() < b.whole.size() ? -1 : 1;
    else if (const int w = a.whole.compare(b.whole); w != 0)
        magnitude = w;
    else
        magnitude = a.fraction.compare(b.fraction);
    // QStringView::compare promises only a sign, so the result is reduced to it. Between two
    // negative numbers the order then turns over: -3 comes before -2.
    magnitude = magnitude < 0 ? -1 : magnitude > 0 ? 1 : 0;
    return a.sign < 0 ? -magnitude : magnitude;
}

}  // namespace

ConversionList::ConversionList(ControlModel& controls, QObject* parent)
    : QObject(parent), m_controls(controls), m_list(controls.list(controlname::Listbox1))
{
    ListModel& m = model();
    QStringList headers{QStringLiteral("Filenames"),
                        QStringLiteral("No of Pages"),
                        QStringLiteral("Page Range"),
                        QStringLiteral("PDF User Password"),
                        QStringLiteral("PDF Master Password"),
                        QStringLiteral("Document Title"),
                        QStringLiteral("Subject"),
                        QStringLiteral("Keywords"),
                        QStringLiteral("Author"),
                        QStringLiteral("File Path")};
    // Pads the ten titles with empty ones, so that the hidden columns have a header entry too.
    headers.resize(ColumnCount);
    m.setHeaders(headers);
    m.setColumnAlignment(PageCount, Qt::AlignCenter);
    m.setColumnAlignment(PageRange, Qt::AlignCenter);
    for (int c = PageRange; c <= Author; ++c)
        m.setColumnEditable(c, true);
    m.setColumnMasked(PdfUserPassword, true);
    m.setColumnMasked(PdfMasterPassword, true);
    m.setColumnOrder(FileName, [](const ListModel::Row& a, const ListModel::Row& b) {
        return fileNameLess(a.cells.at(FileName), b.cells.at(FileName));
    });
    m.setEditHandler(&ConversionList::takeEdit);
    m.removeAllRows();
}

ListModel& ConversionList::model() const
{
    return *m_list.model();
}

int ConversionList::rowCount() const
{
    return m_list.rowCount();
}

QString ConversionList::filePath(int row) const
{
    return QDir::fromNativeSeparators(m_list.cell(row, FolderPath)) + QLatin1Char('/') +
           m_list.cell(row, FileName);
}

ListModel::Row ConversionList::makeRow(const ListRow& row)
{
    ListModel::Row r;
    // Cells not set below stay empty: the two output passwords, the unlock password's column and
    // the spare one.
    r.cells.resize(ColumnCount);
    r.cells[FileName] = row.fileName;
    r.cells[PageCount] = QString::number(row.pageCount);
    r.cells[PageRange] = row.pageRange;
    r.cells[Title] = row.title;
    r.cells[Subject] = row.subject;
    r.cells[Keywords] = row.keywords;
    r.cells[Author] = row.author;
    r.cells[FolderPath] = row.folderPath;
    r.cells[PdfFlag] = row.pdf ? Yes : No;
    r.cells[AllPagesFlag] = row.allPages ? Yes : No;
    r.cells[BaseFolder] = row.baseFolder;
    r.cells[PdfCreator] = row.creator;
    r.values.insert(UnlockPasswordRole, row.unlockPassword);
    r.values.insert(TiledRole,
                    row.tiled ? QStringLiteral("tiled~yes") : QStringLiteral("tiled~no"));
    return r;
}

void ConversionList::appendRows(const std::vector<ListRow>& rows)
{
    std::vector<ListModel::Row> made;
    made.reserve(rows.size());
    for (const ListRow& row : rows)
        made.push_back(makeRow(row));
    model().appendRows(std::move(made));
}

bool ConversionList::fileNameLess(const QString& a, const QString& b)
{
    // "2.pdf" comes before "10.pdf", and "scan.pdf" counts as 0, so it comes before both.
    if (const int n = compareDecimals(leadingDecimal(a), leadingDecimal(b)); n != 0)
        return n < 0;
    if (const int folded = a.compare(b, Qt::CaseInsensitive); folded != 0)
        return folded < 0;
    return a.compare(b, Qt::CaseSensitive) < 0;
}

void ConversionList::sort(int column, Qt::SortOrder order)
{
    model().sort(column, order);
}

Qt::SortOrder ConversionList::headerPressed(int column)
{
    Qt::SortOrder& order = m_sortOrders[column];  // ascending when first clicked
    // Clicks on columns 0, 0, 1, 0 sort ascending, descending, ascending, descending: coming back
    // to a column keeps its last order and does not turn it.
    if (column == m_sortColumn)
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    sort(column, order);
    return order;
}

bool ConversionList::moveRow(int from, int to)
{
    // Row numbers are those before the move: moving row 1 to 4 leaves it as row 3.
    return model().moveRows({}, from, 1, {}, to);
}

void ConversionList::editCell(int row, int column, const QString& typed)
{
    model().setData(model().index(row, column), typed, Qt::EditRole);
}

void ConversionList::takeEdit(ListModel& model, int row, int column, const QString& typed)
{
    if (column != PageRange) {
        model.setCell(row, column, typed);
        return;
    }
    // checkrange and coversAllPages must work from the same page count, and the flag is judged by
    // the range as kept, not as typed, so that it agrees with what the cell shows.
    const qint64 count = pageCountCell(model.cell(row, PageCount));
    const QString kept = checkrange(typed, count);
    model.setCell(row, PageRange, kept);
    if (model.cell(row, PdfFlag).compare(Yes, Qt::CaseInsensitive) == 0)
        model.setCell(row, AllPagesFlag, coversAllPages(kept, count) ? Yes : No);
}

QVector<qint64> ConversionList::getpages(int row) const
{
    // Qualified because the member's name hides the free function that does the parsing.
    return qrvn::getpages(m_list.cell(row, PageRange), pageCountCell(m_list.cell(row, PageCount)));
}

void ConversionList::setSelectedRow(int row)
{
    // A row outside the list, such as -1, clears the selection. Column 0 stands for the whole row.
    m_selected = row >= 0 && row < rowCount() ? QPersistentModelIndex(model().index(row, 0))
                                              : QPersistentModelIndex();
}

int ConversionList::selectedRow() const
{
    return m_selected.isValid() ? m_selected.row() : -1;
}

QVector<ConversionList::MenuItem> ConversionList::contextMenu() const
{
    const bool selected = selectedRow() >= 0;
    return {{QStringLiteral("Quick Preview"), selected}, {QStringLiteral("Remove"), selected}};
}

void ConversionList::contextMenuItemSelected(const QString& text)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (text.compare(QLatin1String("Remove"), Qt::CaseInsensitive) == 0) {
        // The persistent index becomes invalid with its row, so selectedRow() gives -1 from here
        // on and `row` no longer names the removed file.
        model().removeRows(row, 1);
        updateCount(m_controls, 0);
    } else if (text.compare(QLatin1String("Quick Preview"), Qt::CaseInsensitive) == 0) {
        Q_EMIT quickPreviewRequested(filePath(row));
    }
}

void ConversionList::clear()
{
    model().removeAllRows();
}

}  // namespace qrvn
