// The application shell with real widgets (offscreen): the opening, the toolbar of every
// page and its enabled states around a run, Start's checks and messages, Clear List, the
// unlock-password prompt of the list's import and the update check's outcomes.
#include "app/ui/AppShell.h"

#include "app/StartAction.h"
#include "app/ui/MainMenuBar.h"
#include "app/ui/MainToolbar.h"
#include "app/ui/PreviewPane.h"
#include "inputlist/ConversionList.h"
#include "inputlist/FileImport.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ui/MainWindow.h"
#include "mainwindow/ui/PictureView.h"
#include "mainwindow/ui/ScriptedDialogs.h"
#include "platform/system/VersionFetcher.h"
#include "platform/system/WorkingFolder.h"
#include "support/FakeCredentialStore.h"
#include "support/ListChecks.h"
#include "support/MemoryPreferences.h"
#include "support/PdfChecks.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTreeView>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;

// Answers the update check with a set reply, on the thread pool as the real one.
class FakeFetcher : public platform::VersionFetcher
{
public:
    // Keeps the address for a later check. The test sets `reply` before it starts a check and
    // reads `asked` after the end was signalled, so the two threads do not use them at the same
    // time.
    platform::FetchReply fetch(const QUrl& url) override
    {
        asked = url;
        return reply;
    }
    platform::FetchReply reply;
    QUrl asked;
};

// A complete shell around scripted dialogs, a fake fetcher and preferences and credentials held by
// test doubles. The constructor only builds it; a test calls open() itself and can prepare the
// controls or the environment before that.
class Shell : public ::testing::Test
{
protected:
    // The window and the shell take references to the model, the dialogs and the fetcher. These
    // are declared earlier, so they exist before the two and are destroyed after them; moving the
    // declarations would break that.
    Shell()
        : m_controls(ControlModel::createMainWindow()),
          m_window(std::make_unique<MainWindow>(*m_controls, m_dialogs)),
          m_shell(std::make_unique<AppShell>(*m_window, m_dialogs, m_fetcher))
    {
        // An exit request reaches an empty handler, so it has no effect on the test process.
        m_window->setExitHandler([](int) {});
        // Notes each address instead of opening it, and answers as the desktop would: true when a
        // program was found.
        m_shell->setUrlOpener([this](const QUrl& url) {
            m_opened << url;
            return m_viewerFound;
        });
    }

    void open()
    {
        // The stores have to be attached before the opening, whose second step is the loading of
        // the settings.
        m_shell->attachSettings(m_preferences, m_credentials);
        m_shell->opening(false);
        // Delivers the events the opening has posted, so a test sees the settled window.
        QApplication::processEvents();
    }

    QString text(const QString& name) const { return m_controls->text(name).text(); }

    // Rows of TIFF files, added as a drop adds them.
    void addConversionRows(const test::TempDir& dir, int n)
    {
        QStringList paths;
        for (int i = 1; i <= n; ++i)
            paths << test::makeTiff(dir.file(u"in%1.tif"_s.arg(i)));
        // An ASSERT in this helper leaves only the helper; the calling test goes on with its next
        // line.
        ASSERT_TRUE(m_window->dropFiles(u"Listbox1"_s, paths, nullptr));
        // The import goes on after dropFiles() has returned, so the rows may be counted only once
        // loading has ended.
        ASSERT_TRUE(test::waitUntil([&] { return !m_shell->import().isloading(); }));
        ASSERT_EQ(m_controls->list(u"Listbox1"_s).rowCount(), n);
    }

    // The item is used without a null check, so ask only for identifiers the toolbar knows.
    bool enabled(const QString& identifier) const
    {
        return m_shell->toolbar().item(identifier)->isEnabled();
    }

    // Null when the widget is not a tree view; tests that use the result directly assert on it
    // first.
    QTreeView* listView() const
    {
        return qobject_cast<QTreeView*>(m_window->widget(u"Listbox1"_s));
    }

    // A click on the header of `column` of the "Control Center" list.
    void clickHeader(int column)
    {
        // The position is taken in viewport coordinates, which match the widget that gets the
        // click. Five pixels to the right of the section's left edge is inside the column and not
        // on its border.
        QHeaderView* header = listView()->header();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }

