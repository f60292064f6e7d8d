/*
 * Runs FileImport against a real ConversionList and main window ControlModel and checks what
 * reaches the user: the rows, the status line, the log and the file counter. An import call
 * returns whether gathering began; the work then ends with the finished signal, whose first
 * argument is the status line, so the tests start a call and wait for that signal. Scripted
 * objects answer the password prompt and the sub-folder question. One test blocks the prompt on a
 * condition variable so that it can edit the list while files are still being added. The suffix
 * and filter tables are checked on their own.
 */
#include "inputlist/FileImport.h"

#include "inputlist/ConversionList.h"
#include "inputlist/InputFileTypes.h"
#include "inputlist/ScriptedPasswordPrompt.h"
#include "inputlist/SubFolderQuestion.h"
#include "mainwindow/ControlModel.h"
#include "platform/pdf/PageCounter.h"
#include "platform/worker/LentHelpers.h"
#include "platform/worker/WorkerProgram.h"
#include "support/ListChecks.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace qrvn {
namespace {

using test::TempDir;
using L = ConversionList;

// Gives the answer set beforehand in `yes` and counts the calls, so a test can check that an
// import asked exactly once.
class Answer : public SubFolderQuestion
{
public:
    bool askSubFolders() override
    {
        ++asked;
        return yes;
    }
    bool yes = false;
    int asked = 0;
};

class FileImportTest : public ::testing::Test
{
protected:
    QStringList names() const { return test::listedNames(list); }
    // The status line of the gathering started by `started`, once it has ended.
    QString finish(bool started)
    {
        // A refused start emits no signal to wait for. The marker text makes the caller's
        // comparison fail at once and shows why.
        if (!started)
            return QStringLiteral("(not started)");
        // The spy is attached after the import call has returned, so this relies on finished
        // arriving later, while waitUntil runs, and not from inside the call.
        QSignalSpy done(&import, &FileImport::finished);
        if (!test::waitUntil([&] { return done.count() > 0; }))
            return QStringLiteral("(did not end)");
        return done.at(0).at(0).toString();
    }
    // The newest line stands first, which is why the tests expect new text followed by the text
    // read before the import.
    QString log() const { return controls->text(QStringLiteral("statustext")).text(); }

