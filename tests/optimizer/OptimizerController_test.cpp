/*
 * Takes the optimizer from its page of controls to a finished run: files are loaded into the list,
 * optimizerSnapshotOf reads the settings from the controls, and dostart either refuses with a
 * messageBox signal or starts a job. The job runs on after dostart returns, so the last test waits
 * for runEnded before it reads any result. Cells, status text and progress controls all live in
 * the one Page a test builds, and that is where the results are looked up.
 */
#include "optimizer/OptimizerController.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ListModel.h"
#include "optimizer/OptimizerFileSize.h"
#include "optimizer/OptimizerList.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"
#include "support/ToolPage.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

namespace cn = controlname;
using test::TempDir;

struct Page : test::ToolPage
{
    // The list layout is the optimizer's own, so the column constants used below fit the model.
    Page() : ToolPage(optimizerListLayout) {}
};

// Five paths go in and four rows come out: the dot file is left out, while the missing file still
// gets a row with size "0".
TEST(OptimizerList, ListsFilesInTheOrderGivenWithTheirSizes)
{
    TempDir dir;
    const QString b = test::makePdf(dir.file(QStringLiteral("b.pdf")), 2);
    const QString a = test::makePdf(dir.file(QStringLiteral("a.pdf")), 1);
    const QString locked = test::makeLockedPdf(a, dir.file(QStringLiteral("c.pdf")),
                                               QStringLiteral("user"), QStringLiteral("owner"));
    const QString gone = dir.file(QStringLiteral("gone.pdf"));
    Page page;
    // The first answer is wrong on purpose, so the list has to ask again, and the row must keep
    // the password that opened the file.
    page.prompt.setAnswers(locked, {QStringLiteral("wrong"), QStringLiteral("user")});
    EXPECT_EQ(page.list.loadfiles({b, a, locked, gone, dir.file(QStringLiteral(".hidden.pdf"))}),
              4);
    const ListModel& model = *page.list.list().model();
    const struct
    {
        const char* name;
        QString path;
        QString original;
        const char* password;
    } rows[] = {{"  b.pdf", b, getfilesize(b), ""},
                {"  a.pdf", a, getfilesize(a), ""},
                {"  c.pdf", locked, getfilesize(locked), "user"},
                {"  gone.pdf", gone, "0", ""}};
    ASSERT_EQ(model.rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model.cell(row, OptimizerListName), QString::fromLatin1(rows[row].name));
        EXPECT_EQ(model.cell(row, OptimizerListOriginalSize), rows[row].original);
        // A single space marks a row that has no result yet; a row whose job fails shows the same.
        EXPECT_EQ(model.cell(row, OptimizerListNewSize), QStringLiteral(" "));
        EXPECT_EQ(model.cell(row, OptimizerListPath), rows[row].path);
        // The password is kept under its own role on the row and not in a visible column. Rows
        // that needed none give an empty string.
        EXPECT_EQ(model.rowValue(row, ToolList::UnlockPasswordRole).toString(),
                  QString::fromLatin1(rows[row].password));
    }
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("New File Size (KB)"));
    EXPECT_EQ(page.controls->text(cn::statustext1).text(),
              QStringLiteral("4 PDFs added to the list\n"));
}