    // A double click on a cell of the "Control Center" list, as the mouse gives it.
    void doubleClick(const QModelIndex& cell)
    {
        QTreeView* view = listView();
        // A cell scrolled out of sight has no point in the viewport that could be clicked, so it
        // is brought into view before its rectangle is taken.
        view->scrollTo(cell);
        const QPoint at = view->visualRect(cell).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    // The working folder inside `dir` for the rest of the test.
    void keepWorkingFolderIn(const test::TempDir& dir)
    {
        // Qt reads this variable for the data location on Linux. Call this before open(), because
        // the opening already creates the working folder.
        m_dataHome.emplace("XDG_DATA_HOME", QFile::encodeName(dir.file(u"data"_s)));
        ASSERT_TRUE(platform::WorkingFolder::path().startsWith(dir.path()));
    }

    // Empty unless a test asks for its own folder. As the first member it is destroyed last, so
    // the environment changes back only after the shell and the window are gone.
    std::optional<test::ScopedEnvironment> m_dataHome;
    std::unique_ptr<ControlModel> m_controls;
    ScriptedDialogs m_dialogs;
    FakeFetcher m_fetcher;
    test::MemoryPreferences m_preferences;
    test::FakeCredentialStore m_credentials;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<AppShell> m_shell;
    QList<QUrl> m_opened;
    // Whether the desktop has a program for the files opened.
    bool m_viewerFound = true;
};

// The recorded step names are compared as one list, so a step that is missing, doubled or out of
// place fails.
TEST_F(Shell, OpeningRunsItsStepsInOrder)
{
    // The folder is removed and the bar set to 40 beforehand; otherwise the checks for a created
    // folder and a bar at 0 could pass without the opening having done anything.
    QDir(platform::WorkingFolder::path()).removeRecursively();
    m_controls->range(u"ProgressBar1"_s).setValue(40);
    open();
    EXPECT_EQ(m_shell->openingSteps(), (QStringList{u"menus"_s, u"settings"_s, u"window"_s,
                                                    u"toolbar"_s, u"idle"_s, u"workingfolder"_s}));
    // The title ends in a space, which belongs to the expected text.
    EXPECT_EQ(m_window->windowTitle(), u"Quorvane v5.1.9 "_s);
    EXPECT_EQ(m_controls->range(u"ProgressBar1"_s).value(), 0);
    EXPECT_TRUE(QFileInfo(platform::WorkingFolder::path()).isDir());
    // Nothing converts after the opening, so the timer of the conversion has to be at rest.
    EXPECT_FALSE(m_window->conversion().updatetimer().isActive());
    EXPECT_TRUE(m_dialogs.shown().isEmpty()) << "a clean load reports nothing";
    EXPECT_EQ(m_shell->toolbar().shownIdentifiers().first(), u"loadfiles"_s);
}

TEST_F(Shell, TheToolbarFollowsThePage)
{
    open();
    // These are the visible items without their spaces, unlike the full lists of
    // ToolbarItems::identifiers().
    const QStringList controlCenter{u"loadfiles"_s,    u"loadfolders"_s, u"clearlist"_s,
                                    u"start"_s,        u"stop"_s,        u"savepagecount"_s,
                                    u"loadsettings"_s, u"savesettings"_s};
    const QStringList renaming{u"loadfiles"_s, u"loadfolders"_s,  u"loadcsv"_s,
                               u"savecsv"_s,   u"clearlist"_s,    u"preview"_s,
                               u"start"_s,     u"loadsettings"_s, u"savesettings"_s};
    QStringList other = controlCenter;
    other.removeAll(u"savepagecount"_s);
    // No page follows itself, so each round is a real change, and page 0 comes last to show that
    // its additional item returns.
    for (int page : {3, 1, 2, 4, 5, 6, 0}) {
        SCOPED_TRACE(page);
        m_window->selectPage(page);
        EXPECT_EQ(m_shell->toolbar().shownIdentifiers(), page == 0   ? controlCenter
                                                         : page == 3 ? renaming
                                                                     : other);
    }
    QString reason;
    m_window->selectPage(1);
    // Two refusals with two reasons: the first name exists but not on this page, the second is
    // known neither to the toolbar nor to the menus.
    EXPECT_FALSE(m_shell->trigger(u"savepagecount"_s, &reason));
    EXPECT_EQ(reason, u"\"savepagecount\" is not on the toolbar of the page \"Preferences\""_s);
    EXPECT_FALSE(m_shell->trigger(u"nosuch"_s, &reason));
    EXPECT_EQ(reason, u"no toolbar item or menu command \"nosuch\""_s);
}

TEST_F(Shell, StartStaysDisabledForTheWholeRun)
{
    test::TempDir dir;
    open();
    // The mode gives one file per page; the inputs have one page each, so three rows should leave
    // three files.
    m_controls->popup(u"imageformat"_s).selectText(u"Extract to Multiple Single Page TIFF"_s);
    QDir(dir.path()).mkdir(u"out"_s);
    m_controls->text(u"savein"_s).setText(dir.file(u"out"_s) + u'/');
    addConversionRows(dir, 3);
    // The observer runs on another thread than the test, hence the atomics: the test goes on
    // waiting and checking while the observer spins.
    std::atomic<bool> release{false};
    std::atomic<int> rows{0};
    // Holds the first row until `release` is set, so the run is certainly still active during the
    // checks below, however fast the conversion is.
    m_window->conversion().setRowStartObserver([&](qint64) {
        ++rows;
        while (!release.load())
            QThread::yieldCurrentThread();
    });
    EXPECT_TRUE(enabled(u"start"_s));
    ASSERT_TRUE(m_shell->trigger(u"start"_s, nullptr));
    // The checks begin only once the run has reached its first row, not merely after the trigger
    // was accepted.
    ASSERT_TRUE(test::waitUntil([&] { return rows.load() == 1; }));

    // The same four states are expected after each way of rebuilding the toolbar, so they are
    // checked in one place. `stop` is the one that has to stay usable.
    const auto heldBack = [&] {
        EXPECT_FALSE(enabled(u"start"_s));
        EXPECT_FALSE(enabled(u"clearlist"_s));
        EXPECT_FALSE(enabled(u"loadfiles"_s));
        EXPECT_TRUE(enabled(u"stop"_s));
    };
    heldBack();
    // New pages and activations rebuild the toolbar; the run still holds Start back.
    m_window->selectPage(4);
    heldBack();
    // The signal is sent by hand, which does not need a window system that really activates the
    // window.
    Q_EMIT m_window->activated();
    m_window->selectPage(0);
    heldBack();
    QString reason;
    EXPECT_FALSE(m_shell->trigger(u"start"_s, &reason));
    EXPECT_EQ(reason, u"\"start\" is disabled"_s);
    // A second start straight through the action is refused as well.
    m_shell->startAction().start(0);

    // Lets the held row and the two after it pass, so the run can end.
    release = true;
    ASSERT_TRUE(test::waitUntil([&] { return !m_window->conversion().runActive(); }));
    // The toolbar may learn of the end through a queued event; its items are read after such
    // events have been delivered.
    QApplication::processEvents();
    EXPECT_TRUE(enabled(u"start"_s));
    EXPECT_TRUE(enabled(u"clearlist"_s));
    // A second start that got through would have counted rows of its own and raised the number
    // above 3.
    EXPECT_EQ(rows.load(), 3) << "one run, each row once";
    EXPECT_TRUE(text(u"statustext"_s).startsWith(u"\nAll Done\n"_s))
        << text(u"statustext"_s).toStdString();
    // The written names end in an upper-case ".TIF", unlike their sources: "in1.tif" gives
    // "out/in1.TIF".
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(QFileInfo::exists(dir.file(u"out/in%1.TIF"_s.arg(i)))) << i;
}

// One refused start: `setUp` prepares a cleared model, `message` is the text expected in the
// dialog, and an empty `focus` means that the focus is not checked.
struct StartCase
{
    const char* name;
    int page;
    std::function<void(ControlModel&)> setUp;
    QString message;
    QString focus;
};

// The table also fixes the order of the checks on a page. With both missing, the optimizer speaks
// of its list first and the merger of its folder first.
TEST_F(Shell, StartChecksEachPageAndSaysWhy)
{
    open();
    // The helpers return closures that keep the bare pointer, so they must be given string
    // literals, which live as long as the program.
    const auto rows = [](const char* list) {
        return [list](ControlModel& c) { c.list(QString::fromLatin1(list)).addRow({u"a.pdf"_s}); };
    };
    // Joins two preparations and runs them in the order given. Both are captured by value, so the
    // temporaries in the table may go; three steps are joined by nesting.
    const auto both = [](std::function<void(ControlModel&)> a,
                         std::function<void(ControlModel&)> b) {
        return [a, b](ControlModel& c) {
            a(c);
            b(c);
        };
    };
    const auto setText = [](const char* name, const char* value) {
        return [name, value](ControlModel& c) {
            c.text(QString::fromLatin1(name)).setText(QString::fromLatin1(value));
        };
    };
    // "Not built yet" is the answer after the page's checks have passed while no job is plugged
    // in, so those cases show that nothing was refused earlier. "{Prefix}{Suffix}{YYYY}" would
    // give several files the same name and is refused. "{filename}" passes, so the token counts in
    // lower case too.
    const StartCase cases[] = {
        {"empty conversion list", 0, [](ControlModel&) {}, u"There is Nothing to Process"_s, {}},
        {"blank save-in folder", 0, both(rows("Listbox1"), setText("savein", "   ")),
         u"Please Enter the Save In Folder Details before proceeding"_s, u"savein"_s},
        {"the automator page checks the conversion list",
         5,
         [](ControlModel&) {},
         u"There is Nothing to Process"_s,
         {}},
        {"empty optimizer list", 2, [](ControlModel&) {}, u"There is Nothing to Process"_s, {}},
        {"no optimizer folder", 2, rows("Listbox2"),
         u"Please Select A Folder to Save the PDFs In"_s, u"selectfolderbtm"_s},
        {"optimizer not built",
         2,
         both(rows("Listbox2"), setText("savein1", "/tmp")),
         u"Starting the PDF Optimizer job is not built yet"_s,
         {}},
        {"empty rename list", 3, [](ControlModel&) {}, u"There is Nothing to Process"_s, {}},
        {"pattern without a unique token",
         3,
         both(rows("Listbox3"), setText("filenameformat", "{Prefix}{Suffix}{YYYY}")),
         u"The Filenames would need to be unique or else they will be overwritten by the last "
         u"file"_s,
         {}},
        {"pattern with the lower-case name token",
         3,
         both(rows("Listbox3"), setText("filenameformat", "{filename}")),
         u"Starting the Filename Changer job is not built yet"_s,
         {}},
        {"empty Bates list", 4, [](ControlModel&) {}, u"There is Nothing to Process"_s, {}},
        {"Bates without a save-in folder",
         4,
         rows("bateslist"),
         u"Starting the Bates Numbering job is not built yet"_s,
         {}},
        {"merger folder before its list", 6, [](ControlModel&) {},
         u"Please Select the Save In Folder"_s, u"mergeselectfolderbtn"_s},
        {"empty merge list",
         6,
         setText("mergesavein", "/tmp"),
         u"There is Nothing to Process"_s,
         {}},
        {"blank merge-all name", 6,
         both(both(rows("mergelist"), setText("mergesavein", "/tmp")),
              setText("mergefilename", "  ")),
         u"Please Enter the Merge All Filename"_s, u"mergefilename"_s},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the rows and texts of the case before; without it the empty-list cases would
        // find old rows.
        m_controls->clearAll();
        // Set after the clearing and before the case's own preparation, so the merger cases do not
        // depend on the row the clearing leaves.
        if (c.page == 6)
            m_controls->popup(u"mergemethod"_s).setSelectedIndex(0);
        c.setUp(*m_controls);
        m_window->selectPage(c.page);
        const qsizetype before = m_dialogs.shown().size();
        // True says only that the enabled item was triggered. The refusal itself arrives as a
        // dialog.
        ASSERT_TRUE(m_shell->trigger(u"start"_s, nullptr));
        // Exactly one more dialog: a silent refusal fails, and so does a second message.
        ASSERT_EQ(m_dialogs.shown().size(), before + 1);
        EXPECT_EQ(m_dialogs.shown().last(), u"message: "_s + c.message);
        if (!c.focus.isEmpty()) {
            EXPECT_EQ(m_controls->focused(), c.focus);
        }
    }
    // Nothing runs after a refused optimizer start: the wheel is hidden again.
    EXPECT_FALSE(m_controls->control(u"ProgressWheel1"_s).isVisible());
    // A refused pattern also leaves its line in front of the renaming log.
    m_controls->text(u"statustext2"_s).setText(u"older"_s);
    // The list is checked before the pattern, so without this row the answer would be about the
    // empty list and the log would stay as it was.
    m_controls->list(u"Listbox3"_s).addRow({u"a.pdf"_s});
    m_controls->text(u"filenameformat"_s).setText(u"{Prefix}"_s);
    m_window->selectPage(3);
    ASSERT_TRUE(m_shell->trigger(u"start"_s, nullptr));
    // The new line goes in front, with a line break before the text that was there: "older" ends
    // up last.
    EXPECT_EQ(text(u"statustext2"_s), u"The Filename Format need to contain unique strings such "
                                      u"as the Filename, Running No or Date\nolder"_s);
}

TEST_F(Shell, APluggedJobIsNeverStartedTwice)
{
    open();
    bool running = false;
    int starts = 0;
    // The page's job is two functions, one that says whether it runs and one that starts it. The
    // start sets `running` itself, as a real job would be active on return.
    m_shell->setPageJob(StartAction::Bates, {[&] { return running; },
                                             [&] {
                                                 ++starts;
                                                 running = true;
                                             }});
    m_controls->list(u"bateslist"_s).addRow({u"a.pdf"_s});
    m_window->selectPage(StartAction::Bates);
    ASSERT_TRUE(m_shell->trigger(u"start"_s, nullptr));
    // The shell was not told of a change, so the item is still enabled and the trigger succeeds.
    // It is the job's own answer that prevents the second start.
    ASSERT_TRUE(m_shell->trigger(u"start"_s, nullptr));
    EXPECT_EQ(starts, 1);
    // The job ends, and jobStateChanged() tells the shell so, which has no other sign of it here.
    running = false;
    m_shell->jobStateChanged();
    ASSERT_TRUE(m_shell->trigger(u"start"_s, nullptr));
    EXPECT_EQ(starts, 2);
    // The refused second start was silent, and no "not built yet" appears for a page that has a
    // job.
    EXPECT_TRUE(m_dialogs.shown().isEmpty());
}

TEST_F(Shell, ClearListEmptiesThePagesListAndLog)
{
    open();
    // Two lists, two logs and the bar are filled, so each clearing below can be checked for what
    // it empties and for what it leaves.
    m_controls->list(u"Listbox1"_s).addRow({u"a.tif"_s});
    m_controls->list(u"bateslist"_s).addRow({u"b.pdf"_s});
    m_controls->text(u"statustext"_s).setText(u"old"_s);
    m_controls->text(u"batesstatus"_s).setText(u"old"_s);
    m_controls->text(u"selectedFilename"_s).setText(u"a.tif"_s);
    m_controls->range(u"ProgressBar1"_s).setValue(7);

    // Page 4 clears its own list and log and puts its own count into the shared counter.
    m_window->selectPage(4);
    ASSERT_TRUE(m_shell->trigger(u"clearlist"_s, nullptr));
    EXPECT_EQ(m_controls->list(u"bateslist"_s).rowCount(), 0);
    EXPECT_EQ(text(u"batesstatus"_s), QString());
    EXPECT_EQ(m_controls->range(u"ProgressBar1"_s).value(), 7) << "the Bates page keeps the bar";
    EXPECT_EQ(m_controls->list(u"Listbox1"_s).rowCount(), 1) << "other pages are left alone";
    EXPECT_EQ(text(u"totalCount"_s), u"Total PDFs on List : 0"_s);

    // The preferences page has no list of its own; clearing from there acts on the conversion list
    // and, unlike on page 4, sets the bar back to 0.
    m_window->selectPage(1);
    ASSERT_TRUE(m_shell->trigger(u"clearlist"_s, nullptr));
    EXPECT_EQ(m_controls->list(u"Listbox1"_s).rowCount(), 0);
    EXPECT_EQ(text(u"statustext"_s), QString());
    EXPECT_EQ(text(u"selectedFilename"_s), QString());
    EXPECT_EQ(m_controls->range(u"ProgressBar1"_s).value(), 0);
    EXPECT_EQ(text(u"totalCount"_s), u"Total Files On List : 0"_s);
    EXPECT_TRUE(m_dialogs.shown().isEmpty());
}

TEST_F(Shell, TheUnlockPromptAsksAgainAfterAWrongPassword)
{
    test::TempDir dir;
    open();
    const QString plain = test::makePdf(dir.file(u"plain.pdf"_s), 2);
    // The name contains markup on purpose: the prompt has to carry it letter for letter, as the
    // expected text below shows.
    const QString locked =
        test::makeLockedPdf(plain, dir.file(u"<img src=x>locked.pdf"_s), u"secret"_s, u"owner"_s);
    const QString cancelled =
        test::makeLockedPdf(plain, dir.file(u"other.pdf"_s), u"secret"_s, u"owner"_s);
    // One answer for each prompt: "wrong" and "secret" go to the first file, "Cancel" to the
    // second. An order of import other than this one would hand them to the wrong files.
    m_dialogs.queue({u"wrong"_s, u"secret"_s, u"Cancel"_s});
    ASSERT_TRUE(m_window->dropFiles(u"Listbox1"_s, {locked, cancelled}, nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return !m_shell->import().isloading(); }, 60000));
    const QString asked = u"password: <img src=x>locked.pdf is encrypted. Please Enter It's Unlock "
                          u"Password to include this file to the list"_s;
    // Checked with ASSERT because the lines below index three entries.
    ASSERT_EQ(m_dialogs.shown().size(), 3) << m_dialogs.shown().join(u'\n').toStdString();
    EXPECT_EQ(m_dialogs.shown()[0], asked);
    EXPECT_EQ(m_dialogs.shown()[1], asked) << "asked again, same message";
    EXPECT_TRUE(m_dialogs.shown()[2].startsWith(u"password: other.pdf"_s));
    ASSERT_EQ(m_shell->list().rowCount(), 1) << "the cancelled file is left out";
    // The list keeps the path of the file that was unlocked, not of a decrypted copy.
    EXPECT_EQ(m_shell->list().filePath(0), locked);
}