    // The order of these members matters: the list is built from the controls, and the import from
    // everything above it. As the last member, the import is also destroyed before the objects it
    // was given.
    TempDir dir;
    std::unique_ptr<ControlModel> controls{ControlModel::createMainWindow()};
    ConversionList list{*controls};
    ScriptedPasswordPrompt prompt;
    Answer question;
    FileImport import{*controls, list, prompt, question};
};

TEST_F(FileImportTest, ADropKeepsItsSupportedFilesAndSaysHowManyRowsCame)
{
    // Each entry tests one rule of a drop: an upper-case suffix is accepted, .txt and .jfif are
    // not, and a folder does not pass as a PDF because of its name.
    test::makeTiff(dir.file(QStringLiteral("a.tif")));
    test::makeInfoPdf(dir.file(QStringLiteral("c.PDF")), 2, {});
    test::writeFile(dir.file(QStringLiteral("notes.txt")), "x");
    test::writeFile(dir.file(QStringLiteral("photo.jfif")), "x");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.pdf")));
    const QString before = log();

    // Five paths go in and two rows come out. c.PDF is given first but a.tif is listed first, so
    // the rows do not follow the order of the drop.
    EXPECT_EQ(finish(import.dropFiles(
                  {dir.file(QStringLiteral("c.PDF")), dir.file(QStringLiteral("notes.txt")),
                   dir.file(QStringLiteral("a.tif")), dir.file(QStringLiteral("photo.jfif")),
                   dir.file(QStringLiteral("folder.pdf"))})),
              QStringLiteral("2 Documents and Images added to the list"));
    EXPECT_EQ(names(), (QStringList{"a.tif", "c.PDF"}));
    EXPECT_EQ(log(), QStringLiteral("2 Documents and Images added to the list\n") + before);
    EXPECT_EQ(controls->text(QStringLiteral("totalCount")).text(),
              QStringLiteral("Total Files On List : 2"));

    // Nothing kept: no gathering, no line.
    EXPECT_FALSE(import.dropFiles({dir.file(QStringLiteral("folder.pdf"))}));
    // A rejected file still gives its line.
    EXPECT_EQ(finish(import.dropFiles({dir.file(QStringLiteral("missing.tif"))})),
              QStringLiteral("0 Documents and Images added to the list"));
    // loadfiles takes the .jfif that a drop leaves out. The file holds a single letter, so its row
    // does not depend on a readable picture.
    EXPECT_EQ(finish(import.loadfiles({dir.file(QStringLiteral("photo.jfif"))})),
              QStringLiteral("1 Documents and Images added to the list"));
    EXPECT_EQ(import.thefolder(), dir.path());
}

// A folder import with a link back up to its root and a link out of its tree ends, takes
// each file once and counts its rows right.
TEST_F(FileImportTest, NamesTheFilesWhoseReaderDiedTwice)
{
    // The fault is raised inside the helper process, so without that program there is nothing to
    // stop and the test is skipped.
    if (platform::workerProgram().isEmpty())
        GTEST_SKIP() << "no qrvn-worker helper";
    const QString good = test::makePdf(dir.file(QStringLiteral("good.pdf")), 1);
    const QString bad = test::makePdf(dir.file(QStringLiteral("bad.pdf")), 1);
    const QString once = test::makePdf(dir.file(QStringLiteral("once.pdf")), 1);
    // Every helper dies on opening bad.pdf.
    platform::LentHelpers::instance().end();
    test::ScopedEnvironment fault("QRVN_WORKER_FAULT", "segv:open:bad.pdf");
    const QString before = log();
    const QString line = finish(import.dropFiles({good, bad, once}));
    fault.restore();
    // Helpers started under the fault still carry it after the variable is restored, so they are
    // ended too and later tests get new ones.
    platform::LentHelpers::instance().end();

    // The count covers rows added, not files offered: three were dropped and two came through. The
    // failure does not stop the batch, as once.pdf follows bad.pdf and is still listed.
    EXPECT_EQ(line, QStringLiteral("2 Documents and Images added to the list"));
    EXPECT_EQ(names(), (QStringList{"good.pdf", "once.pdf"}));
    // The file that failed is named in the log, below the status line and above the older text.
    // The finished signal carries the status line alone.
    EXPECT_EQ(log(), QStringLiteral("2 Documents and Images added to the list\n"
                                    "bad.pdf was not added: its pages could not be counted (the "
                                    "reader stopped). Add it again.\n") +
                         before);
}

TEST_F(FileImportTest, AFolderImportEndsOnLinkLoopsAndStaysInItsTree)
{
    const TempDir outside;
    test::makeImage(outside.file(QStringLiteral("elsewhere.png")), 8, 8, "PNG");
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("sub/deeper")));
    ASSERT_TRUE(root.mkpath(QStringLiteral(".hidden")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("Viewer.app")));
    // The last three pictures must stay out of every result: one lies in a hidden folder, one is a
    // hidden file and one sits inside an .app folder.
    for (const char* name : {"a.png", "b.PNG", "c.jpg", "sub/d.png", "sub/deeper/e.png",
                             ".hidden/f.png", ".g.png", "Viewer.app/h.png"})
        test::makeImage(dir.file(QString::fromLatin1(name)), 8, 8, "PNG");
    // `up` leads back to the root and would make a naive walk endless. `again` gives sub a second
    // path, so d.png and e.png could be taken twice. `out` leads to elsewhere.png, which is not
    // below the chosen folder.
    ASSERT_TRUE(QFile::link(dir.path(), dir.file(QStringLiteral("sub/deeper/up"))));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("sub")), dir.file(QStringLiteral("again"))));
    ASSERT_TRUE(QFile::link(outside.path(), dir.file(QStringLiteral("out"))));

    // The line says "Document" for 0 and 1 and "Documents" from 2 on, and unlike a drop it does
    // not mention images. An empty filter takes all supported types, here a.png, b.PNG and c.jpg.
    const struct
    {
        bool subFolders;
        const char* filter;
        QStringList rows;
        const char* line;
    } cases[] = {
        {false, "Include Only PNG Images", {"a.png", "b.PNG"}, "2 Documents added to the list"},
        {true,
         "Include Only PNG Images",
         {"a.png", "b.PNG", "d.png", "e.png"},
         "4 Documents added to the list"},
        {false, "Include Only JPEG Images", {"c.jpg"}, "1 Document added to the list"},
        {false, "Include Only PDF Documents", {}, "0 Document added to the list"},
        {false, "", {"a.png", "b.PNG", "c.jpg"}, "3 Documents added to the list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.subFolders ? " with sub-folders" : ""));
        // The same files are imported by several cases, so the list is emptied to let each case
        // see its own rows alone.
        list.clear();
        question.yes = c.subFolders;
        const int asked = question.asked;
        EXPECT_EQ(finish(import.loadfolders(dir.path(), QString::fromLatin1(c.filter))),
                  QString::fromLatin1(c.line));
        // The question comes once per import, also when the answer is no or when no file matches
        // the filter.
        EXPECT_EQ(question.asked, asked + 1);
        QStringList rows = names();
        // Sorting both ignores case, so that b.PNG stays next to a.png, and leaves the order in
        // which the scan finds files out of the test.
        rows.sort(Qt::CaseInsensitive);
        EXPECT_EQ(rows, c.rows);
        // Rows from sub-folders also carry the chosen root as base folder: d.png lies in sub, yet
        // its cell holds the root.
        for (int r = 0; r < list.rowCount(); ++r)
            EXPECT_EQ(list.model().cell(r, L::BaseFolder), QDir::toNativeSeparators(dir.path()));
    }
    EXPECT_EQ(import.thefolder(), dir.path());
}

