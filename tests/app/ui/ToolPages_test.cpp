// The tool pages plugged into the real window (offscreen): the automator's button and its
// caption, Start refused a second time while a page's job runs, the lists' drops, menus and
// folder fields, the rename page's routines and the audit's report.
#include "app/ui/ToolPages.h"

#include "app/ui/AppShell.h"
#include "app/ui/BatesColourPicker.h"
#include "app/ui/MainToolbar.h"
#include "automator/AutomatorController.h"
#include "bates/BatesSnapshot.h"
#include "inputlist/FileImport.h"
#include "inputlist/ToolList.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ListModel.h"
#include "mainwindow/ui/ColorSwatch.h"
#include "mainwindow/ui/MainWindow.h"
#include "mainwindow/ui/ScriptedDialogs.h"
#include "mainwindow/ui/SelectionStyleDelegate.h"
#include "platform/system/VersionFetcher.h"
#include "rename/RenameController.h"
#include "support/FileChecks.h"
#include "support/NoFetcher.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;

// Runs the tool pages inside a real offscreen window, from the dropped files through a started job
// to the files it writes. Tables name the page, list, log and fields, so one test body can serve
// several pages. The fixture records exit codes and opened files instead of acting on them. Dialog
// answers have to be queued before the call that asks for them. Additions to a list and jobs may
// finish in a later event turn, so the tests wait on a row count, adding() or anyRunning() before
// they check the result.
struct JobCase
{
    const char* name;
    int page;
    QString list;
    QString log;
    QStringList files;
    // Control names with the text each one gets, entered once the files are in the list.
    QMap<QString, QString> fields;
    // The line that ends the job's log; counting it shows how often the job ran to its end.
    QString ending;
};

// A job of each page with a list, on fixtures made in `dir`, its outputs in "out".
std::vector<JobCase> jobCases(const test::TempDir& dir)
{
    // The jobs share this folder, so their results must not collide. The optimizer and the Bates
    // job both keep the names a.pdf and b.pdf, which is why the optimizer writes to "opt" below
    // it.
    const QString out = dir.file(u"out"_s);
    QDir().mkpath(out);
    const QString a = test::makePdf(dir.file(u"a.pdf"_s), 2);
    const QString b = test::makePdf(dir.file(u"b.pdf"_s), 1);
    // The rename job gets a file of its own, because it changes the name of its source and would
    // take a.pdf or b.pdf away from the other jobs.
    const QString renamed = test::writeFile(dir.file(u"old.txt"_s), "x");
    // ClosingPages picks a job by its position here, from 0 for the merge to 3 for the renaming. A
    // case added to this list needs a wider range there.
    return {
        {"merge",
         6,
         u"mergelist"_s,
         u"mergestatus"_s,
         {a, b},
         {{u"mergesavein"_s, out + u'/'}, {u"mergefilename"_s, u"all"_s}},
         u"All Done."_s},
        {"optimize",
         2,
         u"Listbox2"_s,
         u"statustext1"_s,
         {a, b},
         {{u"savein1"_s, out + u"/opt/"_s}},
         u"All Done"_s},
        {"bates",
         4,
         u"bateslist"_s,
         u"batesstatus"_s,
         {a, b},
         {{u"batessavein"_s, out + u'/'}},
         u"All Done"_s},
        {"rename",
         3,
         u"Listbox3"_s,
         u"statustext2"_s,
         {renamed},
         {{u"filenameformat"_s, u"new_{Filename}"_s}},
         u"All Files have been renamed"_s},
    };
}

// The test framework builds a new fixture for each test and each parameter, so lists, fields and
// the recorded openings start empty every time.
class Pages : public ::testing::Test
{
protected:
    // The pages are given both window and shell, so they are built last. The member declarations
    // below set this order, not the list here.
    Pages()
        : m_controls(ControlModel::createMainWindow()),
          m_window(std::make_unique<MainWindow>(*m_controls, m_dialogs)),
          m_shell(std::make_unique<AppShell>(*m_window, m_dialogs, m_fetcher)),
          m_pages(std::make_unique<ToolPages>(*m_window, *m_shell, m_dialogs))
    {
        m_window->setExitHandler([this](int code) { m_exits << code; });
        // The path is noted before the answer is given, so an opening that fails through
        // m_viewerFound still shows up in m_opened.
        m_shell->setUrlOpener([this](const QUrl& url) {
            m_opened << url.toLocalFile();
            return m_viewerFound;
        });
        // Called with the pages and both handlers in place; the events posted by it are run before
        // a test begins.
        m_shell->opening(false);
        QApplication::processEvents();
    }

    QString text(const QString& name) const { return m_controls->text(name).text(); }
    int rows(const QString& list) const { return m_controls->list(list).rowCount(); }
    // value() gives an empty string for a position outside the list, so this also works before the
    // first dialog, where last() would not.
    QString lastShown() const { return m_dialogs.shown().value(m_dialogs.shown().size() - 1); }
    static QString documents()
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    // Every job page's list filled and its fields set, ready for Start.
    void prepare(const JobCase& c)
    {
        // An ASSERT in a helper leaves the helper alone and the test goes on, so the callers
        // assert for themselves that the job has started.
        m_window->selectPage(c.page);
        ASSERT_TRUE(m_window->dropFiles(c.list, c.files, nullptr));
        // The rows may come in a later event turn; a Start sent at once could meet an empty list.
        ASSERT_TRUE(test::waitUntil([&] { return rows(c.list) == c.files.size(); }));
        for (auto it = c.fields.begin(); it != c.fields.end(); ++it)
            m_controls->text(it.key()).setText(it.value());
    }

    // Queues the item as the menu's answer and then sends the signal of a right click on the first
    // row. The handler runs inside the emit, so its effect can be checked as soon as this returns.
    void menu(const QString& list, const QString& item)
    {
        auto* view = qobject_cast<QAbstractItemView*>(m_window->widget(list));
        ASSERT_NE(view, nullptr);
        m_dialogs.queue({item});
        Q_EMIT view->customContextMenuRequested(
            view->visualRect(view->model()->index(0, 0)).center());
    }