TEST_F(Shell, QuickPreviewOpensTheFileOnlyWhileItIsThere)
{
    test::TempDir dir;
    open();
    addConversionRows(dir, 1);
    auto* view = qobject_cast<QAbstractItemView*>(m_window->widget(u"Listbox1"_s));
    ASSERT_NE(view, nullptr);
    // The menu is requested at a point outside the rows, so the row it acts on comes from this
    // selection.
    m_shell->list().setSelectedRow(0);
    m_dialogs.queue({u"Quick Preview"_s});
    Q_EMIT view->customContextMenuRequested(QPoint(-1, -1));
    EXPECT_EQ(m_dialogs.shown().last(), u"menu: Quick Preview|Remove"_s);
    // The address is compared whole, so a path turned wrongly into a URL would fail.
    EXPECT_EQ(m_opened, (QList<QUrl>{QUrl::fromLocalFile(dir.file(u"in1.tif"_s))}));

    // The row stays on the list although its file is gone, so the file has to be looked for at the
    // moment of the preview.
    ASSERT_TRUE(QFile::remove(dir.file(u"in1.tif"_s)));
    m_dialogs.queue({u"Quick Preview"_s});
    Q_EMIT view->customContextMenuRequested(QPoint(-1, -1));
    EXPECT_EQ(m_opened.size(), 1) << "a deleted file opens nothing";
}

