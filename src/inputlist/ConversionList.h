#pragma once

#include "mainwindow/ListModel.h"

#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QVector>

#include <vector>

namespace qrvn {

class ControlModel;
class ListControl;

// One input of the "Control Center" list, as the row adder decides it.
struct ListRow
{
    QString fileName;  // the name with its extension
    qint64 pageCount = 1;
    QString pageRange;  // as the list keeps it (checkrange)
    QString title;
    QString subject;
    QString keywords;  // as the source gives them, separated by ","
    QString author;
    QString folderPath;      // native path of the file's folder, no trailing separator
    QString unlockPassword;  // the password that unlocked an encrypted PDF, else ""
    bool pdf = false;
    bool allPages = true;
    QString baseFolder;  // root folder of a folder import, or JobTable::NoBaseFolder
    QString creator;     // a PDF's Creator, read when it opened without a password
    bool tiled = false;  // a TIFF stored in tiles
};

// The "Control Center" list `Listbox1` seen as the conversion list: its sixteen columns
// (0 to 9 shown, 10 to 15 hidden), the row tag and the unlock password, the user's edits,
// sorting, reordering, the selection and the row context menu. A façade over the
// control's ListModel, which views bind to; constructing it sets the list up as the
// window does when it opens (headers, editable columns, the file-name order) and empties
// it. Main thread only.
//
// The unlock password is a row value under UnlockPasswordRole; its column (10) stays
// empty, so no view ever shows it. The two output password columns (3, 4) hold the typed
// passwords and are masked: views show one bullet per character. The tiled flag is the row value
// TiledRole
// ("tiled~yes" or "tiled~no").
class ConversionList : public QObject
{
    Q_OBJECT
public:
    enum Column {
        FileName = 0,
        PageCount = 1,
        PageRange = 2,
        PdfUserPassword = 3,
        PdfMasterPassword = 4,
        Title = 5,
        Subject = 6,
        Keywords = 7,
        Author = 8,
        FolderPath = 9,
        UnlockPassword = 10,  // always empty: the password is a row value
        PdfFlag = 11,         // "yes" or "no"
        AllPagesFlag = 12,    // "yes" or "no"
        BaseFolder = 13,
        PdfCreator = 14,
        Spare = 15,  // always empty
    };
    static constexpr int ColumnCount = 16;
    enum Role {
        UnlockPasswordRole = Qt::UserRole + 1,
        TiledRole,
    };

    explicit ConversionList(ControlModel& controls, QObject* parent = nullptr);

    ListModel& model() const;
    int rowCount() const;
    // The row's input file: its folder path + "/" + its file name.
    QString filePath(int row) const;

    // The model row of `row`: cells, tag and password.
    static ListModel::Row makeRow(const ListRow& row);
    // Appends rows after the existing ones, in one insertion.
    void appendRows(const std::vector<ListRow>& rows);

    // The order of the "Filenames" column: by the number a name starts with (optional
    // blanks and sign, digits, optional fraction; 0 when it starts with none), then by the
    // name ignoring case, then by the name with case. A strict weak order: names that are
    // equal in all three compare equal, and a sort keeps them in their order.
    static bool fileNameLess(const QString& a, const QString& b);
    // A click on a column header: the file names by fileNameLess, any other column by its
    // text. Stable; the selection stays on its row.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder);
    // A click on the header of `column`: sorts by it in that column's own order, which is
    // ascending until the column's header is clicked while it is the sort column, and then
    // turns over. Returns the order used, for the header's indicator.
    Qt::SortOrder headerPressed(int column);
    // The user dragging row `from` to stand before row `to` (rowCount() for the end).
    bool moveRow(int from, int to);

    // The user's edit of a cell (a view's setData does the same): the page range is
    // normalised (checkrange) and, on a PDF row, the all-pages flag follows it; the
    // passwords and the metadata stay as typed; other columns refuse edits. Edits are
    // taken alike whether or not files are being added.
    void editCell(int row, int column, const QString& typed);
    // The pages the row's page-range cell lists.
    QVector<qint64> getpages(int row) const;

    // The selected row (one at most), -1 for none. It follows its row through sorting,
    // reordering and removals of other rows, and is gone with its row.
    void setSelectedRow(int row);
    int selectedRow() const;

    // The row context menu: "Quick Preview" then "Remove", each enabled only with a row
    // selected.
    struct MenuItem
    {
        QString text;
        bool enabled = false;
    };
    QVector<MenuItem> contextMenu() const;
    // The chosen item, compared ignoring case. "Remove" removes the selected row and
    // refreshes the counter; "Quick Preview" asks for the selected file's preview. Nothing
    // happens without a selection.
    void contextMenuItemSelected(const QString& text);
    // The toolbar's "Clear List".
    void clear();

Q_SIGNALS:
    // The Quick Look panel is to show `path`.
    void quickPreviewRequested(const QString& path);

private:
    static void takeEdit(ListModel& model, int row, int column, const QString& typed);

    ControlModel& m_controls;
    ListControl& m_list;
    QPersistentModelIndex m_selected;
    int m_sortColumn = -1;  // none until a header is clicked
    QHash<int, Qt::SortOrder> m_sortOrders;
};

}  // namespace qrvn