    // Members go from the bottom up: pages, shell and window are destroyed while the fetcher,
    // dialogs and controls they were given still exist.
    std::unique_ptr<ControlModel> m_controls;
    ScriptedDialogs m_dialogs;
    test::NoFetcher m_fetcher;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<AppShell> m_shell;
    std::unique_ptr<ToolPages> m_pages;
    QStringList m_opened;
    // Whether the desktop has a program for the files opened.
    bool m_viewerFound = true;
    // One entry per call of the exit handler, so the length shows whether the program would have
    // ended more than once.
    QList<int> m_exits;
};

// Presses the button three times: refused for want of a folder, then starting the engine, then
// stopping it. The caption has to change within the click itself.
TEST_F(Pages, TheAutomatorButtonsCaptionFollowsTheEngine)
{
    test::TempDir dir;
    auto* button = qobject_cast<QPushButton*>(m_window->widget(u"autoStartbtn"_s));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), u"Start Process"_s);

    button->click();
    EXPECT_EQ(lastShown(), u"message: The Hot Folder is not set"_s);
    EXPECT_EQ(button->text(), u"Start Process"_s) << "a refused press changes nothing";

    m_controls->text(u"AutoHotFolder"_s).setText(dir.path() + u'/');
    button->click();
    EXPECT_EQ(button->text(), u"Stop Process"_s);
    // The engine reports from a later event turn. Waiting for its line makes sure that the next
    // press stops an engine that is really under way.
    ASSERT_TRUE(
        test::waitUntil([&] { return text(u"autostatus"_s).contains(u"Starting Engine"); }));
    button->click();
    EXPECT_EQ(button->text(), u"Start Process"_s);
    // The caption changes at once but the worker may still be finishing. Waiting for it settles
    // anyRunning() and keeps the hot folder in place until the worker is done with it.
    m_pages->automator().waitForWorker();
    EXPECT_FALSE(m_pages->anyRunning());
}

// Two presses of Start with no event in between: the first run is still under way at the
// second, which must leave it alone and start nothing.
TEST_F(Pages, ASecondStartWhileThePagesJobRunsIsRefused)
{
    test::TempDir dir;
    const QString out = dir.file(u"out"_s);
    for (const JobCase& c : jobCases(dir)) {
        SCOPED_TRACE(c.name);
        prepare(c);
        // Taken before the run and compared after it, so a message from the second press or from
        // the job's end would be noticed.
        const qsizetype shown = m_dialogs.shown().size();
        ASSERT_TRUE(m_shell->trigger(u"start"_s, nullptr));
        ASSERT_TRUE(m_pages->anyRunning());
        // Page 3 is the renaming, so the tab bar is expected to be disabled there and enabled for
        // the other three jobs.
        EXPECT_EQ(m_window->widget(u"tabbar"_s)->isEnabled(), c.page != 3)
            << "the renaming holds the page tabs";
        // The toolbar holds Start back while the renaming runs; the others refuse the press.
        m_shell->trigger(u"start"_s, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return !m_pages->anyRunning(); }, 60000));
        EXPECT_EQ(m_dialogs.shown().size(), shown) << lastShown().toStdString();
        // A second run would have written the ending again and made the count 2.
        EXPECT_EQ(text(c.log).count(c.ending), 1) << text(c.log).toStdString();
        // Start and the tabs have to be back after the job, whichever page held them.
        EXPECT_TRUE(m_shell->toolbar().item(u"start"_s)->isEnabled());
        EXPECT_TRUE(m_window->widget(u"tabbar"_s)->isEnabled());
    }
    // The optimizer's copies lie in "opt". The folder above holds a.pdf and b.pdf from the Bates
    // job and all.pdf from the merge, whose name was entered as "all" without an ending.
    EXPECT_EQ(QDir(out + u"/opt"_s).entryList(QDir::Files), (QStringList{u"a.pdf"_s, u"b.pdf"_s}));
    EXPECT_EQ(QDir(out).entryList(QDir::Files),
              (QStringList{u"a.pdf"_s, u"all.pdf"_s, u"b.pdf"_s}));
    EXPECT_TRUE(QFileInfo::exists(dir.file(u"new_old.txt"_s)));
}

// "Yes" to the exit question while a page's job runs: the job is asked to stop and the
// program ends once it has ended, never before.
class ClosingPages : public Pages, public ::testing::WithParamInterface<int>
{
};

// Follows one exit through its two halves: close() asks the question and returns with the job
// still running, and the exit code arrives later, from the event loop.
TEST_P(ClosingPages, QuittingStopsTheRunningJobAndEndsOnceItHasEnded)
{
    test::TempDir dir;
    // The files of all four jobs are made, but only the chosen one is started. at() throws for a
    // position outside the list instead of reading past it.
    const JobCase c = jobCases(dir).at(std::size_t(GetParam()));
    SCOPED_TRACE(c.name);
    prepare(c);
    ASSERT_TRUE(m_shell->trigger(u"start"_s, nullptr));
    ASSERT_TRUE(m_pages->anyRunning());
    // The question is asked inside close(), so the answer has to be waiting by then.
    m_dialogs.queue({u"Yes"_s});
    m_window->close();
    EXPECT_EQ(lastShown(), u"question: Did You Want to Exit ?"_s);
    EXPECT_TRUE(m_exits.isEmpty()) << "the job is still under way";
    ASSERT_TRUE(test::waitUntil([&] { return !m_exits.isEmpty(); }, 60000));
    EXPECT_FALSE(m_pages->anyRunning());
    // One more round of events gives a second exit the chance to show itself before the list is
    // compared.
    QApplication::processEvents();
    EXPECT_EQ(m_exits, QList<int>{0}) << "ends once";
}