TEST_F(Shell, AFileNoProgramOpensIsSaidWithItsPath)
{
    test::TempDir dir;
    open();
    addConversionRows(dir, 1);
    auto* view = qobject_cast<QAbstractItemView*>(m_window->widget(u"Listbox1"_s));
    ASSERT_NE(view, nullptr);
    // From here on the opener still notes the address but answers false, so one entry in
    // `m_opened` and a message belong together.
    m_viewerFound = false;
    m_shell->list().setSelectedRow(0);
    m_dialogs.queue({u"Quick Preview"_s});
    Q_EMIT view->customContextMenuRequested(QPoint(-1, -1));
    ASSERT_EQ(m_opened.size(), 1);
    // The message names the full path, not only the file name shown in the list.
    EXPECT_EQ(m_dialogs.shown().last(),
              u"message: No program could open %1: the desktop has no program set for this "
              u"kind of file."_s.arg(dir.file(u"in1.tif"_s)));
}

TEST_F(Shell, ThePreviewShowsTheChosenRowPageByPage)
{
    test::TempDir dir;
    open();
    // Three pages against one: the PDF fills the page menu and enables it, the TIFF leaves it with
    // a single entry and disabled.
    const QString pdf = test::makePdf(dir.file(u"three.pdf"_s), 3);
    const QString tif = test::makeTiff(dir.file(u"one.tif"_s));
    ASSERT_TRUE(m_window->dropFiles(u"Listbox1"_s, {pdf, tif}, nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return !m_shell->import().isloading(); }));
    ASSERT_EQ(m_shell->list().rowCount(), 2);
    auto* view = qobject_cast<QAbstractItemView*>(m_window->widget(u"Listbox1"_s));
    auto* picture = static_cast<PictureView*>(m_window->widget(u"previewpic"_s));
    PopupControl& pages = m_controls->popup(u"viewpageno"_s);
    int shown = 0;
    // Counts the pages that have really been shown. Pages are loaded in the background, so each
    // step waits for the next number before it looks at the picture.
    QObject::connect(&m_shell->preview(), &PreviewPane::pageShown, [&shown] { ++shown; });
    // Rows are in path order.
    const int pdfRow = m_shell->list().filePath(0) == pdf ? 0 : 1;
    // Moves the view's current row, the way a selection by the user arrives, and not the list's
    // own selected row.
    const auto choose = [&](int row) { view->setCurrentIndex(view->model()->index(row, 0)); };

    choose(pdfRow);
    // Until the page is shown the menu and the picture may still belong to the state before.
    ASSERT_TRUE(test::waitUntil([&] { return shown == 1; }));
    EXPECT_EQ(pages.items(), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(pages.selectedIndex(), 0);
    EXPECT_TRUE(pages.isEnabled());
    EXPECT_EQ(text(u"selectedFilename"_s), u"The Current Selected File Name is three.pdf"_s);
    ASSERT_FALSE(picture->image().isNull());
    // Letter at 288 dpi.
    EXPECT_EQ(picture->image().size(), QSize(2448, 3168));
    // Index 2 is page 3. A change in this menu alone has to load a page, without a new choice in
    // the list.
    pages.setSelectedIndex(2);
    ASSERT_TRUE(test::waitUntil([&] { return shown == 2; }));
    EXPECT_FALSE(picture->image().isNull());

    // "Enlarged View" shows the page at 144 dpi and zooms; it follows the preview.
    m_shell->list().setSelectedRow(pdfRow);
    m_dialogs.queue({u"Enlarged View"_s});
    Q_EMIT picture->customContextMenuRequested(QPoint(1, 1));
    FullPageView* big = m_shell->preview().fullPageView();
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->windowTitle(), u"Full Page View"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !big->image().isNull(); }));
    // A Letter page is 8.5 by 11 inches, so 144 dpi gives 1224 by 1584 pixels, half the preview's
    // width and height.
    EXPECT_EQ(big->image().size(), QSize(1224, 1584));
    // One step up goes from 1.0 to 1.25, and one step down returns exactly to 1.0.
    big->findChild<QPushButton*>(u"pubup"_s)->click();
    EXPECT_DOUBLE_EQ(big->zoom(), 1.25);
    big->findChild<QPushButton*>(u"pubdown"_s)->click();
    EXPECT_DOUBLE_EQ(big->zoom(), 1.0);

    // With two rows, 1 - pdfRow is the other one, whichever order the list has.
    choose(1 - pdfRow);
    ASSERT_TRUE(test::waitUntil([&] { return shown == 3; }));
    // The TIFF fixture at its own size in the enlarged view.
    ASSERT_TRUE(test::waitUntil([&] { return big->image().size() == picture->image().size(); }));
    EXPECT_EQ(pages.items(), QStringList{u"1"_s});
    EXPECT_FALSE(pages.isEnabled());

    // The file disappears after it was previewed once, so an earlier picture must not hide that it
    // is gone.
    ASSERT_TRUE(QFile::remove(pdf));
    choose(pdfRow);
    // Read without waiting: the missing file is reported within the selection itself.
    EXPECT_EQ(m_dialogs.shown().last(), u"message: This File has been moved or deleted"_s);
    EXPECT_TRUE(pages.items().isEmpty());
    EXPECT_FALSE(pages.isEnabled());
    // The name is still shown for a missing file, so the user sees which row the message is about.
    EXPECT_EQ(text(u"selectedFilename"_s), u"The Current Selected File Name is three.pdf"_s);
}