TEST(InputFileTypes, FiltersOfTheListsTargets)
{
    EXPECT_EQ(
        inputfiletypes::all(),
        QStringLiteral("image/all;application/pdf;image/x-tiff;image/png;image/tiff;image/jpeg"));
    for (const char* name : {"a.tif", "scan.tiff", "c.PDF", "d.jpg", "e.JPE", "f.jpeg", "g.png"})
        EXPECT_TRUE(inputfiletypes::isDroppedInput(QString::fromLatin1(name))) << name;
    // The last suffix decides, so a.pdf.txt is refused, and a bare "pdf" without a dot has no
    // suffix at all.
    for (const char* name : {"photo.jfif", "notes.txt", "pdf", "a.pdf.txt"})
        EXPECT_FALSE(inputfiletypes::isDroppedInput(QString::fromLatin1(name))) << name;
    // The open dialog offers jfif although a drop refuses it; the two sets differ on purpose in
    // these expectations.
    EXPECT_EQ(inputfiletypes::openDialogTypes(),
              (QStringList{"pdf", "tiff", "tif", "png", "jpg", "jpe", "jpeg", "jfif"}));
    const QStringList all{".JPG", ".JPEG", ".JPE", ".JFIF", ".TIF", ".TIFF", ".PDF", ".PNG"};
    EXPECT_EQ(
        inputfiletypes::folderImportSuffixes(QStringLiteral("Include All Supported File Types")),
        all);
    // An unknown filter text falls back to the full set instead of matching nothing.
    EXPECT_EQ(inputfiletypes::folderImportSuffixes(QStringLiteral("Something else")), all);
    EXPECT_EQ(inputfiletypes::folderImportSuffixes(QStringLiteral("Include Only TIFF Documents")),
              (QStringList{".TIF", ".TIFF"}));
}

