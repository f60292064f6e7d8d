/*
 * Checks that a table model keeps a row's cells, its extra values and the persistent indexes on it
 * together while rows are moved and sorted, and that editing and masking act by column. Each test
 * fills its own two-column model, drives it through Qt's model calls such as moveRows, sort and
 * setData, and reads the result back. Reading with cell gives the stored text, while data gives
 * what a view would show, and the masking test depends on that difference. Column settings and the
 * edit handler affect the calls made after they are set.
 */
#include "mainwindow/ListModel.h"

#include <QPersistentModelIndex>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

QStringList column0(const ListModel& m)
{
    QStringList cells;
    for (int r = 0; r < m.rowCount(); ++r)
        cells << m.cell(r, 0);
    return cells;
}

// A row moved to stand before another (or at the end) takes its row values along, and a
// persistent index stays on its row.
TEST(ListModel, MovesKeepRowsAndPersistentIndexesTogether)
{
    const struct
    {
        int from;
        // Counted in the rows as they stand before the move, with 4 meaning the end. Moving row 0
        // before 2 therefore puts "a" at row 1. A row placed before itself or before its successor
        // would not move, and row 4 or position 5 does not exist; all of these return false.
        int before;
        bool moved;
        QStringList order;
    } cases[] = {
        {0, 4, true, {"b", "c", "d", "a"}},  {0, 2, true, {"b", "a", "c", "d"}},
        {3, 0, true, {"d", "a", "b", "c"}},  {2, 1, true, {"a", "c", "b", "d"}},
        {1, 1, false, {"a", "b", "c", "d"}}, {1, 2, false, {"a", "b", "c", "d"}},
        {4, 0, false, {"a", "b", "c", "d"}}, {0, 5, false, {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " before " + std::to_string(c.before));
        ListModel m(2);
        // Each row carries its name twice, as a cell and as a row value, so the loop after the
        // move can tell whether the two travelled together.
        for (const char* name : {"a", "b", "c", "d"})
            m.appendRows({{{QString::fromLatin1(name), QStringLiteral("x")},
                           {{Qt::UserRole + 1, QString::fromLatin1(name)}}}});
        // Watches the row being moved. Where from is 4 there is no such row, so row 0 is watched
        // instead.
        const QPersistentModelIndex watched(m.index(c.from < 4 ? c.from : 0, 1));
        const QString watchedCell = m.cell(watched.row(), 0);
        EXPECT_EQ(m.moveRows({}, c.from, 1, {}, c.before), c.moved);
        EXPECT_EQ(column0(m), c.order);
        for (int r = 0; r < m.rowCount(); ++r)
            EXPECT_EQ(m.rowValue(r, Qt::UserRole + 1).toString(), m.cell(r, 0));
        ASSERT_TRUE(watched.isValid());
        EXPECT_EQ(m.cell(watched.row(), 0), watchedCell);
        EXPECT_EQ(watched.column(), 1);
    }
}

TEST(ListModel, SortsStablyByTextOrByTheColumnsOrder)
{
    ListModel m(2);
    // The first character becomes column 0 and the rest column 1, so the digit tells equal letters
    // apart.
    for (const char* row : {"b1", "B2", "a3", "b4"})
        m.appendRow({QString::fromLatin1(row).left(1), QString::fromLatin1(row).mid(1)});
    const QPersistentModelIndex last(m.index(3, 0));
    // Ignoring case first, then with case: "B" before "b", never equal to it.
    m.sort(0);
    EXPECT_EQ(column0(m), (QStringList{"a", "B", "b", "b"}));
    EXPECT_EQ(m.cell(2, 1), QStringLiteral("1")) << "equal texts keep their order";
    EXPECT_EQ(last.row(), 3);
    m.sort(0, Qt::DescendingOrder);
    // Descending is not the ascending list reversed: "b1" still precedes "b4", which puts the
    // watched row at 1.
    EXPECT_EQ(column0(m), (QStringList{"b", "b", "B", "a"}));
    EXPECT_EQ(m.cell(0, 1), QStringLiteral("1"));
    EXPECT_EQ(last.row(), 1);

    // The function says which row comes first, and this one puts larger numbers first. An
    // ascending sort then gives 4, 3, 2, 1.
    m.setColumnOrder(1, [](const ListModel::Row& a, const ListModel::Row& b) {
        return a.cells.at(1).toInt() > b.cells.at(1).toInt();
    });
    m.sort(1);
    EXPECT_EQ(column0(m), (QStringList{"b", "a", "B", "b"}));
}

TEST(ListModel, OnlyEditableColumnsTakeTheUsersEdits)
{
    ListModel m(2);
    m.appendRows({{{QStringLiteral("a"), QStringLiteral("A")}, {}},
                  {{QStringLiteral("b"), QStringLiteral("B")}, {}}});
    m.setColumnEditable(1, true);
    EXPECT_FALSE(m.setData(m.index(0, 0), QStringLiteral("z")));
    EXPECT_TRUE(m.setData(m.index(0, 1), QStringLiteral("z")));
    EXPECT_EQ(m.cell(0, 0), QStringLiteral("a"));
    EXPECT_EQ(m.cell(0, 1), QStringLiteral("z"));
    // Once set, the handler decides what is stored. Before that, the typed text went in unchanged.
    m.setEditHandler([](ListModel& model, int row, int column, const QString& typed) {
        model.setCell(row, column, typed.trimmed());
    });
    EXPECT_TRUE(m.setData(m.index(1, 1), QStringLiteral("  y ")));
    EXPECT_EQ(m.cell(1, 1), QStringLiteral("y"));
    EXPECT_FALSE(m.flags(m.index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.flags(m.index(1, 1)) & Qt::ItemIsEditable);
}

TEST(ListModel, AMaskedColumnShowsBulletsAndKeepsItsText)
{
    ListModel m(2);
    m.appendRows({{{QStringLiteral("a"), QStringLiteral("s3cr\u00e9t")}, {}},
                  {{QStringLiteral("b"), QString()}, {}}});
    m.setColumnEditable(1, true);
    m.setColumnMasked(1, true);
    EXPECT_TRUE(m.isColumnMasked(1));
    EXPECT_FALSE(m.isColumnMasked(0));
    // One bullet for each of the six characters.
    EXPECT_EQ(m.index(0, 1).data().toString(), QString(6, QChar(0x2022)));
    EXPECT_EQ(m.index(0, 1).data(Qt::EditRole).toString(), QStringLiteral("s3cr\u00e9t"));
    EXPECT_EQ(m.cell(0, 1), QStringLiteral("s3cr\u00e9t"));
    EXPECT_EQ(m.index(1, 1).data().toString(), QString()) << "nothing typed, nothing shown";
    EXPECT_EQ(m.index(0, 0).data().toString(), QStringLiteral("a"));
    // Editing works while the column is masked and stores the real text, as unmasking it below
    // shows.
    ASSERT_TRUE(m.setData(m.index(1, 1), QStringLiteral("pw")));
    EXPECT_EQ(m.index(1, 1).data().toString(), QString(2, QChar(0x2022)));
    m.setColumnMasked(1, false);
    EXPECT_EQ(m.index(1, 1).data().toString(), QStringLiteral("pw"));
}

}  // namespace
}  // namespace qrvn