TEST_F(Shell, TheControlCenterControlsFollowTheUser)
{
    test::TempDir dir;
    // Comes before the bookmark's path is formed, since that path lies in the working folder and
    // would otherwise point outside the test's own directory.
    keepWorkingFolderIn(dir);
    const QString bookmark = QDir(platform::WorkingFolder::path()).filePath(u"scopedfolder.sf"_s);
    const QString other = dir.file(u"other"_s);
    ASSERT_TRUE(QDir().mkpath(other));
    open();
    ASSERT_TRUE(test::waitUntil([&] { return m_window->isVisible(); }));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The rows depend on each other: a dialog opens where the one before ended. The first starts
    // in Documents, the second in the folder just chosen, and the cancelled third in the second's
    // folder.
    const struct
    {
        QString answer;
        QString start;   // where the dialog opens: the last folder chosen, else Documents
        QString savein;  // after the dialog; the bookmark names its folder
    } choices[] = {{dir.path(), documents, dir.path() + u'/'},
                   {other, dir.path(), other + u'/'},
                   {QString(), other, other + u'/'}};  // a cancelled dialog changes nothing
    for (const auto& c : choices) {
        SCOPED_TRACE(c.answer.toStdString());
        // The empty answer in the last row stands for a cancelled dialog.
        m_dialogs.queue({c.answer});
        Q_EMIT m_window->buttonPressed(u"saveinbtn"_s);
        EXPECT_EQ(m_dialogs.shown().last(), u"folder: Save Files in ... (in %1)"_s.arg(c.start));
        EXPECT_EQ(text(u"savein"_s), c.savein);
        QFile kept(bookmark);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The field ends in a slash and the bookmark does not: "/x/other/" in `savein` is kept as
        // "/x/other". After the cancelled dialog the bookmark still has the second folder.
        EXPECT_EQ(kept.readAll(), QFile::encodeName(c.savein.chopped(1)));
    }
    // The choice is where the window's next dialogs start, on this page and the others.
    ASSERT_TRUE(m_shell->trigger(u"loadfiles"_s, nullptr));
    EXPECT_EQ(m_dialogs.shown().last(),
              u"open files: Add PDFs, TIFFs, JPG & PNG to List (in %1)"_s.arg(other));
    // A chosen profile moves the start folder to its own, also when it cannot be read.
    m_dialogs.queue({dir.file(u"profiles/missing.vlz"_s)});
    ASSERT_TRUE(m_shell->trigger(u"loadsettings"_s, nullptr));
    // Looks through all dialogs and not at the last one only, because the unreadable profile may
    // be followed by a message of its own.
    EXPECT_TRUE(m_dialogs.shown().contains(
        u"open file: Select Settings Profile File (VLZ) (in %1)"_s.arg(other)));
    ASSERT_TRUE(m_shell->trigger(u"loadfolders"_s, nullptr));
    EXPECT_EQ(m_dialogs.shown().last(),
              u"folder: Select the Folder to Import (in %1)"_s.arg(dir.file(u"profiles"_s)));

    // Taking the first file's name makes the merge name pointless, so its field follows the check
    // box in both directions.
    m_controls->checkBox(u"UseFirstName"_s).setChecked(true);
    EXPECT_FALSE(m_controls->control(u"combinefilename"_s).isEnabled());
    m_controls->checkBox(u"UseFirstName"_s).setChecked(false);
    EXPECT_TRUE(m_controls->control(u"combinefilename"_s).isEnabled());

    // The name's ending follows the chosen mode. The comparison ignores case, so ".TIF" would do
    // as well.
    const struct
    {
        const char16_t* mode;
        const char16_t* extension;
    } modes[] = {{u"Extract One File to One Multipages TIFF", u".tif"},
                 {u"Merge All Documents to a Single PDF File", u".pdf"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(QString::fromUtf16(m.mode).toStdString());
        ASSERT_TRUE(m_controls->popup(u"imageformat"_s).selectText(QString::fromUtf16(m.mode)));
        EXPECT_TRUE(text(u"combinefilename"_s)
                        .endsWith(QString::fromUtf16(m.extension), Qt::CaseInsensitive))
            << text(u"combinefilename"_s).toStdString();
    }
}

// The page-range, password and metadata cells are typed into in place; the edit is taken
// when the cell loses the focus, the page range normalised, the passwords masked.
TEST_F(Shell, ListCellsAreEditedInPlaceAndTakenWhenTheFocusLeaves)
{
    test::TempDir dir;
    open();
    // Ten pages give the range edits below an upper limit to be measured against.
    ASSERT_TRUE(
        m_window->dropFiles(u"Listbox1"_s, {test::makePdf(dir.file(u"ten.pdf"_s), 10)}, nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return !m_shell->import().isloading(); }, 60000));
    ASSERT_EQ(m_shell->list().rowCount(), 1);
    QTreeView* view = listView();
    ASSERT_NE(view, nullptr);
    m_window->activateWindow();
    // Keyboard focus needs an active window; without it the editor would not notice that the focus
    // has left.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // Six bullets, as both passwords typed below have six characters.
    const QString bullets = QString(6, QChar(0x2022));
    // "0-20" is brought into the ten pages there are and becomes "1-10", which is the whole file,
    // so the flag says "yes". "2-10" leaves out page 1 and gives "no". The edits share one row and
    // add up: the password and title rows expect "yes" because the range is still the "1,10" typed
    // before them. The title keeps its outer spaces.
    const struct
    {
        int column;
        QString typed;
        QString cell;
        QString shown;
        QString allPages;
        bool masked;
    } edits[] = {
        {ConversionList::PageRange, u"0-20"_s, u"1-10"_s, u"1-10"_s, u"yes"_s, false},
        {ConversionList::PageRange, u"2-10"_s, u"2-10"_s, u"2-10"_s, u"no"_s, false},
        {ConversionList::PageRange, u"1,10"_s, u"1,10"_s, u"1,10"_s, u"yes"_s, false},
        {ConversionList::PdfUserPassword, u"s3cret"_s, u"s3cret"_s, bullets, u"yes"_s, true},
        {ConversionList::PdfMasterPassword, u"0wner!"_s, u"0wner!"_s, bullets, u"yes"_s, true},
        {ConversionList::Title, u" My Title "_s, u" My Title "_s, u" My Title "_s, u"yes"_s, false},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.typed.toStdString());
        const QModelIndex cell = view->model()->index(0, e.column);
        doubleClick(cell);
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        // A password is masked while it is typed, not only afterwards in the cell.
        EXPECT_EQ(editor->echoMode(), e.masked ? QLineEdit::Password : QLineEdit::Normal);
        editor->setFocus();
        // Selects the old content so that the typing replaces it; otherwise the new text would be
        // added to the old.
        editor->selectAll();
        QTest::keyClicks(editor, e.typed);
        EXPECT_NE(m_shell->list().model().cell(0, e.column), e.typed) << "taken only at the end";
        // Another field takes the focus, which ends the edit as a click elsewhere would. No Enter
        // key is involved.
        m_window->widget(u"combinefilename"_s)->setFocus();
        // The editor may be removed a little later, so the cell is read only when it is gone.
        ASSERT_TRUE(test::waitUntil([&] { return !view->indexWidget(cell); }));
        // The model keeps the real password, while the text the view shows is made of bullets.
        EXPECT_EQ(m_shell->list().model().cell(0, e.column), e.cell);
        EXPECT_EQ(cell.data().toString(), e.shown);
        EXPECT_EQ(m_shell->list().model().cell(0, ConversionList::AllPagesFlag), e.allPages);
    }

    // Escape drops the typing; the file name and page count are no cells to type into.
    const QModelIndex range = view->model()->index(0, ConversionList::PageRange);
    doubleClick(range);
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(range));
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, u"3"_s);
    // The editor gets Escape before the focus moves, so the "3" is dropped and the range of the
    // third edit stays.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(m_shell->list().model().cell(0, ConversionList::PageRange), u"1,10"_s);
    for (int column : {int(ConversionList::FileName), int(ConversionList::PageCount)}) {
        const QModelIndex fixed = view->model()->index(0, column);
        doubleClick(fixed);
        // Without an editor the double click has no effect on what these columns hold.
        EXPECT_EQ(view->indexWidget(fixed), nullptr) << column;
    }
}

