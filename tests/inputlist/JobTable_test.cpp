/*
 * Follows rows from the list into the JobTable that populatelist builds for a run. Two rows go on
 * the list, some cells are then changed by edits and some by direct model writes, and the copy is
 * compared cell by cell. At the end the passwords are cleared in a copy of the table, and the
 * other cells must survive.
 */
#include "inputlist/JobTable.h"

#include "inputlist/ConversionList.h"
#include "mainwindow/ControlModel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

using L = ConversionList;

// Every list cell holds its own text, so the table shows where each cell went.
TEST(JobTable, TheListBecomesTheRunsTableColumnByColumn)
{
    std::unique_ptr<ControlModel> controls(ControlModel::createMainWindow());
    ConversionList list(*controls);
    ListRow r;
    r.fileName = QStringLiteral("doc.pdf");
    r.pageCount = 12;
    r.pageRange = QStringLiteral("1-12");
    r.title = QStringLiteral("title");
    r.subject = QStringLiteral("subject");
    r.keywords = QStringLiteral("alpha,beta");
    r.author = QStringLiteral("author");
    r.folderPath = QStringLiteral("/in/sub");
    r.unlockPassword = QStringLiteral("unlock");
    r.pdf = true;
    r.allPages = false;
    r.baseFolder = QStringLiteral("/in");
    r.creator = QStringLiteral("creator");
    r.tiled = true;
    list.appendRows({r, r});
    // The two PDF passwords are set by editing the list's cells, while the unlock password came
    // with the row itself.
    list.editCell(0, L::PdfUserPassword, QStringLiteral("user"));
    list.editCell(0, L::PdfMasterPassword, QStringLiteral("master"));
    // The program's own writes bypass the edit: the table still gets a valid range.
    list.model().setCell(1, L::PageRange, QStringLiteral("0"));
    list.model().setCell(1, L::Spare, QStringLiteral("never copied"));

    const JobTable table = populatelist(controls->list(QStringLiteral("Listbox1")));
    // llistcount gives the highest row index, not the number of rows: two rows give 1.
    ASSERT_EQ(table.llistcount(), 1);
    // The flag for all pages is copied as it stands: the row said false, so the cell is "no"
    // although 1-12 covers all 12 pages.
    EXPECT_EQ(table.row(0), (QStringList{"doc.pdf", "12", "1-12", "title", "subject", "alpha,beta",
                                         "author", "/in/sub", "unlock", "yes", "no", "/in", "user",
                                         "master", "tiled~yes", "creator"}));
    // Page 0 lies below the first page, so the copy holds "1".
    EXPECT_EQ(table.cell(1, JobTable::PageRange), QStringLiteral("1"));
    EXPECT_EQ(table.row(1).size(), JobTable::ConversionColumns);
    EXPECT_FALSE(table.row(1).contains(QStringLiteral("never copied")));

    JobTable ended = table;
    ended.clearPasswords();
    // QString() equals an empty text here, so this asks for no content, not for a null string.
    for (int column : {JobTable::Password, JobTable::UserPassword, JobTable::MasterPassword})
        EXPECT_EQ(ended.cell(0, column), QString()) << column;
    EXPECT_EQ(ended.cell(0, JobTable::Title), QStringLiteral("title"));
}

}  // namespace
}  // namespace qrvn
