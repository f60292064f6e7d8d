/*
 * Drives whole conversion runs through the controller, from Start to the signal that a run has
 * ended. A test fills the control model and the input list, calls dostart, and then either finds a
 * refusal message or waits for the end and examines the log, the progress controls and the error
 * list files. Rows are processed off the test's thread, so the row start observer is the way to
 * act at a known point inside a run. The log shows the newest text first, which is why "All Done"
 * is expected at its beginning.
 */
#include "engine/context/ConversionChoices.h"
#include "engine/controller/ConversionController.h"
#include "inputlist/ConversionList.h"
#include "inputlist/JobTable.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/OutputModes.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace qrvn {
namespace {

using test::TempDir;
using test::waitUntil;

// Sets up a request that lacks only its rows: blank controls, the single page TIFF mode and a
// temporary folder to save in. The spies record the messages and run ends that the tests wait for
// or count.
class ControlCenterRun : public ::testing::Test
{
protected:
    ControlCenterRun()
        : controls(ControlModel::createMainWindow()), list(*controls), controller(*controls),
          messages(&controller, &ConversionController::messageBox),
          ended(&controller, &ConversionController::runEnded)
    {
        controls->clearAll();
        controls->popup(QStringLiteral("imageformat")).selectText(outputmode::SinglePageTiff);
        controls->text(QStringLiteral("savein")).setText(out.path() + QLatin1Char('/'));
    }

    // Rows of files that do not exist: each row fails to load (and is listed in the error
    // list), which is all most of the frame needs. With `readable`, one-page TIFF files
    // named in1.tif ... that convert.
    void addRows(int count, bool readable = false)
    {
        std::vector<ListRow> rows;
        for (int i = 0; i < count; ++i) {
            ListRow row;
            row.fileName = readable ? QStringLiteral("in%1.tif").arg(i + 1)
                                    : QStringLiteral("missing%1.tif").arg(i + 1);
            if (readable)
                test::makeTiff(out.file(row.fileName));
            row.pageRange = QStringLiteral("1");
            row.folderPath = out.path();
            row.baseFolder = JobTable::NoBaseFolder;
            rows.push_back(row);
        }
        // Rows are added to those already listed, so a test that needs an exact number again has
        // to empty the list first.
        list.appendRows(rows);
    }

    bool runToEnd()
    {
        // Counts the ends recorded so far, so a test that starts several runs must clear the spy
        // before each one; otherwise this returns at once on an earlier run's end.
        return waitUntil([&] { return ended.count() > 0; });
    }
    QString log() const { return controls->text(QStringLiteral("statustext")).text(); }
    QStringList errorLists() const
    {
        return QDir(out.path())
            .entryList({QStringLiteral("QRVN Error List *.txt")}, QDir::Files, QDir::Name);
    }
    // The log line of the run's one error-list file.
    QString errorListLine() const
    {
        // With no file or several, the text returned matches no log line, so the comparison in the
        // calling test fails with a readable reason.
        const QStringList files = errorLists();
        return files.size() != 1
                   ? QStringLiteral("(not one error list)")
                   : QStringLiteral("There are some files which cannot be processed. "
                                    "You can find the list at ") +
                         QFileInfo(out.file(files.first())).absoluteFilePath() + QLatin1Char('\n');
    }

