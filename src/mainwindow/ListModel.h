#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace qrvn {

// The rows of a list control as a Qt table model: a fixed number of text columns, and per
// row values under roles of their own (Qt::UserRole and up) that no column shows, such as
// a row tag or a password. Every index of a row answers a row role alike. Views bind to it
// directly; the list's owner declares its headers, which columns the user may edit, how
// columns align, how a column sorts and which columns hold secrets. Main thread only.
//
// Reordering keeps persistent indexes on their rows (moveRows, sort), so a view's
// selection and any QPersistentModelIndex follow a row; removing a row invalidates the
// persistent indexes on it.
class ListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Row
    {
        QStringList cells;
        QHash<int, QVariant> values;  // by role
    };
    // A strict weak order of two rows (less than), for sorting by one column.
    using RowLess = std::function<bool(const Row& a, const Row& b)>;
    // Takes a user's edit of an editable cell in place of storing it as typed; it writes
    // the cells itself (setCell). Called inside setData.
    using EditHandler =
        std::function<void(ListModel& model, int row, int column, const QString& typed)>;

    explicit ListModel(int columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // A masked column shows one bullet per character; its EditRole is the text itself.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The user's edit (Qt::EditRole) of an editable column goes through the edit handler;
    // a row role sets that value of the row. Anything else is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                  const QModelIndex& destinationParent, int destinationChild) override;
    // A stable sort by `column`: its declared order, else its text ignoring case (then
    // with case, so no two different texts compare equal).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The program's own reads and writes; no edit handler runs. Out-of-range rows or
    // columns read as empty and are not written.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    QVariant rowValue(int row, int role) const;
    void setRowValue(int row, int role, const QVariant& value);
    const Row& row(int row) const { return m_rows.at(std::size_t(row)); }
    // Appends rows in one insertion; missing cells are empty, extra cells are dropped.
    void appendRows(std::vector<Row> rows);
    void appendRow(const QStringList& cells) { appendRows({Row{cells, {}}}); }
    void removeAllRows();

    void setHeaders(const QStringList& headers);
    void setColumnEditable(int column, bool editable);
    void setColumnAlignment(int column, Qt::Alignment alignment);
    // A masked column never shows its text (DisplayRole), so neither views nor dumps of
    // them do; editors and the program read it through EditRole and cell().
    void setColumnMasked(int column, bool masked);
    bool isColumnMasked(int column) const;
    void setColumnOrder(int column, RowLess less);
    void setEditHandler(EditHandler handler) { m_editHandler = std::move(handler); }

private:
    bool validColumn(int column) const { return column >= 0 && column < m_columns; }

    int m_columns;
    std::vector<Row> m_rows;
    QStringList m_headers;
    std::vector<bool> m_editable;
    std::vector<Qt::Alignment> m_alignment;
    std::vector<bool> m_masked;
    QHash<int, RowLess> m_orders;
    EditHandler m_editHandler;
};

}  // namespace qrvn
