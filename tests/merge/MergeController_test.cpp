/*
 * Drives the merge page without a window: files go into its list, settings into its controls, and
 * a MergeController works from those controls. The list tests check which files are taken and how
 * the row count shapes the offered group sizes. The controller tests call dostart, which either
 * reports one message and starts nothing, or begins a run that goes on after the call returns and
 * signals runEnded. The outcome is then read back from the status text, file name and progress
 * controls, and from the merged PDF.
 */
#include "merge/MergeController.h"

#include "inputlist/ScriptedPasswordPrompt.h"
#include "inputlist/ToolList.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ListModel.h"
#include "merge/MergeList.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"
#include "support/ToolPage.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

namespace cn = controlname;
using test::TempDir;

// The shared test page set up with the merge layout. Tests make a new one per case, so no rows or
// selections carry over.
struct Page : test::ToolPage
{
    Page() : ToolPage(mergeListLayout) {}
};

// Each row of `mergemethod` is its method in any case; another text merges consecutive files.
TEST(MergeSnapshot, MergeMethods)
{
    const std::unique_ptr<ControlModel> controls(ControlModel::createMainWindow());
    const QStringList rows = controls->popup(cn::mergemethod).items();
    const MergeMethod methods[] = {MergeMethod::All, MergeMethod::Consecutive};
    // Stops the test before the loop could read past methods; a row added to the popup needs its
    // entry there, in the same order.
    ASSERT_EQ(rows.size(), qsizetype(std::size(methods)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows.at(i).toStdString());
        EXPECT_EQ(mergeMethodOf(rows.at(i)), methods[i]);
        EXPECT_EQ(mergeMethodOf(rows.at(i).toUpper()), methods[i]);
    }
    EXPECT_EQ(mergeMethodOf(QString()), MergeMethod::Consecutive);
    // The start of a method's name is not enough for a match; it falls back like any unknown text.
    EXPECT_EQ(mergeMethodOf(QStringLiteral("Merge")), MergeMethod::Consecutive);
}

// The popup offers 2 up to the row count, but never less than 2. A choice still on offer is kept,
// as 4 is when 5 rows become 8; one too large drops to the new maximum, as 10 does to 3 with three
// rows. No choice stays no choice.
TEST(MergeList, GroupSizesFollowTheRowCount)
{
    TempDir dir;
    const QString source = test::makePdf(dir.file(QStringLiteral("s.pdf")), 1);
    const struct
    {
        int before;          // rows already listed
        const char* chosen;  // "" for none
        int added;
        const char* last;
        const char* after;  // "" for none
    } cases[] = {
        {5, "4", 3, "8", "4"},
        {0, "10", 3, "3", "3"},
        {0, "2", 1, "2", "2"},
        {3, "", 2, "5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        Page page;
        QStringList first;
        // The same file may be listed repeatedly, so one PDF is enough to reach any row count.
        for (int n = 0; n < c.before; ++n)
            first << source;
        if (!first.isEmpty())
            page.list.loadfiles(first);
        PopupControl& popup = page.controls->popup(cn::mergeinterval);
        // Chosen after the first load, because adding rows changes the items. With no rows yet the
        // popup must already offer sizes up to 10, or the second case stops here.
        if (*c.chosen)
            ASSERT_TRUE(popup.selectText(QString::fromLatin1(c.chosen)));
        else
            popup.setSelectedIndex(-1);
        QStringList more;
        for (int n = 0; n < c.added; ++n)
            more << source;
        page.list.dropFiles(more);
        EXPECT_EQ(popup.items().first(), QStringLiteral("2"));
        EXPECT_EQ(popup.items().last(), QString::fromLatin1(c.last));
        EXPECT_EQ(popup.selectedText(), QString::fromLatin1(c.after));
    }
}

// Offers a locked PDF by file, by drop and by folder; each way must pass over it without asking
// and still take the plain one where it is given.
TEST(MergeList, TakesNoLockedPdfAndNeverAsksForAPassword)
{
    TempDir dir;
    const QString plain = test::makePdf(dir.file(QStringLiteral("plain.pdf")), 2);
    const QString locked = test::makeLockedPdf(plain, dir.file(QStringLiteral("locked.pdf")),
                                               QStringLiteral("user"), QStringLiteral("owner"));
    Page page;
    // The right password stands ready, so a list that did ask could open the file and the counts
    // below would show it.
    page.prompt.setAnswers(locked, {QStringLiteral("user")});
    EXPECT_EQ(page.list.loadfiles({locked, plain}), 1);
    EXPECT_EQ(page.list.dropFiles({locked}), 0);
    // The folder holds both PDFs. The plain one is added a second time, which makes two rows in
    // all.
    EXPECT_EQ(page.list.loadfolders(dir.path()), 1);
    EXPECT_TRUE(page.prompt.requests().isEmpty());
    const ListModel& model = *page.list.list().model();
    ASSERT_EQ(model.rowCount(), 2);
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(model.cell(row, 0), QStringLiteral("plain.pdf"));
        EXPECT_EQ(model.rowValue(row, ToolList::UnlockPasswordRole).toString(), QString());
    }
    // One line for each of the three calls, also for the one that added nothing.
    EXPECT_EQ(page.controls->text(cn::mergestatus).text(),
              QStringLiteral("1 PDF added to the list\n0 PDFs added to the list\n"
                             "1 PDF added to the list\n"));
}