// A prompt that holds the adding thread until the test lets it go.
class HeldPrompt : public PasswordPrompt
{
public:
    PasswordAnswer askpassword(const PasswordRequest&) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_asked = true;
        // The predicate handles spurious wake-ups and a release that came before the wait. Once
        // released, the prompt stays open and later calls return at once.
        m_changed.wait(lock, [&] { return m_released; });
        // This is a default-made answer without a password, and the locked file is then left out
        // of the list.
        return {};
    }
    bool asked()
    {
        // The adding thread writes m_asked while the test thread polls it, so both sides need the
        // lock.
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }
    void release()
    {
        {
            // The inner block ends the lock before the notify, so the woken thread can take the
            // mutex straight away.
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_released = false;
};

// While files are being added the list stays the user's: an edit is normalised as any
// other, and the new rows go after the rows there are.
TEST(FileImportWhileAdding, EditsMadeMeanwhileAreNormalised)
{
    TempDir dir;
    test::makeInfoPdf(dir.file(QStringLiteral("plain.pdf")), 2, {});
    test::makeLockedPdf(dir.file(QStringLiteral("plain.pdf")),
                        dir.file(QStringLiteral("locked.pdf")), QStringLiteral("pw"),
                        QStringLiteral("owner"));
    std::unique_ptr<ControlModel> controls(ControlModel::createMainWindow());
    ConversionList list(*controls);
    HeldPrompt prompt;
    Answer question;
    FileImport import(*controls, list, prompt, question);
    ListRow first;
    first.fileName = QStringLiteral("first.pdf");
    first.pageCount = 10;
    first.pageRange = QStringLiteral("1-10");
    first.pdf = true;
    list.appendRows({first});

    QSignalSpy done(&import, &FileImport::finished);
    // z.png is never written to disk; a PNG gets its row without being opened. locked.pdf is the
    // file that brings up the prompt.
    ASSERT_TRUE(import.dropFiles(
        {dir.file(QStringLiteral("locked.pdf")), dir.file(QStringLiteral("z.png"))}));
    // From here until release() the adding thread is held inside the prompt, so the checks between
    // run during an addition and do not depend on timing.
    ASSERT_TRUE(test::waitUntil([&] { return prompt.asked(); }));
    EXPECT_TRUE(import.isloading());
    // A second import is refused while one is running, and y.png does not show up in the final
    // rows.
    EXPECT_FALSE(import.dropFiles({dir.file(QStringLiteral("y.png"))}));
    // Page 0 is raised to 1, so "0-3" becomes "1-3". That range ends before page 10, so the flag
    // for all pages turns to "no".
    list.editCell(0, L::PageRange, QStringLiteral("0-3"));
    EXPECT_EQ(list.model().cell(0, L::PageRange), QStringLiteral("1-3"));
    EXPECT_EQ(list.model().cell(0, L::AllPagesFlag), QStringLiteral("no"));
    prompt.release();
    ASSERT_TRUE(test::waitUntil([&] { return done.count() > 0; }));
    EXPECT_FALSE(import.isloading());
    EXPECT_EQ(done.at(0).at(0).toString(),
              QStringLiteral("1 Documents and Images added to the list"));
    // The row from before keeps index 0, z.png follows it, and locked.pdf is missing because its
    // prompt gave no password.
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.model().cell(1, L::FileName), QStringLiteral("z.png"));
}

// The counter follows an addition after the rows of every hundredth file and at its end.
TEST_F(FileImportTest, TheCounterIsRefreshedEveryHundredFiles)
{
    QStringList files;
    // None of these 250 files exists. PNG names are enough to get rows, which keeps the test
    // quick.
    for (int i = 0; i < 250; ++i)
        files << dir.file(QStringLiteral("%1.png").arg(i, 3, 10, QLatin1Char('0')));
    QSignalSpy counts(&controls->text(QStringLiteral("totalCount")), &TextControl::textChanged);
    QSignalSpy done(&import, &FileImport::finished);
    ASSERT_TRUE(import.dropFiles(files));
    ASSERT_TRUE(test::waitUntil([&] { return done.count() > 0; }));
    QStringList seen;
    for (const QList<QVariant>& change : counts)
        seen << change.at(0).toString();
    // The counter changes three times for 250 rows. The first two texts say 101 and 201, not 100
    // and 200, and the last gives the final total.
    EXPECT_EQ(seen, (QStringList{"Total Files On List : 101", "Total Files On List : 201",
                                 "Total Files On List : 250"}));
}

}  // namespace
}  // namespace qrvn