// Range() leaves out its upper end, so this gives 0, 1, 2 and 3, the positions in jobCases().
INSTANTIATE_TEST_SUITE_P(EveryJobPage, ClosingPages, ::testing::Range(0, 4));

// The toolbar and the page's controller make one set of checks: a refused Start says why
// once, whichever of them refuses, and moves the focus.
TEST_F(Pages, ARefusedStartSaysWhyOnceOnEveryToolPage)
{
    test::TempDir dir;
    // Each list gets a real PDF, so an empty list cannot be the reason for the refusal.
    const QString pdf = test::makePdf(dir.file(u"a.pdf"_s), 1);
    const struct
    {
        const char* name;
        int page;
        QString list;
        // The two folder cases enter a single blank, which shows that a field of spaces counts as
        // not filled in.
        QHash<QString, QString> fields;
        QString message;
        // The control that must get the focus. Empty for the rename pattern, where the focus is
        // not checked.
        QString focus;
    } cases[] = {
        {"optimizer folder",
         2,
         u"Listbox2"_s,
         {{u"savein1"_s, u" "_s}},
         u"Please Select A Folder to Save the PDFs In"_s,
         u"selectfolderbtm"_s},
        {"Bates folder",
         4,
         u"bateslist"_s,
         {{u"batessavein"_s, u" "_s}},
         u"Please Select the Save In Folder"_s,
         u"Button2"_s},
        {"merge name with a folder",
         6,
         u"mergelist"_s,
         {{u"mergesavein"_s, dir.path()}, {u"mergefilename"_s, u"../all.pdf"_s}},
         u"Please Enter the Merge All Filename without a Folder (no \"/\" or \"..\")"_s,
         u"mergefilename"_s},
        {"rename pattern",
         3,
         u"Listbox3"_s,
         {{u"filenameformat"_s, u"{Prefix}"_s}},
         u"The Filenames would need to be unique or else they will be overwritten by the last "
         u"file"_s,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_window->selectPage(c.page);
        // The merge method is set to the first entry, so that the check of the file name does not
        // depend on the popup's starting value.
        if (c.page == 6)
            m_controls->popup(u"mergemethod"_s).setSelectedIndex(0);
        ASSERT_TRUE(m_window->dropFiles(c.list, {pdf}, nullptr));
        ASSERT_TRUE(test::waitUntil([&] { return rows(c.list) == 1; }));
        for (auto it = c.fields.begin(); it != c.fields.end(); ++it)
            m_controls->text(it.key()).setText(it.value());
        // The focus is cleared first, or one left by the case before could pass for the result.
        m_controls->setFocus(QString());
        const qsizetype before = m_dialogs.shown().size();
        // A refused job still counts as a handled routine, so true here says nothing about a job
        // having started; the last check of the loop does.
        ASSERT_TRUE(m_shell->trigger(u"start"_s, nullptr));
        ASSERT_EQ(m_dialogs.shown().size(), before + 1)
            << qPrintable(m_dialogs.shown().join(u'\n'));
        EXPECT_EQ(lastShown(), u"message: "_s + c.message);
        if (!c.focus.isEmpty()) {
            EXPECT_EQ(m_controls->focused(), c.focus);
        }
        EXPECT_FALSE(m_pages->anyRunning());
    }
}

// Unlike with the page jobs above, the exit code is there as soon as close() returns, with the
// engine already stopped, so no wait is needed.
TEST_F(Pages, QuittingStopsTheAutomatorsEngineFirst)
{
    test::TempDir dir;
    m_controls->text(u"AutoHotFolder"_s).setText(dir.path() + u'/');
    m_pages->automator().autoStartbtn_Pressed();
    ASSERT_TRUE(m_pages->anyRunning());
    m_dialogs.queue({u"Yes"_s});
    m_window->close();
    EXPECT_EQ(m_exits, QList<int>{0});
    EXPECT_FALSE(m_pages->automator().autostart());
    EXPECT_FALSE(m_pages->anyRunning());
}

// The selected row of a list is drawn bold, italic and larger, the others plain; the
// merger's list keeps the layout's font.
TEST_F(Pages, SelectedRowsStandOutInTheirLists)
{
    const struct
    {
        QString list;
        int selectedPixels;  // 0: no selection style
    } cases[] = {{u"Listbox1"_s, 15},
                 {u"Listbox2"_s, 15},
                 {u"bateslist"_s, 14},
                 {u"Listbox3"_s, 15},
                 {u"mergelist"_s, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        auto* view = qobject_cast<QAbstractItemView*>(m_window->widget(c.list));
        ASSERT_NE(view, nullptr);
        // The cast gives null when the list has another delegate, which is how the merger's list
        // shows that it has no selection style.
        const auto* style = dynamic_cast<SelectionStyleDelegate*>(view->itemDelegate());
        if (c.selectedPixels == 0) {
            EXPECT_EQ(style, nullptr);
            // Without a style there is no font to ask for, so the checks below are left out.
            continue;
        }
        ASSERT_NE(style, nullptr);
        // The delegate is asked for the font of each state directly, so nothing needs to be
        // selected or painted.
        const QFont selected = style->fontFor(view->font(), true);
        const QFont plain = style->fontFor(view->font(), false);
        EXPECT_TRUE(selected.bold() && selected.italic());
        EXPECT_EQ(selected.pixelSize(), c.selectedPixels);
        EXPECT_FALSE(plain.bold() || plain.italic());
        // Plain rows have 12 pixels in each of the styled lists, while the size of the selected
        // row depends on the list.
        EXPECT_EQ(plain.pixelSize(), 12);
        // The family stays the view's own, so a selected row differs in weight, slant and size
        // alone.
        EXPECT_EQ(selected.family(), view->font().family());
    }
}

TEST_F(Pages, DropsWaitForTheEventLoopAndTheMenusActOnTheRow)
{
    test::TempDir dir;
    const QString a = test::makePdf(dir.file(u"a.pdf"_s), 1);
    const QString picture = test::makeTiff(dir.file(u"p.tif"_s));
    m_window->selectPage(4);
    // Two drops come before any event has run. The first holds only a picture, the second a PDF
    // and a picture, and the log ends up with the single line for the one PDF.
    ASSERT_TRUE(m_window->dropFiles(u"bateslist"_s, {picture}, nullptr));
    ASSERT_TRUE(m_window->dropFiles(u"bateslist"_s, {a, picture}, nullptr));
    EXPECT_EQ(rows(u"bateslist"_s), 0) << "added once the drop event has returned";
    ASSERT_TRUE(test::waitUntil([&] { return !m_pages->adding(); }));
    EXPECT_EQ(rows(u"bateslist"_s), 1) << "the second drop replaced the first";
    EXPECT_EQ(text(u"batesstatus"_s), u"1 PDFs added to the list\n"_s);
    EXPECT_EQ(text(u"totalCount"_s), u"Total PDFs on List : 1"_s);

    menu(u"bateslist"_s, u"Quick Preview"_s);
    EXPECT_EQ(lastShown(), u"menu: Quick Preview|Remove"_s);
    EXPECT_EQ(m_opened, QStringList{a});
    // The answer is written in small letters while the menu says "Remove", and it is matched all
    // the same.
    menu(u"bateslist"_s, u"remove"_s);
    EXPECT_EQ(rows(u"bateslist"_s), 0);
    EXPECT_EQ(text(u"totalCount"_s), u"Total PDFs on List : 0"_s);

    // The rename list takes any file at once, the busy wheel in its place meanwhile; its
    // menu removes and previews.
    m_window->selectPage(3);
    QStringList shownHidden;
    // This is the context object of the connections below, which are cut when it is destroyed.
    // Locals go in reverse order, so the list the lambda writes to still exists then.
    const QObject recording;  // goes before shownHidden
    // The name is copied into each lambda, because the loop variable is gone by the time the
    // signals come.
    for (const QString& name : {u"ProgressWheel1"_s, u"Listbox3"_s})
        QObject::connect(&m_controls->control(name), &Control::visibleChanged, &recording,
                         [&shownHidden, name](bool visible) {
                             shownHidden << name + (visible ? u" shown"_s : u" hidden"_s);
                         });
    ASSERT_TRUE(m_window->dropFiles(u"Listbox3"_s, {picture}, nullptr));
    // Checked without waiting: unlike the Bates list, this one has its row when dropFiles()
    // returns.
    EXPECT_EQ(rows(u"Listbox3"_s), 1);
    // The order is part of the rule: the wheel appears before the list is hidden and the list is
    // back before the wheel goes, so the place is at no time empty.
    EXPECT_EQ(shownHidden, (QStringList{u"ProgressWheel1 shown"_s, u"Listbox3 hidden"_s,
                                        u"Listbox3 shown"_s, u"ProgressWheel1 hidden"_s}));
    menu(u"Listbox3"_s, u"Preview"_s);
    EXPECT_EQ(lastShown(), u"menu: Edit New Filename|Remove|-|Preview"_s);
    EXPECT_EQ(m_opened.last(), picture);
    menu(u"Listbox3"_s, u"Remove"_s);
    EXPECT_EQ(rows(u"Listbox3"_s), 0);
    // The counter belongs to the page in front: here it counts files, on the Bates page above it
    // counted PDFs.
    EXPECT_EQ(text(u"totalCount"_s), u"Number Of Files : 0"_s);

    // Its loaders show the wheel beside the list; a cancelled "Load Files" shows nothing.
    const struct
    {
        const char* name;
        // With no answers the dialog is cancelled, as the script has nothing to give.
        QStringList answers;
        QString routine;
        // The two loaders differ when cancelled: the one for files shows no wheel at all, the one
        // for folders shows and hides it regardless.
        QStringList shown;
    } loaders[] = {
        {"files",
         {picture},
         u"loadfiles"_s,
         {u"ProgressWheel1 shown"_s, u"ProgressWheel1 hidden"_s}},
        {"no files", {}, u"loadfiles"_s, {}},
        {"no folder",
         {},
         u"loadfolders"_s,
         {u"ProgressWheel1 shown"_s, u"ProgressWheel1 hidden"_s}},
    };
    for (const auto& l : loaders) {
        SCOPED_TRACE(l.name);
        // Cleared for each loader, or the entries of the drop and of the loader before would be
        // compared too.
        shownHidden.clear();
        m_dialogs.queue(l.answers);
        ASSERT_TRUE(m_shell->trigger(l.routine, nullptr));
        EXPECT_EQ(shownHidden, l.shown);
    }
}

// Drops the same locked file on three lists. Two of them ask for the password and keep it with the
// row; the merger adds nothing and asks nothing.
TEST_F(Pages, ALockedPdfIsAskedForWhereItsListTakesLockedFiles)
{
    test::TempDir dir;
    const QString locked = test::makeLockedPdf(test::makePdf(dir.file(u"a.pdf"_s), 1),
                                               dir.file(u"locked.pdf"_s), u"secret"_s, u"owner"_s);
    const struct
    {
        int page;
        QString list;
        QString log;
        bool asks;  // else no row and no prompt: its pages never leave decrypted
    } cases[] = {
        {4, u"bateslist"_s, u"batesstatus"_s, true},
        {2, u"Listbox2"_s, u"statustext1"_s, true},
        {6, u"mergelist"_s, u"mergestatus"_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        const qsizetype shownBefore = m_dialogs.shown().size();
        m_window->selectPage(c.page);
        // The merger leaves this answer in the queue, since it opens no prompt. That case has to
        // stay last, or the next dialog would be given the password.
        m_dialogs.queue({u"secret"_s});
        ASSERT_TRUE(m_window->dropFiles(c.list, {locked}, nullptr));
        ASSERT_TRUE(test::waitUntil([&] { return !m_pages->adding(); }));
        EXPECT_EQ(m_dialogs.shown().size() > shownBefore, c.asks);
        if (c.asks) {
            EXPECT_TRUE(lastShown().startsWith(u"password: locked.pdf is encrypted."_s));
        }
        // An ASSERT, because row 0 is read below and has to exist where the list asks.
        ASSERT_EQ(rows(c.list), c.asks ? 1 : 0);
        EXPECT_EQ(text(c.log),
                  c.asks ? u"1 PDFs added to the list\n"_s : u"0 PDFs added to the list\n"_s);
        if (c.asks) {
            // The password is held in a data role of the row, apart from the text in its cells.
            EXPECT_EQ(m_controls->list(c.list).model()->rowValue(0, ToolList::UnlockPasswordRole),
                      u"secret"_s);
        }
    }
}

// The optimizer's menu previews the row's source, and its compressed copy only once the
// save-in folder holds a file of the source's name; a double-click previews the source.
TEST_F(Pages, TheOptimizerListPreviewsTheSourceAndItsCompressedCopy)
{
    test::TempDir dir;
    const QString a = test::makePdf(dir.file(u"a.pdf"_s), 2);
    // Not created here, so no compressed copy can be there before the job has run.
    const QString out = dir.file(u"out/"_s);
    m_window->selectPage(2);
    ASSERT_TRUE(m_window->dropFiles(u"Listbox2"_s, {a}, nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return rows(u"Listbox2"_s) == 1; }));
    m_controls->text(u"savein1"_s).setText(out);

    // The answer names an item that is greyed out, so nothing may be opened although the script
    // has picked it.
    menu(u"Listbox2"_s, u"Preview Compressed PDF"_s);
    EXPECT_EQ(lastShown(),
              u"menu: Delete from List|-|Preview Original PDF|Preview Compressed PDF (disabled)"_s);
    EXPECT_TRUE(m_opened.isEmpty()) << "nothing compressed yet";
    // The source can be previewed before any job has run; small letters are accepted here too.
    menu(u"Listbox2"_s, u"preview original pdf"_s);
    EXPECT_EQ(m_opened, QStringList{a});

    ASSERT_TRUE(m_shell->trigger(u"start"_s, nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return !m_pages->anyRunning(); }, 60000));
    // The third column is blank until the job has handled the row, hence the trimming before the
    // check.
    EXPECT_FALSE(m_controls->list(u"Listbox2"_s).cell(0, 2).trimmed().isEmpty())
        << "the new size is filled in";
    menu(u"Listbox2"_s, u"Preview Compressed PDF"_s);
    EXPECT_EQ(lastShown(),
              u"menu: Delete from List|-|Preview Original PDF|Preview Compressed PDF"_s);
    EXPECT_EQ(m_opened.last(), out + u"a.pdf"_s);

    // A blank folder offers nothing; the source's own folder offers the source itself.
    const struct
    {
        const char* what;
        QString folder;
        bool offered;
    } folders[] = {{"blank", u"  "_s, false}, {"the source's folder", dir.path(), true}};
    // A folder of blanks counts as none. In the source's own folder the search for a file named
    // a.pdf finds the source, so the item is enabled and opens that.
    for (const auto& f : folders) {
        SCOPED_TRACE(f.what);
        m_controls->text(u"savein1"_s).setText(f.folder);
        const qsizetype opened = m_opened.size();
        menu(u"Listbox2"_s, u"Preview Compressed PDF"_s);
        EXPECT_EQ(lastShown().endsWith(u" (disabled)"_s), !f.offered) << lastShown().toStdString();
        // The menu's text and its effect are checked together: one opening more when the item is
        // offered, none when it is greyed out.
        EXPECT_EQ(m_opened.size(), opened + (f.offered ? 1 : 0));
    }
    EXPECT_EQ(m_opened.last(), a);

    auto* view = qobject_cast<QAbstractItemView*>(m_window->widget(u"Listbox2"_s));
    // The signal of a double-click is sent directly. The save-in folder is still the source's own
    // here, so both files would have the same path.
    Q_EMIT view->doubleClicked(view->model()->index(0, 0));
    EXPECT_EQ(m_opened.last(), a);
    menu(u"Listbox2"_s, u"Delete from List"_s);
    EXPECT_EQ(rows(u"Listbox2"_s), 0);
    EXPECT_EQ(text(u"totalCount"_s), u"Total PDFs on List : 0"_s);
}

// A right click beside the rows with none selected shows each list's menu with every item
// greyed out, and naming one does nothing.
TEST_F(Pages, TheToolListsMenusAreDisabledWithoutASelectedRow)
{
    test::TempDir dir;
    const QString a = test::makePdf(dir.file(u"a.pdf"_s), 1);
    // The source's folder is the save-in folder, so a compressed copy would be offered for a
    // selected row. The item is therefore grey for want of a selection and not for want of a file.
    m_controls->text(u"savein1"_s).setText(dir.path());
    const struct
    {
        int page;
        QString list;
        QString item;
        QString shown;
    } lists[] = {
        {2, u"Listbox2"_s, u"Delete from List"_s,
         u"menu: Delete from List (disabled)|-|Preview Original PDF (disabled)|"
         u"Preview Compressed PDF (disabled)"_s},
        {4, u"bateslist"_s, u"Remove"_s, u"menu: Quick Preview (disabled)|Remove (disabled)"_s},
        {6, u"mergelist"_s, u"Remove"_s, u"menu: Quick Preview (disabled)|Remove (disabled)"_s},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list.toStdString());
        m_window->selectPage(l.page);
        ASSERT_TRUE(m_window->dropFiles(l.list, {a}, nullptr));
        ASSERT_TRUE(test::waitUntil([&] { return rows(l.list) == 1; }));
        auto* view = qobject_cast<QAbstractItemView*>(m_window->widget(l.list));
        ASSERT_NE(view, nullptr);
        // A row may have become current when it was added; an invalid index leaves none current.
        view->setCurrentIndex(QModelIndex());
        m_dialogs.queue({l.item});
        // This point lies outside the rows, so the click cannot pick one by its position.
        Q_EMIT view->customContextMenuRequested(QPoint(-1, -1));
        // Compared as standard strings, which the test framework prints in readable form when they
        // differ.
        EXPECT_EQ(lastShown().toStdString(), l.shown.toStdString());
        EXPECT_EQ(rows(l.list), 1);
    }
}