TEST(OptimizerController, TakesItsSnapshotFromThePage)
{
    // The quality is the selected row plus one, so no selection (-1) becomes 0 and row 8 becomes
    // 9. The version choice is the row itself, counted from 0: "As Is" is 0 and "PDF 1.5" is 2.
    const struct
    {
        int level;  // selected row of "compressionlevel1", -1 none
        const char* version;
        qint64 quality;
        qint64 choice;
    } cases[] = {{0, "As Is", 1, 0}, {8, "PDF/A 3u", 9, 14}, {-1, "PDF 1.5", 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Page page;
        page.controls->popup(cn::compressionlevel1).setSelectedIndex(c.level);
        ASSERT_TRUE(
            page.controls->popup(cn::pdfversionnumber1).selectText(QString::fromLatin1(c.version)));
        page.controls->text(cn::savein1).setText(QStringLiteral("  /tmp/out/  "));
        page.controls->checkBox(cn::retaindates).setChecked(c.level == 0);
        const OptimizerSnapshot snapshot = optimizerSnapshotOf(*page.controls);
        EXPECT_EQ(snapshot.mquality, c.quality);
        EXPECT_EQ(snapshot.mpdfversionnumber1, c.choice);
        // Blanks around the folder are cut off, and the slash at its end stays.
        EXPECT_EQ(snapshot.msavein, QStringLiteral("/tmp/out/"));
        EXPECT_EQ(snapshot.mretaindate, c.level == 0);
    }
}

TEST(OptimizerController, RefusesWhatItCannotStart)
{
    TempDir dir;
    const QString source = test::makePdf(dir.file(QStringLiteral("s.pdf")), 1);
    // Each message is written as text, a bar and the name of the control to focus. An empty list
    // names no control. A folder of blanks counts as no folder and sends the focus to the folder
    // button.
    const struct
    {
        bool rows;
        const char* savein;
        const char* message;
    } cases[] = {{false, "/tmp/", "There is Nothing to Process|"},
                 {true, "   ", "Please Select A Folder to Save the PDFs In|selectfolderbtm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Page page;
        if (c.rows)
            page.list.loadfiles({source});
        page.controls->text(cn::savein1).setText(QString::fromLatin1(c.savein));
        OptimizerController controller(*page.controls);
        QStringList messages;
        QObject::connect(
            &controller, &OptimizerController::messageBox,
            [&](const QString& text, const QString& focus) { messages << text + "|" + focus; });
        controller.dostart();
        // Refusing happens inside dostart, so the message and the idle state can be checked at
        // once without waiting.
        EXPECT_FALSE(controller.runActive());
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)});
    }
}

TEST(OptimizerController, WritesEachResultIntoItsOwnRowEvenAfterRemovals)
{
    TempDir dir;
    QStringList paths;
    for (int n = 1; n <= 4; ++n)
        paths << test::makePdf(dir.file(QStringLiteral("f%1.pdf").arg(n)), n);
    Page page;
    page.list.loadfiles(paths);
    // The test does not create this folder, so the run has to.
    page.controls->text(cn::savein1).setText(dir.file(QStringLiteral("out/")));
    page.controls->popup(cn::compressionlevel1).selectText(QStringLiteral("4"));
    OptimizerController controller(*page.controls);
    QStringList messages;
    QObject::connect(&controller, &OptimizerController::messageBox,
                     [&](const QString& text, const QString&) { messages << text; });
    QList<int> shown;
    QObject::connect(&controller, &OptimizerController::rowShown, [&](int row) { shown << row; });
    bool ended = false;
    QObject::connect(&controller, &OptimizerController::runEnded, [&] { ended = true; });
    controller.dostart();
    ASSERT_TRUE(controller.runActive());
    // A second start during a run must be turned away with one message and must not disturb the
    // first; the log further down still names each file once.
    controller.dostart();
    EXPECT_EQ(messages,
              QStringList{"The PDF Optimizer is still running. Please wait until it is done"});
    EXPECT_TRUE(page.controls->control(cn::ProgressWheel1).isVisible());
    // The user takes rows out and sorts the rest while the job runs.
    ListModel& model = *page.list.list().model();
    // Row 1 is f2.pdf, whose job was already handed over. Removing it and sorting the rest
    // downwards moves f1.pdf from row 0 to row 2, so a result written by its old row number would
    // land in the wrong place.
    page.list.removeRow(1);
    model.sort(OptimizerListName, Qt::DescendingOrder);
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));

    ASSERT_EQ(model.rowCount(), 3);
    const char* order[] = {"f4.pdf", "f3.pdf", "f1.pdf"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(order[row]);
        EXPECT_EQ(model.cell(row, OptimizerListName).trimmed(), QString::fromLatin1(order[row]));
        const QString out = dir.file(QStringLiteral("out/") + QString::fromLatin1(order[row]));
        EXPECT_EQ(model.cell(row, OptimizerListNewSize), getfilesize(out));
    }
    // The removed file is still optimized, since the job works on what it was given at the start.
    // It has no row left, so rowShown comes three times and not four.
    EXPECT_EQ(test::pdfPageCount(dir.file(QStringLiteral("out/f2.pdf"))), 2);
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(
        page.controls->text(cn::statustext1).text(),
        QStringLiteral("All Done\nCompressing f4.pdf\nCompressing f3.pdf\nCompressing f2.pdf\n"
                       "Compressing f1.pdf\n"));
    const RangeControl& bar = page.controls->range(cn::ProgressBar1);
    // The bar counts the four files of the job and not the three rows that are left.
    EXPECT_EQ(bar.maximum(), 4);
    EXPECT_EQ(bar.value(), 4);
    EXPECT_FALSE(page.controls->control(cn::ProgressWheel1).isVisible());
}

}  // namespace
}  // namespace qrvn