    // Members are built in this order and destroyed in reverse. The list and the controller are
    // given the control model and the spies watch the controller, so each must come after what it
    // uses; the folder goes last, once nothing can write to it.
    TempDir out;
    std::unique_ptr<ControlModel> controls;
    ConversionList list;
    ConversionController controller;
    QSignalSpy messages;
    QSignalSpy ended;
};

TEST_F(ControlCenterRun, RefusesIncompleteRequests)
{
    struct Case
    {
        const char* name;
        QString mode;
        QString savein;
        QString combine;
        int rows;
        QString message;
        // Empty where the focus is expected to stay where it was.
        QString focus;
    };
    // Fields holding only spaces count as blank. Each case has one thing wrong with it, so the
    // message tells which check refused. The folder message names the path without the slash that
    // was typed after it.
    const Case cases[] = {
        {"blank save-in folder", outputmode::SinglePageTiff, QStringLiteral("   "), QString(), 1,
         QStringLiteral("Please Enter the Save In Folder Details Before Proceeding"),
         QStringLiteral("saveinbtn")},
        {"merge PDF without a name", outputmode::MergePdf, out.path(), QStringLiteral("  "), 1,
         QStringLiteral("Please Enter the MultiTIFF/PDF Filename Before Proceeding"),
         QStringLiteral("combinefilename")},
        {"merge TIFF without a name", outputmode::MergeMultipageTiff, out.path(), QString(), 1,
         QStringLiteral("Please Enter the MultiTIFF/PDF Filename Before Proceeding"),
         QStringLiteral("combinefilename")},
        {"empty list", outputmode::SinglePageTiff, out.path(), QString(), 0,
         QStringLiteral("There is no file to process"), QString()},
        {"a file as save-in folder", outputmode::SinglePageTiff, out.file("notafolder") + "/",
         QString(), 1,
         QStringLiteral("The Save In Folder ") + out.file("notafolder") +
             QStringLiteral(" is a File, not a Folder. Please Choose a Folder Before Proceeding"),
         QStringLiteral("saveinbtn")},
        {"a file as save-in folder, PDF mode", outputmode::MergePdf, out.file("notafolder"),
         QStringLiteral("Combine.pdf"), 1,
         QStringLiteral("The Save In Folder ") + out.file("notafolder") +
             QStringLiteral(" is a File, not a Folder. Please Choose a Folder Before Proceeding"),
         QStringLiteral("saveinbtn")},
    };
    // The cases hold only the path; the file itself has to exist before the first Start that
    // checks it.
    test::writeFile(out.file("notafolder"), "a file");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controls->list(QStringLiteral("Listbox1")).removeAllRows();
        addRows(c.rows);
        controls->popup(QStringLiteral("imageformat")).selectText(c.mode);
        controls->text(QStringLiteral("savein")).setText(c.savein);
        controls->text(QStringLiteral("combinefilename")).setText(c.combine);
        // Puts the focus on a control that no refusal chooses, so a move to the faulty field can
        // be seen, as can the lack of one for the empty list.
        controls->setFocus(QStringLiteral("statustext"));
        messages.clear();

        controller.dostart();

        // Exactly one message: the first check that fails ends the request, and the later ones are
        // not reached.
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(), c.message);
        EXPECT_EQ(controls->focused(), c.focus.isEmpty() ? QStringLiteral("statustext") : c.focus);
        EXPECT_FALSE(controller.runActive());
        EXPECT_FALSE(controller.updatetimer().isActive());
    }
}

// The run works on its own copy of the list: edits, removals and the row's passwords
// after Start reach nothing of it, and its passwords are gone once it has ended.
TEST_F(ControlCenterRun, EditsDuringARunChangeNothingInItAndItsPasswordsEndWithIt)
{
    // The files must be readable, since the log is later searched for the second one being
    // processed.
    addRows(2, true);
    list.model().setRowValue(0, ConversionList::UnlockPasswordRole, QStringLiteral("unlock"));
    list.editCell(0, ConversionList::PdfUserPassword, QStringLiteral("user"));
    controller.dostart();
    ASSERT_TRUE(controller.runActive());
    // A copy taken right after Start, against which the controller's own table is compared once
    // the visible list has been changed.
    const JobTable atStart = controller.filelist();
    EXPECT_EQ(atStart.cell(0, JobTable::Password), QStringLiteral("unlock"));

    // The second row is first given an unusable page range and then removed. Either change would
    // keep in2.tif from being processed if the run still read the visible list.
    list.editCell(1, ConversionList::PageRange, QStringLiteral("abc"));
    list.editCell(0, ConversionList::Title, QStringLiteral("late"));
    list.setSelectedRow(1);
    list.contextMenuItemSelected(QStringLiteral("Remove"));
    for (qint64 r = 0; r < 2; ++r)
        EXPECT_EQ(controller.filelist().row(r), atStart.row(r));

    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(log().contains(QStringLiteral("in2.tif is being Processed"))) << qPrintable(log());
    for (int column : {JobTable::Password, JobTable::UserPassword, JobTable::MasterPassword})
        EXPECT_EQ(controller.filelist().cell(0, column), QString()) << column;
    // Only the passwords are wiped at the end; the rest of the run's table can still be read.
    EXPECT_EQ(controller.filelist().cell(1, JobTable::FileName), QStringLiteral("in2.tif"));
}