// The clicks form one sequence in which each result depends on the ones before, so the steps
// cannot be reordered.
TEST_F(Shell, AHeaderClickSortsTheListInTheColumnsOrder)
{
    test::TempDir dir;
    open();
    QStringList paths;
    for (const char16_t* name : {u"10.tif", u"abc.tif", u"2.tif"})
        paths << test::makeTiff(dir.file(QString::fromUtf16(name)));
    ASSERT_TRUE(m_window->dropFiles(u"Listbox1"_s, paths, nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return !m_shell->import().isloading(); }));
    ASSERT_EQ(m_shell->list().rowCount(), 3);
    QTreeView* view = listView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->header()->sortIndicatorSection(), -1) << "no sort column at the start";
    // The row of "2.tif" is looked up and not assumed. It becomes the current row, and each click
    // has to move the selection along with it.
    const int chosen = int(test::listedNames(m_shell->list()).indexOf(u"2.tif"_s));
    view->setCurrentIndex(view->model()->index(chosen, 0));

    // Digits compare as numbers, so "2.tif" comes before "10.tif", and "abc.tif" goes before both.
    // A second click on a column reverses it. The page ranges are equal, so sorting by them keeps
    // the order there was. Back on the names, the first click gives descending again: a column
    // keeps its last direction, and only the next click turns it.
    const struct
    {
        int column;
        Qt::SortOrder order;
        QStringList names;
    } clicks[] = {
        {ConversionList::FileName, Qt::AscendingOrder, {u"abc.tif"_s, u"2.tif"_s, u"10.tif"_s}},
        {ConversionList::FileName, Qt::DescendingOrder, {u"10.tif"_s, u"2.tif"_s, u"abc.tif"_s}},
        {ConversionList::PageRange, Qt::AscendingOrder, {u"10.tif"_s, u"2.tif"_s, u"abc.tif"_s}},
        {ConversionList::FileName, Qt::DescendingOrder, {u"10.tif"_s, u"2.tif"_s, u"abc.tif"_s}},
        {ConversionList::FileName, Qt::AscendingOrder, {u"abc.tif"_s, u"2.tif"_s, u"10.tif"_s}},
    };
    int step = 0;
    for (const auto& c : clicks) {
        // The number of the step tells the clicks apart, as column and order repeat in the table.
        SCOPED_TRACE(++step);
        clickHeader(c.column);
        EXPECT_EQ(test::listedNames(m_shell->list()), c.names);
        EXPECT_EQ(view->header()->sortIndicatorSection(), c.column);
        EXPECT_EQ(view->header()->sortIndicatorOrder(), c.order);
        EXPECT_EQ(view->currentIndex().data().toString(), u"2.tif"_s) << "the selection follows";
    }
}

