/*
 * Checks the list of files to convert: its columns, sorting, selection and removal, cell edits and
 * hidden passwords, along with the counter text for the list of each page. The fixture builds the
 * main window's controls and a ConversionList on them; tests add rows through appendRows, act
 * through the calls the window would make, and read the outcome from the model or from the
 * controls. Rows change places when sorted, so a row number is good only until the next sort, move
 * or removal.
 */
#include "inputlist/ConversionList.h"

#include "inputlist/JobTable.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ListCounter.h"
#include "support/ListChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

using L = ConversionList;

// Builds a row whose page range covers the whole file: "1" for one page, "1-10" for ten.
ListRow row(const QString& name, qint64 pages = 1, bool pdf = false)
{
    ListRow r;
    r.fileName = name;
    r.pageCount = pages;
    r.pageRange = pages == 1 ? QStringLiteral("1") : QStringLiteral("1-%1").arg(pages);
    r.pdf = pdf;
    r.folderPath = QStringLiteral("/in");
    r.baseFolder = JobTable::NoBaseFolder;
    return r;
}

class ConversionListTest : public ::testing::Test
{
protected:
    QStringList names() const { return test::listedNames(list); }
    void add(const QStringList& files)
    {
        std::vector<ListRow> rows;
        for (const QString& f : files)
            rows.push_back(row(f));
        list.appendRows(rows);
    }

    // Must stay declared before list, which is built on these controls; members are destroyed in
    // reverse order, so the controls also outlive it.
    std::unique_ptr<ControlModel> controls{ControlModel::createMainWindow()};
    ConversionList list{*controls};
};

TEST_F(ConversionListTest, OpensWithTheColumnsOfTheList)
{
    const ListModel& m = list.model();
    ASSERT_EQ(m.columnCount(), L::ColumnCount);
    const QStringList shown{"Filenames",
                            "No of Pages",
                            "Page Range",
                            "PDF User Password",
                            "PDF Master Password",
                            "Document Title",
                            "Subject",
                            "Keywords",
                            "Author",
                            "File Path"};
    for (int c = 0; c < L::ColumnCount; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), shown.value(c));
    }
    add({QStringLiteral("a.tif")});
    for (int c = 0; c < L::ColumnCount; ++c) {
        SCOPED_TRACE(c);
        const QModelIndex i = m.index(0, c);
        // The editable columns are taken as one run of enumerators from PageRange to Author. A
        // read-only column placed between them would need another condition here.
        EXPECT_EQ(bool(m.flags(i) & Qt::ItemIsEditable), c >= L::PageRange && c <= L::Author);
        EXPECT_EQ(m.data(i, Qt::TextAlignmentRole).isValid(),
                  c == L::PageCount || c == L::PageRange);
    }
}