TEST_F(ControlCenterRun, OneFileOneMultipageTiffNeedsNoName)
{
    // Here each output is named after its input, so the blank name field is accepted, unlike in
    // the merging modes.
    controls->popup(QStringLiteral("imageformat")).selectText(outputmode::OneFileOneMultipageTiff);
    addRows(1);
    controller.dostart();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(runToEnd());
}

TEST_F(ControlCenterRun, PreparesTheRunAndRefusesASecondStart)
{
    addRows(7);
    std::atomic<bool> release{false};
    std::atomic<int> rowsSeen{0};
    // Holds the run at the start of a row until the test lets go, so the state during a run can be
    // examined without a race. The flag and the counter are atomic because two threads use them.
    controller.setRowStartObserver([&](qint64) {
        ++rowsSeen;
        while (!release.load())
            QThread::yieldCurrentThread();
    });
    controller.status().setBoliao(true);  // left over from an earlier run
    int saves = 0;
    controller.setBeforeStart([&saves] { ++saves; });

    controller.dostart();
    // The bar counts rows: it starts at 0 and its maximum is the 7 rows added above.
    const RangeControl& bar = controls->range(QStringLiteral("ProgressBar1"));
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(bar.maximum(), 7);
    EXPECT_TRUE(controls->control(QStringLiteral("ProgressWheel1")).isVisible());
    EXPECT_FALSE(controller.status().boliao());
    EXPECT_TRUE(controller.updatetimer().isActive());
    EXPECT_TRUE(controller.runActive());

    // A second Start while the first run is prepared or running starts nothing.
    controller.dostart();
    // Waits until the run is really inside its first row, so the next Start meets a run at work
    // and not just one being prepared.
    EXPECT_TRUE(waitUntil([&] { return rowsSeen.load() == 1; }));
    controller.dostart();
    // Has to be reached whatever was found before, so the checks between Start and here are EXPECT
    // and not ASSERT: an early return would leave the observer waiting on a flag that no longer
    // exists.
    release = true;
    ASSERT_TRUE(runToEnd());
    // Had another Start been let through, its rows and its end would have been counted as well.
    EXPECT_EQ(rowsSeen.load(), 7);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(messages.count(), 0);
    // Only the Start that was not ignored saved the settings.
    EXPECT_EQ(saves, 1);
}

TEST_F(ControlCenterRun, TheSettingsAreSavedBeforeTheRequestIsChecked)
{
    // What the window does before the checks (typed fields followed, settings saved) is
    // what the checks and the run see.
    controller.setBeforeStart(
        [this] { controls->text(QStringLiteral("savein")).setText(QString()); });
    // With a row in the list, the folder blanked by the callback is the only thing left to refuse.
    // The fixture had filled it in, so the message shows that the callback ran first.
    addRows(1);
    controller.dostart();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(),
              QStringLiteral("Please Enter the Save In Folder Details Before Proceeding"));
    EXPECT_FALSE(controller.runActive());
}

TEST_F(ControlCenterRun, EndOfRunWithoutErrorsWritesNoFile)
{
    addRows(2, true);
    controller.dostart();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(log().startsWith(QStringLiteral("\nAll Done\n")));
    // Searched for anywhere in the log, since later lines stand above it.
    EXPECT_TRUE(log().contains(QStringLiteral("in2.tif is being Processed\n")));
    EXPECT_EQ(controls->range(QStringLiteral("ProgressBar1")).value(), 2);
    EXPECT_FALSE(controls->control(QStringLiteral("ProgressWheel1")).isVisible());
    EXPECT_FALSE(controller.status().isrunning());
    EXPECT_FALSE(controller.updatetimer().isActive());
    EXPECT_TRUE(errorLists().isEmpty());
}

TEST_F(ControlCenterRun, ErrorListFileNameAndContent)
{
    // The time is written without colons, which Windows does not allow in file names.
    EXPECT_EQ(ConversionController::errorListFileName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("QRVN Error List 2026-01-02 030405.txt"));

    addRows(2);
    JobStatus* status = &controller.status();
    // Row numbers passed to the observer start at 0, hence the + 1 for the file name. It is called
    // before the row is loaded, so its entry precedes the row's own in the list.
    controller.setRowStartObserver([status](qint64 row) {
        status->appendError(QStringLiteral("\n/scans/in%1.tif").arg(row + 1));
    });
    controller.dostart();
    ASSERT_TRUE(runToEnd());

    const QStringList files = errorLists();
    ASSERT_EQ(files.size(), 1);
    QFile file(QDir(out.path()).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The observer's entries, and each row that failed to load.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("\n/scans/in1.tif\n%1/missing1.tif\n/scans/in2.tif\n%1/missing2.tif\n")
                  .arg(out.path()));
    EXPECT_TRUE(log().startsWith(QStringLiteral("\nAll Done\n") + errorListLine()));
    // The entries are dropped once they are in the file, so the next run does not list them again.
    EXPECT_TRUE(controller.status().errorlist().isEmpty());
}