// "Load Files" and "Load Folders" on the "Control Center" ask with the window's own texts.
TEST_F(Shell, TheImportDialogsAskInTheirOwnWords)
{
    test::TempDir dir;
    open();
    ASSERT_TRUE(QDir().mkpath(dir.file(u"in/sub"_s)));
    const QString tif = test::makeTiff(dir.file(u"x.tif"_s));
    test::makeTiff(dir.file(u"in/a.tif"_s));
    test::makeTiff(dir.file(u"in/sub/b.tif"_s));
    QString reason;
    // The chosen file lies in the test's directory, which later becomes the start folder of the
    // folder dialog.
    m_dialogs.queue({tif});
    ASSERT_TRUE(m_shell->trigger(u"loadfiles"_s, &reason)) << reason.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return !m_shell->import().isloading(); }));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(m_dialogs.shown().last(),
              u"open files: Add PDFs, TIFFs, JPG & PNG to List (in %1)"_s.arg(documents));
    EXPECT_EQ(m_shell->list().rowCount(), 1);

    // Answers in the order of the questions: the kind of documents, the folder, then whether its
    // sub-folders are included.
    m_dialogs.queue({u"Include Only TIFF Documents"_s, dir.file(u"in"_s), u"Yes"_s});
    ASSERT_TRUE(m_shell->trigger(u"loadfolders"_s, &reason)) << reason.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return !m_shell->import().isloading(); }));
    // Skips the dialog of the first import, so the three entries belong to the folder import.
    const QStringList shown = m_dialogs.shown().mid(1);
    ASSERT_EQ(shown.size(), 3) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(u"menu: Include All Supported File Types|"_s));
    EXPECT_EQ(shown[1], u"folder: Select the Folder to Import (in %1)"_s.arg(dir.path()));
    EXPECT_EQ(shown[2], u"question: Load All Sub Folders: Do You Want to Load All Supported "
                        u"Documents in All Sub Folders?\n\nBy selecting 'Yes', All Supported PDF "
                        u"and TIFF from the Sub Folders would be included in the list."_s);
    // One file came from the first import and two from the folder, one of them from "sub", which
    // was included by the "Yes".
    EXPECT_EQ(m_shell->list().rowCount(), 3) << "the folder's own file and its sub-folder's";
}

// Needs no window, since saveinForDrop() is static and works on the path alone.
TEST(SaveInDrop, TheDroppedItemNamesTheFolder)
{
    test::TempDir dir;
    // "Tool.app" is a directory on disk, yet it is to count as one item like a file.
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"out/Tool.app"_s));
    const QString file = test::makeTiff(dir.file(u"out/a.tif"_s));
    // A folder names itself; a file and an application bundle name the folder that contains them.
    // All three results end in a slash.
    const struct
    {
        QString dropped;
        QString savein;
    } cases[] = {
        {dir.file(u"out"_s), dir.file(u"out"_s) + u'/'},
        {file, dir.file(u"out"_s) + u'/'},
        {dir.file(u"out/Tool.app"_s), dir.file(u"out"_s) + u'/'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped.toStdString());
        EXPECT_EQ(AppShell::saveinForDrop(c.dropped), c.savein);
    }
}

// One reply and what the user sees of it. `userinitiated` is the only difference between several
// of the rows, as a check may also run silently.
struct UpdateCase
{
    const char* name;
    QByteArray body;
    int status;
    bool ok;
    bool userinitiated;
    QString shown;  // "" for nothing
};