// The swatch and "Select Color" open the panel at the swatch's colour; a pick fills the
// swatch, transparency included, which the next Bates run takes, and the three components
// the settings keep; a closed panel changes nothing.
TEST_F(Pages, TheBatesColourPickerFillsTheSwatchAndItsComponents)
{
    QStringList asked;
    // The lambda below reads this by reference, so assigning it later changes what the panel
    // answers next. An empty value is a panel closed without a choice.
    std::optional<QColor> answer = QColor(255, 0, 0, 128);
    // Takes the place of the real panel and notes the title and the colour it was opened with.
    // HexArgb puts the alpha first, so opaque black reads #ff000000.
    m_pages->batesColour().setPanel([&](const QString& title, const QColor& initial) {
        asked << title + u' ' + initial.name(QColor::HexArgb);
        return answer;
    });
    m_window->selectPage(4);
    auto* button = qobject_cast<QPushButton*>(m_window->widget(u"Button1"_s));
    auto* swatch = qobject_cast<ColorSwatch*>(m_window->widget(u"batescolor"_s));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->fill(), QColor(Qt::black));

    button->click();
    EXPECT_EQ(asked, QStringList{u"Please Pick the Text Color #ff000000"_s});
    EXPECT_EQ(swatch->fill(), QColor(255, 0, 0, 128));
    // Transparency has no component of its own: the settings keep 255, 0 and 0, while the alpha of
    // 128 lives in the swatch.
    const struct
    {
        const char* name;
        qint64 value;
    } components[] = {{"bred", 255}, {"bgreen", 0}, {"bblue", 0}};
    for (const auto& c : components)
        EXPECT_EQ(m_controls->range(QString::fromLatin1(c.name)).value(), c.value) << c.name;
    // Built from the components alone this would be an opaque red, so the alpha of 128 shows that
    // it comes from the swatch.
    EXPECT_EQ(batesSnapshotOf(*m_controls).mbfontcolor, QColor(255, 0, 0, 128));

    answer = std::nullopt;
    Q_EMIT swatch->pressed();
    // The panel opens at the colour picked before, whose alpha of 128 is written as 80 in
    // hexadecimal.
    EXPECT_EQ(asked.last(), u"Please Pick the Text Color #80ff0000"_s);
    EXPECT_EQ(swatch->fill(), QColor(255, 0, 0, 128)) << "a closed panel changes nothing";

    // The settings' loaders fill the swatch too.
    m_controls->range(u"batescolor"_s).setValue(qRgb(0, 0, 255));
    // The value was set in the model with no panel involved. qRgb() fills in an alpha of 255, so
    // the swatch has to lose the transparency it had.
    EXPECT_EQ(swatch->fill(), QColor(Qt::blue));
}