TEST_F(ControlCenterRun, ErrorListsOfTheSameSecondAreBothKept)
{
    addRows(1);
    JobStatus* status = &controller.status();
    int run = 0;
    // The run number is captured by reference, so one observer serves all three runs. It changes
    // only after a run has ended, when no row can be reading it.
    controller.setRowStartObserver([status, &run](qint64) {
        status->appendError(QStringLiteral("\n/scans/run%1.tif").arg(run));
    });
    // Three runs that end in the same second; none replaces another's list.
    controller.setClock([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
    for (run = 1; run <= 3; ++run) {
        // Without this the second wait would be satisfied by the first run's end.
        ended.clear();
        controller.dostart();
        ASSERT_TRUE(runToEnd());
    }
    // The contents are joined because the test asks only that no run's entry is lost, not which
    // file holds it.
    QByteArray all;
    for (const QString& name : errorLists()) {
        QFile file(QDir(out.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        all += file.readAll();
    }
    QStringList names = errorLists();
    names.sort();
    // The first list keeps the plain name and later ones are numbered from 2. The numbered names
    // sort ahead of it because a space comes before a dot.
    EXPECT_EQ(names, (QStringList{QStringLiteral("QRVN Error List 2026-01-02 030405 (2).txt"),
                                  QStringLiteral("QRVN Error List 2026-01-02 030405 (3).txt"),
                                  QStringLiteral("QRVN Error List 2026-01-02 030405.txt")}));
    for (int r = 1; r <= 3; ++r)
        EXPECT_TRUE(all.contains(QStringLiteral("/scans/run%1.tif").arg(r).toUtf8()));
}

TEST_F(ControlCenterRun, UnwritableErrorListStillEndsTheRun)
{
    addRows(1);
    // The save-in folder goes away during the run.
    const QString gone = out.file(QStringLiteral("gone"));
    // The folder has to exist at Start and vanish only once the run is under way.
    ASSERT_TRUE(QDir().mkpath(gone));
    controls->text(QStringLiteral("savein")).setText(gone);
    JobStatus* status = &controller.status();
    controller.setRowStartObserver([status, gone](qint64) {
        QDir(gone).removeRecursively();
        status->appendError(QStringLiteral("\n/a/b.tif"));
    });
    controller.dostart();
    ASSERT_TRUE(runToEnd());
    // The failure to save is reported where the list's location would otherwise stand, and the run
    // is still closed down in full.
    EXPECT_TRUE(log().startsWith(QStringLiteral(
        "\nAll Done\nThe list of files which cannot be processed could not be saved in ")));
    EXPECT_FALSE(controller.updatetimer().isActive());
    EXPECT_FALSE(controller.status().isrunning());
}

TEST_F(ControlCenterRun, StopEndsTheRunBeforeTheNextRow)
{
    addRows(3);
    ConversionController* c = &controller;
    // Row 2 is the third row. The stop is noticed after the observer returns and before the row is
    // loaded, so missing3.tif never reaches the log.
    controller.setRowStartObserver([c](qint64 row) {
        if (row == 2)
            c->stop();
    });
    controller.status().setPleasestop(true);  // a stop before the run has no effect
    controller.dostart();
    ASSERT_TRUE(runToEnd());
    // Reading downwards goes back in time: the end, the error list, the stop, and then the second
    // row's loading error.
    EXPECT_TRUE(log().startsWith(QStringLiteral("\nAll Done\n") + errorListLine() +
                                 QStringLiteral("Processing Terminated by User \n"
                                                "There is an error loading missing2.tif")));
    EXPECT_FALSE(log().contains(QStringLiteral("missing3.tif")));
    // The second row failed to load, so its row end never ran.
    EXPECT_EQ(controller.status().nowvalue(), 1);
    // The bar is filled at the end of a run, here to the row count of 3, even though the last row
    // was not processed.
    EXPECT_EQ(controls->range(QStringLiteral("ProgressBar1")).value(), 3);
}

TEST_F(ControlCenterRun, AnUnexpectedErrorEndsTheRunVisibly)
{
    addRows(2);
    // Thrown at the second row, on the run's thread. The run has to catch it there, as an
    // exception that left the thread would bring down the whole program.
    controller.setRowStartObserver([](qint64 row) {
        if (row == 1)
            throw std::runtime_error("disk on fire");
    });
    controller.dostart();
    ASSERT_TRUE(runToEnd());
    // The first row had already failed to load, so an error list is written even though the run
    // was cut short.
    EXPECT_TRUE(log().startsWith(
        QStringLiteral("\nAll Done\n") + errorListLine() +
        QStringLiteral("The run was ended by an unexpected error: disk on fire\n")));
    EXPECT_FALSE(controller.status().isrunning());
    EXPECT_FALSE(controller.runActive());

    // Start works again afterwards.
    controller.setRowStartObserver({});
    // The failed run's end is still recorded and would satisfy the wait below.
    ended.clear();
    controller.dostart();
    EXPECT_TRUE(runToEnd());
}

TEST_F(ControlCenterRun, PdfModesAreRefusedUntilTheyAreBuilt)
{
    addRows(1);
    // The name is given so that the merging modes are not refused for lacking one.
    controls->text(QStringLiteral("combinefilename")).setText(QStringLiteral("All.pdf"));
    for (const QString& mode : outputmode::all()) {
        SCOPED_TRACE(mode.toStdString());
        controls->popup(QStringLiteral("imageformat")).selectText(mode);
        // Emptied so that lines of an earlier mode's run are not taken for this one's.
        controller.status().setTexttoadd(QString());
        messages.clear();
        ended.clear();
        controller.dostart();
        // No PDF job has been handed to the controller in this test, so these modes are refused
        // and the focus goes to the format popup.
        if (isPdfMode(outputModeOf(mode))) {
            ASSERT_EQ(messages.count(), 1);
            EXPECT_EQ(messages.at(0).at(0).toString(),
                      QStringLiteral("The PDF output modes are not available yet. Please choose "
                                     "another output mode"));
            EXPECT_EQ(controls->focused(), QStringLiteral("imageformat"));
            EXPECT_FALSE(controller.runActive());
            EXPECT_FALSE(controller.updatetimer().isActive());
            // A refused request starts no run, so there is no end to wait for.
            continue;
        }
        EXPECT_EQ(messages.count(), 0);
        ASSERT_TRUE(runToEnd());
        EXPECT_TRUE(log().contains(QStringLiteral("missing1.tif")));
    }
}

TEST_F(ControlCenterRun, PdfModesRunTheDriverHandedIn)
{
    addRows(2);
    controls->text(QStringLiteral("combinefilename")).setText(QStringLiteral("All.pdf"));
    // No table has -1 rows, so the value shows whether the job was called at all.
    std::atomic<qint64> rows{-1};
    std::atomic<int> threads{0};
    controller.setThreadCount(3);
    // Stands in for the PDF driver and only records what it is given. It opens none of the listed
    // files, so the missing ones cause no errors and no error list line comes between "All Done"
    // and the job's own line.
    controller.setPdfJob([&](const ConversionSnapshot& snapshot, const JobTable& table,
                             JobStatus& status, const EngineEnvironment&, int workers,
                             const std::function<void(qint64)>&) {
        rows = table.rowCount();
        threads = workers;
        // The job's line holds the mode taken from the snapshot, so the log check below ties each
        // run to the mode chosen for it.
        status.addLine(snapshot.mimageformat);
    });
    for (const QString& mode : outputmode::all()) {
        if (!isPdfMode(outputModeOf(mode)))
            continue;
        SCOPED_TRACE(mode.toStdString());
        controls->popup(QStringLiteral("imageformat")).selectText(mode);
        ended.clear();
        controller.dostart();
        ASSERT_TRUE(runToEnd());
        EXPECT_TRUE(log().startsWith(QStringLiteral("\nAll Done\n") + mode)) << qPrintable(log());
        EXPECT_EQ(rows.load(), 2);
        // The worker count set on the controller reaches the job unchanged, although there are
        // only two rows.
        EXPECT_EQ(threads.load(), 3);
    }
}

}  // namespace
}  // namespace qrvn