constexpr const char* kFolderInName =
    "Please Enter the Merge All Filename without a Folder (no \"/\" or \"..\")";

// Each case spoils one setting and leaves the others usable, then expects exactly one message,
// paired with the name of the control to focus, or an empty name where there is none.
TEST(MergeController, RefusesWhatItCannotMerge)
{
    TempDir dir;
    const QString source = test::makePdf(dir.file(QStringLiteral("s.pdf")), 1);
    const struct
    {
        // Blanks alone count as no folder. No case gets as far as a run, so nothing is written to
        // /tmp/.
        const char* savein;
        bool rows;
        const char* method;
        const char* name;
        int interval;  // selected index, -1 none
        const char* message;
        const char* focus;
    } cases[] = {
        {"  ", true, "Merge All", "x", 0, "Please Select the Save In Folder",
         "mergeselectfolderbtn"},
        {"/tmp/", false, "Merge All", "x", 0, "There is Nothing to Process", ""},
        {"/tmp/", true, "Merge All", "   ", 0, "Please Enter the Merge All Filename",
         "mergefilename"},
        {"/tmp/", true, "Merge Consecutive Files", "", -1,
         "Please Choose a Group Size of 2 or More", "mergeinterval"},
        // The merged file goes into the save-in folder and nowhere else.
        {"/tmp/", true, "Merge All", "../escape.pdf", 0, kFolderInName, "mergefilename"},
        {"/tmp/", true, "Merge All", "/etc/x.pdf", 0, kFolderInName, "mergefilename"},
        {"/tmp/", true, "Merge All", "sub/x.pdf", 0, kFolderInName, "mergefilename"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Page page;
        page.controls->text(cn::mergesavein).setText(QString::fromLatin1(c.savein));
        if (c.rows)
            page.list.loadfiles({source});
        page.controls->popup(cn::mergemethod).selectText(QString::fromLatin1(c.method));
        page.controls->text(cn::mergefilename).setText(QString::fromLatin1(c.name));
        // Set after the rows are loaded, since loading refills this popup. With one row index 0 is
        // "2", and -1 leaves no group size.
        page.controls->popup(cn::mergeinterval).setSelectedIndex(c.interval);
        MergeController controller(*page.controls);
        QStringList messages;
        QObject::connect(
            &controller, &MergeController::messageBox,
            [&](const QString& text, const QString& focus) { messages << text + "|" + focus; });
        controller.dostart();
        EXPECT_FALSE(controller.runActive());
        // dostart must report before it returns, as no events are processed between the call and
        // this check.
        EXPECT_EQ(messages,
                  QStringList{QString::fromLatin1(c.message) + "|" + QString::fromLatin1(c.focus)});
    }
}

// Merges three PDFs of two pages each and calls dostart again while the first run is active. The
// second call must give only a message, and the first run must end with its normal result.
TEST(MergeController, RunsOnItsOwnHostAndRefusesASecondStart)
{
    TempDir dir;
    QStringList paths;
    for (int n = 1; n <= 3; ++n)
        paths << test::makePdf(dir.file(QStringLiteral("f%1.pdf").arg(n)), 2);
    Page page;
    // Old status text must go when a run starts: neither this nor what loading the files adds is
    // in the final log.
    page.controls->text(cn::mergestatus).setText(QStringLiteral("before"));
    page.controls->text(cn::mergesavein).setText(dir.path() + QStringLiteral("/out/"));
    QDir().mkpath(dir.file(QStringLiteral("out")));
    page.list.loadfiles(paths);
    // The run replaces the extension, and the field itself then shows joined.pdf.
    page.controls->text(cn::mergefilename).setText(QStringLiteral("joined.doc"));
    MergeController controller(*page.controls);
    QStringList messages;
    QObject::connect(&controller, &MergeController::messageBox,
                     [&](const QString& text, const QString&) { messages << text; });
    bool ended = false;
    // Connected before the start, so the end of the run cannot be missed.
    QObject::connect(&controller, &MergeController::runEnded, [&] { ended = true; });
    controller.dostart();
    ASSERT_TRUE(controller.runActive());
    // Called with no wait in between, while the first run is still active.
    controller.dostart();
    EXPECT_EQ(messages,
              QStringList{"The PDF Merger is still running. Please wait until it is done"});
    // The checks below read the finished run's results, so the test stops here if the run does not
    // end in time.
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_EQ(page.controls->text(cn::mergefilename).text(), QStringLiteral("joined.pdf"));
    EXPECT_EQ(test::pdfPageCount(dir.file(QStringLiteral("out/joined.pdf"))), 6);
    EXPECT_EQ(page.controls->text(cn::mergestatus).text(),
              QStringLiteral("All Done.  \nSaving  joined.pdf\nMerging f3.pdf \nMerging f2.pdf \n"
                             "Merging f1.pdf \n"));
    // One step per listed file, not per page: 3 rows, though the merged PDF has 6 pages.
    EXPECT_EQ(page.controls->range(cn::ProgressBar1).value(), 3);
}

}  // namespace
}  // namespace qrvn