TEST_F(Shell, TheUpdateCheckSpeaksAsItsOutcomeAsks)
{
    open();
    const QString offer =
        u"question: There is an Updated Version 5.1.10 available. Do You Want to Download It Now ?"_s;
    // An offer is made in both manners. "Up to date" and "cannot be reached" are said only to a
    // user who asked; the silent checks with those outcomes show nothing.
    const UpdateCase cases[] = {
        {"newer, asked by the user", "5.1.10\n", 200, true, true, offer},
        {"newer, silent", "5.1.10", 200, true, false, offer},
        {"same", "5.1.9\n", 200, true, true, u"message: You are currently up to date"_s},
        {"same, silent", "5.1.9", 200, true, false, {}},
        {"older", "5.0.20", 200, true, true, u"message: You are currently up to date"_s},
        {"error page", "9.9.9", 503, true, true,
         u"message: Our Update Server cannot be reached at the moment. Please try again later"_s},
        {"error page, silent", "<html>9.9</html>", 200, true, false, {}},
        {"timeout", "", 0, false, true,
         u"message: Our Update Server cannot be reached at the moment. Please try again later"_s},
        {"oversize, silent", "", 200, false, false, {}},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the check starts, because the fetch reads it on another thread.
        m_fetcher.reply = {c.ok, c.status, c.body, {}};
        // An answer is prepared for each case, although only an offer asks a question.
        m_dialogs.queue({u"Yes"_s});
        const qsizetype before = m_dialogs.shown().size();
        m_opened.clear();
        bool finished = false;
        // `finished` belongs to this round, so the connection is cut before the round ends and the
        // variable disappears.
        const auto connection = QObject::connect(m_shell.get(), &AppShell::updateCheckFinished,
                                                 [&finished] { finished = true; });
        m_shell->CheckforUpdates(c.userinitiated);
        ASSERT_TRUE(test::waitUntil([&] { return finished; }));
        QObject::disconnect(connection);
        if (c.shown.isEmpty()) {
            EXPECT_EQ(m_dialogs.shown().size(), before);
        } else {
            ASSERT_EQ(m_dialogs.shown().size(), before + 1);
            EXPECT_EQ(m_dialogs.shown().last(), c.shown);
        }
        // "Yes" to an offer opens one address for the download; the other outcomes open nothing.
        EXPECT_EQ(m_opened.size(), c.shown == offer ? 1 : 0);
        // Uses up an answer nobody asked for, so the next case starts with an empty queue. This
        // may add to the shown dialogs, which is why `before` is taken anew in each round.
        while (m_dialogs.pending() > 0)
            m_dialogs.message(nullptr, {});
    }
    EXPECT_EQ(m_fetcher.asked.scheme(), u"https"_s);
}

// What the program ships beside itself: its picture in the About window and as the
// window's icon, and the help document that Help opens.
TEST_F(Shell, TheAboutPictureTheIconAndTheHelpAreShipped)
{
    open();
    // The smallest and the largest size checked, 16 and 256 pixels, have to be in the icon itself;
    // a scaled picture would not be listed here.
    const QList<QSize> sizes = m_window->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16))) << sizes.size();
    EXPECT_TRUE(sizes.contains(QSize(256, 256))) << sizes.size();

    ASSERT_TRUE(m_shell->trigger(u"FileAbout"_s, nullptr));
    auto* about = m_window->findChild<QDialog*>(u"About"_s);
    ASSERT_NE(about, nullptr);
    auto* picture = about->findChild<QLabel*>(u"ImageMBS1"_s);
    ASSERT_NE(picture, nullptr);
    const QPixmap shown = picture->pixmap();
    EXPECT_FALSE(shown.isNull());
    // The picture may be smaller than its place of 200 by 192 but not larger.
    EXPECT_LE(shown.width(), 200);
    EXPECT_LE(shown.height(), 192);
    const QString screens = QStringLiteral(QRVN_TEST_OUTPUT_DIR "/screens");
    QDir().mkpath(screens);
    // The picture of the window is written for people to look at; no check depends on it.
    about->grab().save(screens + u"/about.png"_s);
    about->close();

    ASSERT_TRUE(m_shell->trigger(u"HelpQuorvaneHelp"_s, nullptr));
    ASSERT_EQ(m_opened.size(), 1);
    const QString help = m_opened.first().toLocalFile();
    EXPECT_TRUE(help.endsWith(u"/quorvane.pdf"_s)) << help.toStdString();
    // Opens the document and counts its pages, so a file that has the right name but is no
    // readable PDF fails.
    EXPECT_GE(test::pdfPageCount(help), 2);
}

// The Window menu has the main window's standard commands.
TEST_F(Shell, TheWindowMenuMinimisesAndZooms)
{
    open();
    // The same command is given twice, as it switches: the first maximises the window and the
    // second restores it.
    ASSERT_TRUE(m_shell->trigger(u"WindowZoom"_s, nullptr));
    EXPECT_TRUE(m_window->windowState() & Qt::WindowMaximized);
    ASSERT_TRUE(m_shell->trigger(u"WindowZoom"_s, nullptr));
    EXPECT_FALSE(m_window->windowState() & Qt::WindowMaximized);
    ASSERT_TRUE(m_shell->trigger(u"WindowMinimize"_s, nullptr));
    EXPECT_TRUE(m_window->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(m_shell->menus().command(u"WindowMinimize"_s)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_M));
}

TEST_F(Shell, MenusCarryTheirCommands)
{
    open();
    // The order counts: the commands are compared in the order in which the menus list them.
    const QStringList names{u"FileLoadSettingsProfile"_s,
                            u"FileSaveSettingsProfile"_s,
                            u"FileQuit"_s,
                            u"EditUndo"_s,
                            u"EditCut"_s,
                            u"EditCopy"_s,
                            u"EditPaste"_s,
                            u"EditClear"_s,
                            u"EditSelectAll"_s,
                            u"WindowMinimize"_s,
                            u"WindowZoom"_s,
                            u"FileAbout"_s,
                            u"HelpQuorvaneHelp"_s,
                            u"Checkforupdatesitem"_s};
    QStringList shown;
    for (QAction* a : m_shell->menus().commands())
        shown << a->objectName();
    EXPECT_EQ(shown, names);
    EXPECT_EQ(m_shell->menus().command(u"EditCopy"_s)->shortcut(),
              QKeySequence(QKeySequence::Copy));

    // Edit commands act on the focused text field.
    QWidget* field = m_window->widget(u"combinefilename"_s);
    ASSERT_NE(field, nullptr);
    m_window->activateWindow();
    field->setFocus();
    // The focus has to have arrived before the command is given, since the command looks for the
    // focused field at that moment.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field; }));
    ASSERT_TRUE(m_shell->trigger(u"EditSelectAll"_s, nullptr));
    // Clearing acts on the selected text, so the field becomes empty only because the whole text
    // was selected just before.
    ASSERT_TRUE(m_shell->trigger(u"EditClear"_s, nullptr));
    EXPECT_EQ(text(u"combinefilename"_s), QString());
}

}  // namespace
}  // namespace qrvn