// A name without a leading number counts as 0: "-3.tif" comes before "abc.tif" and "2.tif" after
// it. Equal numbers fall back to the text, so "0.tif" precedes "abc.tif" and "007.tif" precedes
// "7.tif". Text is compared without case first, and case only breaks a tie, with "A.tif" before
// "a.tif". The names with 23 and 24 digits exceed 64 bits and must still compare by value, where
// plain text order would put the longer one first.
TEST(ConversionListOrder, FileNamesCompareByLeadingNumberThenName)
{
    const struct
    {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"abc.tif", "2.tif", true},
        {"2.tif", "10.tif", true},
        {"10.tif", "2.tif", false},
        {"a.tif", "a.tif", false},
        {"a.tif", "B.tif", true},
        {"B.tif", "a.tif", false},
        {"A.tif", "a.tif", true},
        {"a.tif", "A.tif", false},
        {"007.tif", "7.tif", true},
        {"7.tif", "007.tif", false},
        {"-3.tif", "abc.tif", true},
        {"1.5.tif", "1.25.tif", false},
        {"0.tif", "abc.tif", true},
        {" 4 x.tif", "5.tif", true},
        {"99999999999999999999999.tif", "100000000000000000000000.tif", true},
        {"-10.tif", "-9.tif", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_EQ(L::fileNameLess(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.less);
    }
    // A strict weak order over every name above: irreflexive, asymmetric, transitive.
    QStringList all;
    for (const auto& c : cases)
        all << QString::fromUtf8(c.a) << QString::fromUtf8(c.b);
    // Sorting algorithms such as std::sort rely on these properties and have undefined behaviour
    // without them. The 16 cases give 32 names, so the innermost loop looks at 32 * 32 * 32 =
    // 32768 triples, cheap enough to try them all.
    for (const QString& a : all) {
        EXPECT_FALSE(L::fileNameLess(a, a)) << qPrintable(a);
        for (const QString& b : all) {
            EXPECT_FALSE(L::fileNameLess(a, b) && L::fileNameLess(b, a));
            for (const QString& c : all) {
                if (L::fileNameLess(a, b) && L::fileNameLess(b, c)) {
                    EXPECT_TRUE(L::fileNameLess(a, c)) << qPrintable(a + " " + b + " " + c);
                }
            }
        }
    }
}

TEST_F(ConversionListTest, SortsFileNamesByNumberAndOtherColumnsByText)
{
    add({QStringLiteral("10.tif"), QStringLiteral("abc.tif"), QStringLiteral("2.tif")});
    list.sort(L::FileName);
    EXPECT_EQ(names(), (QStringList{"abc.tif", "2.tif", "10.tif"}));
    list.sort(L::FileName, Qt::DescendingOrder);
    EXPECT_EQ(names(), (QStringList{"10.tif", "2.tif", "abc.tif"}));

    // Text order ignores case: "alpha" before "Beta".
    const QStringList subjects{QStringLiteral("10"), QStringLiteral("Beta"),
                               QStringLiteral("alpha")};
    // The rows still stand in descending order here, so 10.tif gets "10", 2.tif gets "Beta" and
    // abc.tif gets "alpha". Sorting by subject then gives 10.tif, abc.tif, 2.tif; an order that
    // respects case would put "Beta" before "alpha".
    for (int r = 0; r < 3; ++r)
        list.editCell(r, L::Subject, subjects[r]);
    list.sort(L::Subject);
    EXPECT_EQ(names(), (QStringList{"10.tif", "abc.tif", "2.tif"}));
}

// Remove takes the row the user selected, wherever sorting and dragging moved it, and a
// selection never outlives its row.
TEST_F(ConversionListTest, RemoveTakesTheSelectedRowWhereverItMoved)
{
    add({QStringLiteral("c.tif"), QStringLiteral("a.tif"), QStringLiteral("b.tif")});
    // With no row selected there is nothing for the menu to act on, so its entries are disabled.
    for (const L::MenuItem& item : list.contextMenu())
        EXPECT_FALSE(item.enabled) << qPrintable(item.text);

    // The selection follows the file and not the row number: sorting takes b.tif from row 2 to row
    // 1, and the move takes it to row 0.
    list.setSelectedRow(2);  // b.tif
    list.sort(L::FileName);
    ASSERT_TRUE(list.moveRow(1, 0));
    EXPECT_EQ(names(), (QStringList{"b.tif", "a.tif", "c.tif"}));
    EXPECT_EQ(list.selectedRow(), 0);
    ASSERT_EQ(list.contextMenu().size(), 2);
    EXPECT_EQ(list.contextMenu()[0].text, QStringLiteral("Quick Preview"));
    EXPECT_EQ(list.contextMenu()[1].text, QStringLiteral("Remove"));
    EXPECT_TRUE(list.contextMenu()[1].enabled);

    // Menu texts are matched without regard to case. Removing the row also refreshes the total
    // shown in the window.
    list.contextMenuItemSelected(QStringLiteral("REMOVE"));
    EXPECT_EQ(names(), (QStringList{"a.tif", "c.tif"}));
    EXPECT_EQ(controls->text(QStringLiteral("totalCount")).text(),
              QStringLiteral("Total Files On List : 2"));
    EXPECT_EQ(list.selectedRow(), -1);
    // The removal has cleared the selection, so a second Remove must not take the row that moved
    // up into its place.
    list.contextMenuItemSelected(QStringLiteral("Remove"));
    EXPECT_EQ(list.rowCount(), 2);

    // Clearing the list drops the selection too. Otherwise row 1 would point at e.tif, which the
    // user never chose, and Remove would delete it.
    list.setSelectedRow(1);
    list.clear();
    add({QStringLiteral("d.tif"), QStringLiteral("e.tif")});
    EXPECT_EQ(list.selectedRow(), -1);
    list.contextMenuItemSelected(QStringLiteral("Remove"));
    EXPECT_EQ(list.rowCount(), 2);
}

// Pages 3 and 6 count Listbox3 and mergelist. These hold one and three rows while the conversion
// list stays empty, so a page that counted the wrong list would show a wrong number. The wording
// depends on the page as well: 2, 4 and 6 speak of PDFs, the others of files.
TEST(ListCounter, CountsTheListOfTheSelectedPage)
{
    std::unique_ptr<ControlModel> controls(ControlModel::createMainWindow());
    ConversionList list(*controls);
    for (int i = 0; i < 3; ++i)
        controls->list(QStringLiteral("mergelist")).addRow({QStringLiteral("m.pdf")});
    controls->list(QStringLiteral("Listbox3")).addRow({QStringLiteral("r.txt")});
    const struct
    {
        int page;
        const char* text;
    } cases[] = {
        {0, "Total Files On List : 0"}, {1, "Total Files On List : 0"},
        {2, "Total PDFs on List : 0"},  {3, "Total Files On List : 1"},
        {4, "Total PDFs on List : 0"},  {5, "Total Files On List : 0"},
        {6, "Total PDFs on List : 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        updateCount(*controls, c.page);
        EXPECT_EQ(controls->text(QStringLiteral("totalCount")).text(), QString::fromUtf8(c.text));
    }
}

// What the user types into a cell: the page range is kept normalised and a PDF row's
// all-pages flag follows it; passwords and metadata stay as typed; the rest is read-only.
// Each column keeps its own order: a second click on the sort column turns it over, a
// click on another column sorts that one in the order it had.
TEST_F(ConversionListTest, HeaderClicksSortInEachColumnsOwnOrder)
{
    add({QStringLiteral("10.tif"), QStringLiteral("abc.tif"), QStringLiteral("2.tif")});
    const QStringList subjects{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")};
    for (int r = 0; r < 3; ++r)
        list.editCell(r, L::Subject, subjects[r]);
    // The steps build on each other and cannot be reordered. Step 4 returns to the file names and
    // finds them still descending from step 2, because a click on another column does not turn the
    // order over; step 5 is the second click in a row on that column and does. Steps 6 and 7 show
    // the same for the subjects, which are b for 10.tif, c for abc.tif and a for 2.tif.
    const struct
    {
        int column;
        Qt::SortOrder order;
        QStringList names;
    } clicks[] = {
        {L::FileName, Qt::AscendingOrder, {"abc.tif", "2.tif", "10.tif"}},
        {L::FileName, Qt::DescendingOrder, {"10.tif", "2.tif", "abc.tif"}},
        {L::Subject, Qt::AscendingOrder, {"2.tif", "10.tif", "abc.tif"}},
        {L::FileName, Qt::DescendingOrder, {"10.tif", "2.tif", "abc.tif"}},
        {L::FileName, Qt::AscendingOrder, {"abc.tif", "2.tif", "10.tif"}},
        {L::Subject, Qt::AscendingOrder, {"2.tif", "10.tif", "abc.tif"}},
        {L::Subject, Qt::DescendingOrder, {"abc.tif", "10.tif", "2.tif"}},
    };
    int step = 0;
    for (const auto& c : clicks) {
        SCOPED_TRACE(++step);
        EXPECT_EQ(list.headerPressed(c.column), c.order);
        EXPECT_EQ(names(), c.names);
    }
}

TEST_F(ConversionListTest, OutputPasswordsShowAsBullets)
{
    add({QStringLiteral("a.pdf")});
    list.editCell(0, L::PdfUserPassword, QStringLiteral("user"));
    list.editCell(0, L::PdfMasterPassword, QStringLiteral("master1"));
    const ListModel& m = list.model();
    // One bullet stands for each character, so "user" shows four and "master1" seven.
    EXPECT_EQ(m.index(0, L::PdfUserPassword).data().toString(), QString(4, QChar(0x2022)));
    EXPECT_EQ(m.index(0, L::PdfMasterPassword).data().toString(), QString(7, QChar(0x2022)));
    // The typed text is what the job table reads.
    EXPECT_EQ(m.cell(0, L::PdfUserPassword), QStringLiteral("user"));
    // The edit role gives the plain text as well, so the masking concerns only what is displayed.
    EXPECT_EQ(m.index(0, L::PdfMasterPassword).data(Qt::EditRole).toString(),
              QStringLiteral("master1"));
    for (int c = 0; c < L::ColumnCount; ++c)
        EXPECT_EQ(m.isColumnMasked(c), c == L::PdfUserPassword || c == L::PdfMasterPassword) << c;
}

TEST_F(ConversionListTest, EditsOfPageRangesAreNormalised)
{
    // Two files of ten pages, a PDF and a TIFF, because the all-pages flag follows the range only
    // for the PDF: "2-10" gives "no" there and "yes" for the TIFF.
    list.appendRows(
        {row(QStringLiteral("doc.pdf"), 10, true), row(QStringLiteral("scan.tif"), 10)});
    // Ranges are cut to the pages of the file, "0-20" becoming "1-10", and text without a usable
    // page becomes "1". Row 0 keeps its state from case to case: the "no" in its last four cases
    // comes from the "abc" edit, since edits of other columns leave the flag alone. Typed file
    // names and page counts are refused and the old value stays.
    const struct
    {
        int row;
        int column;
        const char* typed;
        const char* kept;
        const char* allPages;
    } cases[] = {
        {0, L::PageRange, "2-10", "2-10", "no"},
        {0, L::PageRange, "1,10", "1,10", "yes"},
        {0, L::PageRange, "0-20", "1-10", "yes"},
        {0, L::PageRange, "abc", "1", "no"},
        {1, L::PageRange, "2-10", "2-10", "yes"},
        {1, L::PageRange, "", "1", "yes"},
        {0, L::PdfUserPassword, " s3cret ", " s3cret ", "no"},
        {0, L::Keywords, "a, b", "a, b", "no"},
        {0, L::FileName, "other.pdf", "doc.pdf", "no"},
        {0, L::PageCount, "0", "10", "no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in column " + std::to_string(c.column));
        list.editCell(c.row, c.column, QString::fromUtf8(c.typed));
        EXPECT_EQ(list.model().cell(c.row, c.column), QString::fromUtf8(c.kept));
        EXPECT_EQ(list.model().cell(c.row, L::AllPagesFlag), QString::fromUtf8(c.allPages));
    }
    // A range typed backwards is read backwards, so the pages come out in descending order,
    // numbered from 1.
    list.editCell(0, L::PageRange, QStringLiteral("7-3"));
    EXPECT_EQ(list.getpages(0), (QVector<qint64>{7, 6, 5, 4, 3}));
}

// The password that opens a locked input is kept apart from the two output passwords in the
// columns. It must not appear as display, edit or tooltip text in any column, and can be read only
// by asking for its own role.
TEST_F(ConversionListTest, TheUnlockPasswordIsNoCellsText)
{
    ListRow locked = row(QStringLiteral("locked.pdf"), 2, true);
    locked.unlockPassword = QStringLiteral("right");
    list.appendRows({locked});
    const ListModel& m = list.model();
    for (int c = 0; c < L::ColumnCount; ++c) {
        for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::ToolTipRole)})
            EXPECT_NE(m.data(m.index(0, c), role).toString(), QStringLiteral("right")) << c;
    }
    // Without this check the loop above would also pass if appendRows had lost the password.
    EXPECT_EQ(m.data(m.index(0, 0), L::UnlockPasswordRole).toString(), QStringLiteral("right"));
}

}  // namespace
}  // namespace qrvn
