/*
 * Keeps the rows in one vector and surrounds changes to them with the Qt model signals that bound
 * views need to stay in step. A view's edits enter through setData, which stores the text or hands
 * it to the edit handler; the program's own writes go to setCell and setRowValue directly. Column
 * settings sit in vectors sized once at construction, so a column that passes validColumn is a
 * valid subscript in them. appendRows brings rows to the full column count, and cell and sort
 * depend on that.
 */
#include "mainwindow/ListModel.h"

#include <algorithm>
#include <numeric>

namespace qrvn {

// Members are initialised in declaration order, m_columns first, so the three vectors take their
// size from the clamped count: -2 gives no columns and empty vectors.
ListModel::ListModel(int columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::max(columns, 0)),
      m_editable(std::size_t(m_columns), false), m_alignment(std::size_t(m_columns)),
      m_masked(std::size_t(m_columns), false)
{
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    // Cells of a table have no children, so a valid parent must answer 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row& r = m_rows.at(std::size_t(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        if (m_masked.at(std::size_t(index.column())))
            return QString(r.cells.value(index.column()).size(), QChar(0x2022));
        return r.cells.value(index.column());
    case Qt::EditRole:
        return r.cells.value(index.column());
    case Qt::TextAlignmentRole: {
        const Qt::Alignment alignment = m_alignment.at(std::size_t(index.column()));
        return alignment ? QVariant(int(alignment)) : QVariant();
    }
    default:
        return role >= Qt::UserRole ? r.values.value(role) : QVariant();
    }
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    // Row roles are handled before the editable test, so they can be set through an index in a
    // column the user may not edit.
    if (role >= Qt::UserRole) {
        setRowValue(index.row(), role, value);
        return true;
    }
    if (role != Qt::EditRole || !m_editable.at(std::size_t(index.column())))
        return false;
    if (m_editHandler)
        m_editHandler(*this, index.row(), index.column(), value.toString());
    else
        setCell(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the space outside the rows. Drops are allowed there and not on
    // a row, so a dragged row lands between others.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f =
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    if (validColumn(index.column()) && m_editable.at(std::size_t(index.column())))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && validColumn(section))
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    // Qt wants the last row inclusive, erase wants one past it: removing two rows from row 3
    // announces 3 to 4 and erases up to 5.
    beginRemoveRows({}, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}

bool ListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                         const QModelIndex& destinationParent, int destinationChild)
{
    if (sourceParent.isValid() || destinationParent.isValid() || sourceRow < 0 || count < 1 ||
        sourceRow + count > rowCount() || destinationChild < 0 || destinationChild > rowCount())
        return false;
    // destinationChild counts in the numbering before the move. When Qt refuses the move nothing
    // may change and endMoveRows must not be called.
    if (!beginMoveRows({}, sourceRow, sourceRow + count - 1, {}, destinationChild))
        return false;  // a move onto itself
    const auto first = m_rows.begin() + sourceRow;
    const auto last = first + count;
    // With rows A B C D, moving row 3 to 1 gives A D B C, and moving row 0 to 3 gives B C A D.
    if (destinationChild < sourceRow)
        std::rotate(m_rows.begin() + destinationChild, first, last);
    else
        std::rotate(first, last, m_rows.begin() + destinationChild);
    endMoveRows();
    return true;
}

void ListModel::sort(int column, Qt::SortOrder order)
{
    if (!validColumn(column) || m_rows.size() < 2)
        return;
    RowLess less = m_orders.value(column);
    if (!less) {
        less = [column](const Row& a, const Row& b) {
            const QString& x = a.cells.at(column);
            const QString& y = b.cells.at(column);
            const int folded = x.compare(y, Qt::CaseInsensitive);
            return folded != 0 ? folded < 0 : x.compare(y, Qt::CaseSensitive) < 0;
        };
    }
    // Row numbers are sorted in place of the rows, because the persistent indexes need to know
    // where each row went.
    std::vector<int> moved(m_rows.size());  // new position -> old row
    std::iota(moved.begin(), moved.end(), 0);
    std::stable_sort(moved.begin(), moved.end(), [&](int a, int b) {
        // Descending swaps the arguments. Negating the result would make equal rows come before
        // each other, which std::stable_sort does not allow.
        return order == Qt::AscendingOrder ? less(m_rows[std::size_t(a)], m_rows[std::size_t(b)])
                                           : less(m_rows[std::size_t(b)], m_rows[std::size_t(a)]);
    });

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The inverse of moved: if rows C A B become A B C, moved is 1 2 0 and placeOf is 2 0 1.
    std::vector<int> placeOf(m_rows.size());  // old row -> new position
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
        placeOf[std::size_t(moved[i])] = int(i);
        sorted.push_back(std::move(m_rows[std::size_t(moved[i])]));
    }
    m_rows = std::move(sorted);
    // Read after layoutAboutToBeChanged, since a view may create persistent indexes in answer to
    // that signal.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(placeOf[std::size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString ListModel::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || !validColumn(column))
        return {};
    return m_rows[std::size_t(row)].cells.at(column);
}

void ListModel::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || !validColumn(column))
        return;
    QString& cell = m_rows[std::size_t(row)].cells[column];
    // Writing the same text again emits nothing, which spares views a repaint.
    if (cell == text)
        return;
    cell = text;
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

QVariant ListModel::rowValue(int row, int role) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_rows[std::size_t(row)].values.value(role);
}

void ListModel::setRowValue(int row, int role, const QVariant& value)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows[std::size_t(row)].values.insert(role, value);
    Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1), {role});
}

void ListModel::appendRows(std::vector<Row> rows)
{
    if (rows.empty())
        return;
    // Padding comes before the insertion, so no stored row is too short for cells.at(column).
    for (Row& r : rows)
        r.cells.resize(m_columns);
    beginInsertRows({}, rowCount(), rowCount() + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    endInsertRows();
}

void ListModel::removeAllRows()
{
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ListModel::setHeaders(const QStringList& headers)
{
    m_headers = headers;
    if (m_columns > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void ListModel::setColumnEditable(int column, bool editable)
{
    if (validColumn(column))
        m_editable[std::size_t(column)] = editable;
}

void ListModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    if (validColumn(column))
        m_alignment[std::size_t(column)] = alignment;
}

void ListModel::setColumnMasked(int column, bool masked)
{
    if (!validColumn(column) || m_masked[std::size_t(column)] == masked)
        return;
    m_masked[std::size_t(column)] = masked;
    // Without rows there is no valid index to announce.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

bool ListModel::isColumnMasked(int column) const
{
    return validColumn(column) && m_masked[std::size_t(column)];
}

// An empty function brings back the text order, as sort tests for one. Rows already present are
// not sorted again here.
void ListModel::setColumnOrder(int column, RowLess less)
{
    if (validColumn(column))
        m_orders.insert(column, std::move(less));
}

}  // namespace qrvn