// Takes the three PDF lists in turn within one window, because the folder a dialog starts in
// belongs to the window and carries over from page to page.
TEST_F(Pages, TheToolListsLoadThroughTheWindowsDialogs)
{
    test::TempDir dir;
    const QString a = test::makePdf(dir.file(u"a.pdf"_s), 1);
    // The ending in capitals has to be found by the folder import, while the text file beside it
    // has to be left out.
    test::makePdf(dir.file(u"b.PDF"_s), 1);
    test::writeFile(dir.file(u"notes.txt"_s), "x");
    const struct
    {
        int page;
        QString list;
        QString log;
        // Documents for the first page, since nothing has been chosen yet. The choice made there
        // moves the start to `dir`, which the two later pages then see in their own first dialog.
        QString startsIn;  // the first dialog's folder
    } cases[] = {{2, u"Listbox2"_s, u"statustext1"_s, documents()},
                 {4, u"bateslist"_s, u"batesstatus"_s, dir.path()},
                 {6, u"mergelist"_s, u"mergestatus"_s, dir.path()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        m_window->selectPage(c.page);
        // Nothing is queued yet, so this first dialog is cancelled.
        ASSERT_TRUE(m_shell->trigger(u"loadfiles"_s, nullptr));
        EXPECT_EQ(lastShown(), u"open files: Add PDFs  to List (in %1)"_s.arg(c.startsIn));
        EXPECT_EQ(text(c.log), QString()) << "a cancelled dialog writes nothing";
        m_dialogs.queue({a});
        ASSERT_TRUE(m_shell->trigger(u"loadfiles"_s, nullptr));
        EXPECT_EQ(lastShown(), u"open files: Add PDFs  to List (in %1)"_s.arg(c.startsIn))
            << "a cancelled dialog leaves the start folder";
        // The chosen file's folder is where every page's next dialog starts.
        m_dialogs.queue({dir.path()});
        ASSERT_TRUE(m_shell->trigger(u"loadfolders"_s, nullptr));
        EXPECT_EQ(lastShown(), u"folder: Select PDF Folder to Import (in %1)"_s.arg(dir.path()));
        // One row comes from the file dialog and two from the folder, a.pdf and b.PDF. a.pdf is
        // thus in the list twice: a file already listed is added again.
        EXPECT_EQ(rows(c.list), 3);
        // The newest line stands first. The loaders write "1 PDF" where a drop writes "1 PDFs", so
        // the two texts cannot share one expected string.
        EXPECT_EQ(text(c.log), u"2 PDFs added to the list\n1 PDF added to the list\n"_s);
        EXPECT_EQ(text(u"totalCount"_s), u"Total PDFs on List : 3"_s);
    }
}

TEST_F(Pages, FolderFieldsTakeTheirButtonsChoice)
{
    test::TempDir dir;
    // In this order: each button chooses the folder named after it; the optimizer's leaves
    // the window's start folder as it was, the others make their choice the start folder,
    // and the automator's open where the platform's dialog opens by itself.
    const struct
    {
        QString button;
        QString field;
        QString dialog;
        // Documents still holds for Button2, as the first button leaves the start folder alone.
        // Button2's choice then shows in the merger's dialog, and asavebtn's choice in the last
        // row, which presses the optimizer's button a second time.
        QString startsIn;  // "" for the dialog's own
    } cases[] = {
        {u"selectfolderbtm"_s, u"savein1"_s,
         u"folder: Select Where You Want to Save the Resized PDFs In"_s, documents()},
        {u"Button2"_s, u"batessavein"_s, u"folder: Save Files in ..."_s, documents()},
        {u"mergeselectfolderbtn"_s, u"mergesavein"_s, u"folder: Save Files in ..."_s,
         dir.file(u"Button2"_s)},
        {u"ahotbtn"_s, u"AutoHotFolder"_s, u"folder: Check PDF Files in ..."_s, QString()},
        {u"amovebtn"_s, u"autoMovetoFolder"_s, u"folder: Save Original To ..."_s, QString()},
        {u"asavebtn"_s, u"autosavein"_s, u"folder: Save TIFF Files in ..."_s, QString()},
        {u"selectfolderbtm"_s, u"savein1"_s,
         u"folder: Select Where You Want to Save the Resized PDFs In"_s, dir.file(u"asavebtn"_s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        auto* button = qobject_cast<QPushButton*>(m_window->widget(c.button));
        ASSERT_NE(button, nullptr);
        // Read first, since savein1 is no longer at its starting text when its button comes up
        // again.
        const QString before = text(c.field);
        // Pressed with nothing queued, so this dialog is cancelled; the second press below gets
        // the folder.
        button->click();
        // For the automator's buttons the dialog is given no folder, so the text has no "(in ...)"
        // part.
        EXPECT_EQ(lastShown(),
                  c.startsIn.isEmpty() ? c.dialog : u"%1 (in %2)"_s.arg(c.dialog, c.startsIn));
        EXPECT_EQ(text(c.field), before) << "a cancelled dialog changes nothing";
        const QString chosen = dir.file(c.button);
        ASSERT_TRUE(QDir().mkpath(chosen));
        m_dialogs.queue({chosen});
        button->click();
        // The dialog hands over the folder without a closing slash and the field gets one added.
        EXPECT_EQ(text(c.field), chosen + u'/');
    }

    // A drop names the folder by its first item: a file's folder, a bundle's parent.
    ASSERT_TRUE(QDir().mkpath(dir.file(u"in/Tool.app"_s)));
    const QString pdf = test::makePdf(dir.file(u"in/a.pdf"_s), 1);
    const struct
    {
        QString field;
        QString dropped;
    } drops[] = {{u"batessavein"_s, pdf}, {u"AutoHotFolder"_s, dir.file(u"in/Tool.app"_s)}};
    for (const auto& d : drops) {
        SCOPED_TRACE(d.field.toStdString());
        QMimeData data;
        // The second item is a folder that must not be used; taking it would leave `dir` in the
        // field instead of "in/".
        data.setUrls({QUrl::fromLocalFile(d.dropped), QUrl::fromLocalFile(dir.path())});
        QWidget* field = m_window->widget(d.field);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drop);
        // Both drops come to the same folder: a.pdf lies in "in/", and Tool.app, though a folder
        // itself, is replaced by the one that holds it.
        EXPECT_EQ(text(d.field), dir.file(u"in/"_s));
    }
}

// One long session on the rename page. List, names and start folder carry over from step to step,
// so a step moved or removed changes what the later ones expect.
TEST_F(Pages, TheRenamePagesRoutinesUseTheWindowsDialogs)
{
    test::TempDir dir;
    const QString a = test::writeFile(dir.file(u"a.txt"_s), "a");
    const QString b = test::writeFile(dir.file(u"b.txt"_s), "b");
    m_window->selectPage(3);
    m_shell->trigger(u"savecsv"_s, nullptr);
    EXPECT_EQ(lastShown(), u"message: There is Nothing to Export"_s);

    // Before any dialog was used, this page's folder dialog starts on the Desktop.
    ASSERT_TRUE(m_shell->trigger(u"loadfolders"_s, nullptr));
    EXPECT_EQ(lastShown(), u"folder: Load Folders (in %1)"_s.arg(
                               QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));
    // A cancelled folder dialog still writes its line here, with a count of 0.
    EXPECT_EQ(text(u"statustext2"_s), u"0 File added to the list\n"_s);

    // Several chosen files are given as one answer, joined with "|".
    m_dialogs.queue({a + u'|' + b});
    ASSERT_TRUE(m_shell->trigger(u"loadfiles"_s, nullptr));
    EXPECT_EQ(m_dialogs.shown().last(),
              u"open files: Add Files to List (in %1)"_s.arg(documents()));
    ASSERT_EQ(rows(u"Listbox3"_s), 2);

    m_controls->text(u"filenameformat"_s).setText(u"x_{Filename}"_s);
    ASSERT_TRUE(m_shell->trigger(u"preview"_s, nullptr));
    // Column 1 holds the new name. For the second row the pattern turns b.txt into x_b.txt,
    // keeping the ending.
    EXPECT_EQ(m_controls->list(u"Listbox3"_s).cell(1, 1), u"x_b.txt"_s);

    // A key that edits text in the list keeps the names as they are from then on; moving
    // about and copying do not.
    auto* view = m_window->widget(u"Listbox3"_s);
    // The box has to start unticked, or the change made by the Delete key below could not be seen.
    ASSERT_FALSE(m_controls->checkBox(u"dontmesswiththelist"_s).isChecked());
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(m_controls->checkBox(u"dontmesswiththelist"_s).isChecked());
    // Delete counts as editing even though both rows are still there, as the export further down
    // shows.
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_TRUE(m_controls->checkBox(u"dontmesswiththelist"_s).isChecked());
    EXPECT_TRUE(m_pages->renamer().renameList().isdirty());
    // Unticked by hand, so that the renaming by menu below starts from the same state as before
    // the key was pressed.
    m_controls->checkBox(u"dontmesswiththelist"_s).setChecked(false);

    // "Edit New Filename" opens the row's new name; what is typed keeps the extension.
    menu(u"Listbox3"_s, u"Edit New Filename"_s);
    // The view creates this editor as a child while a cell is being edited, so it can be found
    // only after the menu has been used.
    auto* editor = view->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Everything is selected so that the typing replaces the whole name. The typed text has no
    // ending, and "typed" still becomes "typed.txt".
    editor->selectAll();
    QTest::keyClicks(editor, u"typed"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits on the next turn
    EXPECT_EQ(m_controls->list(u"Listbox3"_s).cell(0, 1), u"typed.txt"_s);

    const QString csv = dir.file(u"names.csv"_s);
    m_dialogs.queue({csv});
    ASSERT_TRUE(m_shell->trigger(u"savecsv"_s, nullptr));
    // One queued answer is enough for the path; the message that follows is shown without one.
    EXPECT_EQ(m_dialogs.shown().mid(m_dialogs.shown().size() - 2),
              (QStringList{u"save file: Saving Exported CSV File As ...."_s,
                           u"message: CSV Export Saved to "_s + csv}));
    // Each line holds the old and the new name in quotes: the first row as typed by hand, the
    // second as the preview made it.
    EXPECT_EQ(test::fileBytes(csv), "\"a.txt\",\"typed.txt\"\n\"b.txt\",\"x_b.txt\"\n");

    // The list is emptied first, so the two rows checked next can only come from the CSV file.
    ASSERT_TRUE(m_shell->trigger(u"clearlist"_s, nullptr));
    m_dialogs.queue({csv});
    ASSERT_TRUE(m_shell->trigger(u"loadcsv"_s, nullptr));
    EXPECT_EQ(m_dialogs.shown().last(), u"open file: Open CSV File (in %1)"_s.arg(dir.path()));
    ASSERT_EQ(rows(u"Listbox3"_s), 2);
    EXPECT_EQ(m_controls->list(u"Listbox3"_s).cell(0, 1), u"typed.txt"_s);

    // Files from two folders: the next dialog starts in the first file's.
    ASSERT_TRUE(QDir().mkpath(dir.file(u"sub"_s)));
    const QString c = test::writeFile(dir.file(u"sub/c.txt"_s), "c");
    m_dialogs.queue({c + u'|' + a, u""_s});
    ASSERT_TRUE(m_shell->trigger(u"loadfiles"_s, nullptr));
    ASSERT_TRUE(m_shell->trigger(u"loadfolders"_s, nullptr));
    // The first file, c.txt, lies in "sub" and the second one level above; the order in which they
    // were chosen decides.
    EXPECT_EQ(lastShown(), u"folder: Load Folders (in %1)"_s.arg(dir.file(u"sub"_s)));
}

TEST_F(Pages, TheAuditWritesItsReportAndOpensIt)
{
    test::TempDir dir;
    ASSERT_TRUE(m_shell->trigger(u"savepagecount"_s, nullptr));
    // The whole record is compared, which shows that an empty list leads to the message and to no
    // save dialog.
    EXPECT_EQ(m_dialogs.shown(), QStringList{u"message: The File List is Empty"_s});

    const QString pdf = test::makePdf(dir.file(u"a.pdf"_s), 2);
    ASSERT_TRUE(m_window->dropFiles(u"Listbox1"_s, {pdf}, nullptr));
    // The audit's list is filled by the shell's import and not by a tool page, so it is the import
    // that is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return !m_shell->import().isloading(); }, 60000));
    ASSERT_TRUE(m_shell->trigger(u"savepagecount"_s, nullptr));
    // No answer is queued, so the save dialog is cancelled and no job may start.
    EXPECT_EQ(lastShown(), u"save file: Save Report to ...."_s) << "cancelled";
    EXPECT_FALSE(m_pages->anyRunning());

    // Given without an ending; the report is written and opened as report.csv.
    const QString report = dir.file(u"report"_s);
    m_dialogs.queue({report});
    ASSERT_TRUE(m_shell->trigger(u"savepagecount"_s, nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return !m_pages->anyRunning(); }, 60000));
    EXPECT_EQ(m_opened, QStringList{report + u".csv"_s});
    // Only the heading is compared, not the rows below it.
    EXPECT_TRUE(test::fileBytes(report + u".csv"_s).startsWith("\"Name\",\"Pages\""));

    // No program for CSV files: the user is told where the report is.
    m_viewerFound = false;
    m_dialogs.queue({report});
    ASSERT_TRUE(m_shell->trigger(u"savepagecount"_s, nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return !m_pages->anyRunning(); }, 60000));
    // The failed opening is recorded too, so the count reaches 2. The opener may be called after
    // the job has ended, and the message depends on its answer, so this wait comes before the last
    // check.
    ASSERT_TRUE(test::waitUntil([&] { return m_opened.size() == 2; }, 10000));
    EXPECT_EQ(lastShown(), u"message: No program could open %1.csv: the desktop has no program "
                           u"set for this kind of file."_s.arg(report));
}

}  // namespace
}  // namespace qrvn
