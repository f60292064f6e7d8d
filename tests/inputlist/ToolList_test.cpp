/*
 * Tests how PDF files get into a tool's list and where the tool's output goes. Files are made in a
 * temporary folder, turned into rows by the adder with a scripted password prompt, and then
 * followed through a whole list built on the main window's control model, where rows, log lines
 * and control states are compared. The later tests cover claimed output names and the save-in
 * folder text with its bookmark file, whose location depends on an environment variable that must
 * be set before the path is read.
 */
#include "inputlist/ToolList.h"

#include "inputlist/FolderField.h"
#include "inputlist/JobTable.h"
#include "inputlist/OutputClaims.h"
#include "inputlist/ScriptedPasswordPrompt.h"
#include "jobs/JobStatus.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ListModel.h"
#include "platform/system/WorkingFolder.h"
#include "support/FileChecks.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

using test::TempDir;

ToolList::Layout layoutOf(bool listMissing)
{
    ToolList::Layout layout;
    layout.list = controlname::bateslist;
    layout.log = controlname::batesstatus;
    layout.adder.listMissing = listMissing;
    // The page count is joined to the path, as in "/x/b.pdf|1", so a reader of the path column
    // sees both that the row came from the right file and how many pages were counted.
    layout.cells = [](const ToolRow& row) {
        return QStringList{row.name, row.path + QLatin1Char('|') + QString::number(row.pageCount)};
    };
    layout.pathColumn = 1;
    return layout;
}

TEST(ToolListAdder, TakesPdfFilesWithPagesAndAsksForTheLockedOnes)
{
    TempDir dir;
    const QString plain = test::makePdf(dir.file(QStringLiteral("plain.pdf")), 2);
    test::makeLockedPdf(plain, dir.file(QStringLiteral("locked.pdf")), QStringLiteral("user"),
                        QStringLiteral("owner"));
    test::makeLockedPdf(plain, dir.file(QStringLiteral("cancelled.pdf")), QStringLiteral("user"),
                        QStringLiteral("owner"));
    QFile::copy(plain, dir.file(QStringLiteral(".hidden.pdf")));
    QFile::copy(plain, dir.file(QStringLiteral("upper.PDF")));
    QFile::copy(plain, dir.file(QStringLiteral("other.pdfx")));
    test::writeFile(dir.file(QStringLiteral("damaged.pdf")), "%PDF-1.4 not a document");
    test::makePageTreePdf(dir.file(QStringLiteral("nested.pdf")), 1024, 3);
    // Deep enough to overflow the stack of a tree walk that recurses.
    test::makePageTreePdf(dir.file(QStringLiteral("chain.pdf")), 50000);
    // A name may appear twice with different options: missing.pdf gives no row by default but a
    // row of 0 pages when missing files are listed, and locked.pdf gives a row only where the
    // prompt is allowed.
    const struct
    {
        const char* name;
        bool listMissing;
        int pages;  // -1: no row
        const char* password;
        bool noPrompt = false;  // the list takes no locked files
    } cases[] = {
        {"plain.pdf", false, 2, ""},       {"upper.PDF", false, 2, ""},
        {".hidden.pdf", false, -1, ""},    {"other.pdfx", false, -1, ""},
        {"damaged.pdf", false, -1, ""},    {"missing.pdf", false, -1, ""},
        {"missing.pdf", true, 0, ""},      {"locked.pdf", false, 2, "user"},
        {"cancelled.pdf", false, -1, ""},  {"locked.pdf", false, -1, "", true},
        {"plain.pdf", false, 2, "", true}, {"nested.pdf", false, 3, ""},
        {"chain.pdf", false, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPasswordPrompt prompt;
        prompt.setAnswers(dir.file(QStringLiteral("locked.pdf")),
                          {QStringLiteral("wrong"), QStringLiteral("user")});
        // The one answer given is wrong, so this file is never opened and must yield no row,
        // unlike locked.pdf, whose second answer is right.
        prompt.setAnswers(dir.file(QStringLiteral("cancelled.pdf")), {QStringLiteral("wrong")});
        ToolListAdder adder(prompt, ToolListAdder::Options{true, c.listMissing, !c.noPrompt});
        const QString name = QString::fromLatin1(c.name);
        const std::optional<ToolRow> row = adder.rowFor(FilePair{dir.file(name), name});
        if (c.noPrompt) {
            EXPECT_TRUE(prompt.requests().isEmpty());
        }
        ASSERT_EQ(row.has_value(), c.pages >= 0);
        if (row) {
            EXPECT_EQ(row->pageCount, c.pages);
            EXPECT_EQ(row->password, QString::fromLatin1(c.password));
        }
    }
}

TEST(ToolListAdder, AnAdditionReadAheadGivesItsRowsAndPromptsInPathOrder)
{
    TempDir dir;
    const QString source = test::makePdf(dir.file(QStringLiteral("source.pdf")), 2);
    std::vector<FilePair> pairs;
    // More files than the pool has threads, every 7th locked, every 9th damaged; handed in
    // out of order.
    for (int i = 40; i > 0; --i) {
        // Two digits with a leading zero make path order the same as number order, f02 before f10,
        // so the expected rows can be built by counting up.
        const QString name = QStringLiteral("f%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
        const QString path = dir.file(name);
        // No number up to 40 is a multiple of both 7 and 9, so the order of these two checks
        // doesn't matter: 5 files are locked, 4 damaged and 31 plain.
        if (i % 7 == 0)
            test::makeLockedPdf(source, path, QStringLiteral("user"), QStringLiteral("owner"));
        else if (i % 9 == 0)
            test::writeFile(path, "%PDF-1.4 not a document");
        else
            QFile::copy(source, path);
        pairs.push_back(FilePair{path, name});
    }
    for (const bool askPasswords : {true, false}) {
        SCOPED_TRACE(askPasswords);
        // Names with the password that opened them after a "|"; the files asked for in turn,
        // each twice (a wrong password first).
        QStringList rows;
        QStringList prompts;
        for (int i = 1; i <= 40; ++i) {
            const QString name = QStringLiteral("f%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
            // With passwords asked for, 31 plain and 5 unlocked files give 36 rows and 10 prompts;
            // without, the locked files drop out, leaving 31 rows and no prompt.
            if (i % 7 == 0 && askPasswords) {
                rows << name + QStringLiteral("|user");
                prompts << name << name;
            } else if (i % 7 != 0 && i % 9 != 0) {
                rows << name + QStringLiteral("|");
            }
        }
        ScriptedPasswordPrompt prompt;
        for (int i = 7; i <= 40; i += 7)
            prompt.setAnswers(dir.file(QStringLiteral("f%1.pdf").arg(i, 2, 10, QLatin1Char('0'))),
                              {QStringLiteral("wrong"), QStringLiteral("user")});
        ToolListAdder adder(prompt, ToolListAdder::Options{true, false, askPasswords});
        QStringList got;
        for (const ToolRow& row : adder.rowsFor(pairs)) {
            got << row.name + QLatin1Char('|') + row.password;
            EXPECT_EQ(row.pageCount, 2);
        }
        EXPECT_EQ(got, rows);
        QStringList asked;
        for (const PasswordRequest& request : prompt.requests())
            asked << request.fileName;
        // The names are compared in order, so a prompt shown as soon as a locked file is met while
        // reading ahead, rather than in path order, would fail here.
        EXPECT_EQ(asked, prompts);
    }
}

TEST(ToolList, AddsEachAdditionInPathOrderAndSaysHowManyRowsCame)
{
    TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("a/sub")));
    QDir().mkpath(dir.file(QStringLiteral("b")));
    const QString source = test::makePdf(dir.file(QStringLiteral("source.pdf")), 1);
    for (const char* name : {"b/x.pdf", "a/z.pdf", "a/y.pdf", "a/sub/deep.pdf", "b/w.pdf"})
        QFile::copy(source, dir.file(QString::fromLatin1(name)));
    std::unique_ptr<ControlModel> controls(ControlModel::createMainWindow());
    ScriptedPasswordPrompt prompt;
    ToolList list(*controls, layoutOf(false), prompt);
    const ListModel& model = *list.list().model();
    // Each addition shows the busy wheel and holds the list back until its rows are in.
    QStringList busy;
    QObject::connect(&controls->control(controlname::ProgressWheel1), &Control::visibleChanged,
                     [&](bool visible) { busy << (visible ? "wheel on" : "wheel off"); });
    QObject::connect(&list.list(), &Control::enabledChanged,
                     [&](bool enabled) { busy << (enabled ? "list on" : "list off"); });

    // The files are handed in as x, z, y and must end up as a/y, a/z, b/x. Sorting is done within
    // one addition; a later addition goes below the rows already there.
    EXPECT_EQ(
        list.loadfiles({dir.file(QStringLiteral("b/x.pdf")), dir.file(QStringLiteral("a/z.pdf")),
                        dir.file(QStringLiteral("a/y.pdf"))}),
        3);
    // A dropped folder is passed over when files come with it, so only w.pdf counts. A drop
    // holding nothing but a folder returns -1, which differs from the 0 of a folder load that
    // finds no PDF.
    EXPECT_EQ(
        list.dropFiles({dir.file(QStringLiteral("a/sub")), dir.file(QStringLiteral("b/w.pdf"))}),
        1);
    EXPECT_EQ(list.dropFiles({dir.file(QStringLiteral("a/sub"))}), -1);
    EXPECT_EQ(list.loadfolders(dir.file(QStringLiteral("a"))), 2);
    EXPECT_EQ(list.loadfolders(dir.file(QStringLiteral("a/sub/none"))), 0);
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.cell(row, 0);
    EXPECT_EQ(names, (QStringList{"y.pdf", "z.pdf", "x.pdf", "w.pdf", "y.pdf", "z.pdf"}));
    EXPECT_EQ(list.pathAt(2), dir.file(QStringLiteral("b/x.pdf")) + QStringLiteral("|1"));
    // The newest line is on top, so the counts read backwards: 0, 2, 1, 3. The drop that returned
    // -1 has no line, while the load that found nothing does.
    EXPECT_EQ(controls->text(controlname::batesstatus).text(),
              QStringLiteral("0 PDF added to the list\n2 PDFs added to the list\n"
                             "1 PDFs added to the list\n3 PDFs added to the list\n"));
    EXPECT_EQ(list.thefolder(), dir.file(QStringLiteral("a/sub/none")));
    EXPECT_EQ(busy.count(QStringLiteral("wheel on")), 4) << busy.join(u',').toStdString();
    EXPECT_EQ(busy.mid(0, 4), (QStringList{"wheel on", "list off", "wheel off", "list on"}));
    EXPECT_FALSE(controls->control(controlname::ProgressWheel1).isVisible());
    EXPECT_TRUE(list.list().isEnabled());
    list.removeRow(0);
    list.removeRow(99);
    EXPECT_EQ(model.rowCount(), 5);
}

TEST(OutputClaims, NamesASecondOutputNewAndKnowsTheInputs)
{
    TempDir dir;
    const QString input = test::makePdf(dir.file(QStringLiteral("in.pdf")), 1);
    OutputClaims claims({input});
    // The path is spelled differently from the listed one, with "/./" in it, and must still be
    // known as the same file.
    EXPECT_TRUE(claims.isInput(dir.path() + QStringLiteral("/./in.pdf")));
    const QString out = dir.file(QStringLiteral("out.pdf"));
    EXPECT_FALSE(claims.isInput(out));
    // Asking for a free name does not claim it; the answer changes only after claim has been
    // called, so a caller must do both.
    EXPECT_EQ(claims.unclaimed(out), out);
    claims.claim(out);
    EXPECT_EQ(claims.unclaimed(out), dir.file(QStringLiteral("out_new.pdf")));
    claims.claim(dir.file(QStringLiteral("out_new.pdf")));
    EXPECT_EQ(claims.unclaimed(out), dir.file(QStringLiteral("out_new_new.pdf")));
}

// Every tool job starts here: no save-in folder, no claims and the job's own line; else the
// table's path cells are the inputs, read as the job reads them.
TEST(OutputClaims, AToolJobsPrologueRefusesABlankFolderAndClaimsTheListedInputs)
{
    TempDir dir;
    const QString input = test::makePdf(dir.file(QStringLiteral("in.pdf")), 1);
    JobTable table;
    // Spaces around the path make the two ways of reading cells differ: trimmed, the cell names
    // the input file; as listed, it does not match it.
    table.appendRow({QStringLiteral("in.pdf"), QStringLiteral("  ") + input + QStringLiteral(" ")});
    const struct
    {
        const char* name;
        QString saveIn;
        PathCells cells;
        bool claimed;
        bool inputKnown;
    } cases[] = {
        {"blank folder", QStringLiteral("  "), PathCells::Trimmed, false, false},
        {"paths trimmed", dir.path(), PathCells::Trimmed, true, true},
        {"paths as listed", dir.path(), PathCells::AsListed, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobStatus status;
        const std::optional<OutputClaims> claims =
            claimOutputs(c.saveIn, QStringLiteral("Pick a folder"), table, 1, status, c.cells);
        // An empty result is the refusal, and only then does the status get the given line; a job
        // that may go on starts with an untouched log.
        ASSERT_EQ(claims.has_value(), c.claimed);
        EXPECT_EQ(status.texttoadd(), c.claimed ? QString() : QStringLiteral("Pick a folder\n"));
        if (claims) {
            EXPECT_EQ(claims->isInput(input), c.inputKnown);
        }
    }
}

TEST(FolderField, ShowsTheDroppedOrChosenFolderWithASlash)
{
    TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("Tool.app")));
    QDir().mkpath(dir.file(QStringLiteral("plain")));
    const QString file = test::makePdf(dir.file(QStringLiteral("plain/doc.pdf")), 1);
    EXPECT_EQ(folderfield::droppedText(file), dir.file(QStringLiteral("plain/")));
    EXPECT_EQ(folderfield::droppedText(dir.file(QStringLiteral("plain"))),
              dir.file(QStringLiteral("plain/")));
    // An .app folder is taken as an application, not as a place to save in, so the result is the
    // folder around it.
    EXPECT_EQ(folderfield::droppedText(dir.file(QStringLiteral("Tool.app"))),
              dir.path() + QLatin1Char('/'));
    std::unique_ptr<ControlModel> controls(ControlModel::createMainWindow());
    // The working folder inside the test's own folder.
    const test::ScopedEnvironment dataHome("XDG_DATA_HOME",
                                           QFile::encodeName(dir.file(QStringLiteral("data"))));
    const QString bookmark =
        QDir(platform::WorkingFolder::path()).filePath(QStringLiteral("scopedbatesfolder.sf"));
    // Stops the test before a bookmark is written if the working folder isn't inside the temporary
    // one.
    ASSERT_TRUE(bookmark.startsWith(dir.path()));
    // The last argument decides about the bookmark: false only sets the text, true also writes the
    // file.
    folderfield::choose(*controls, controlname::mergesavein, dir.file(QStringLiteral("plain")),
                        false);
    EXPECT_EQ(controls->text(controlname::mergesavein).text(), dir.file(QStringLiteral("plain/")));
    EXPECT_FALSE(QFile::exists(bookmark));
    folderfield::choose(*controls, controlname::batessavein, dir.path(), true);
    EXPECT_EQ(controls->text(controlname::batessavein).text(), dir.path() + QLatin1Char('/'));
    QFile kept(bookmark);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The bookmark holds the path as it was chosen, in the file system's encoding, without the
    // slash that the control shows.
    EXPECT_EQ(kept.readAll(), QFile::encodeName(dir.path()));
}

TEST(FolderField, ABookmarkThatMeetsAFullDiskLeavesTheOldOneAsItWas)
{
    TempDir dir;
    const test::ScopedEnvironment dataHome("XDG_DATA_HOME",
                                           QFile::encodeName(dir.file(QStringLiteral("data"))));
    const QString working = platform::WorkingFolder::path();
    ASSERT_TRUE(working.startsWith(dir.path()));
    ASSERT_TRUE(QDir().mkpath(working));
    const QString bookmark = QDir(working).filePath(QStringLiteral("scopedfolder.sf"));
    const QByteArray old = QFile::encodeName(dir.file(QStringLiteral("old")));
    const QString chosen = dir.file(QStringLiteral("a folder with a longer name"));
    const struct
    {
        const char* name;
        bool kept;  // a bookmark was there before
    } cases[] = {{"replacing one", true}, {"the first one", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves its file behind; without this removal the second would not start
        // from an empty folder.
        QFile::remove(bookmark);
        if (c.kept)
            test::writeFile(bookmark, old);
        {
            // Four bytes are fewer than the chosen path needs, so the write can't be completed.
            // The old bookmark is written before the limit takes effect, and the inner block lifts
            // it again before the checks.
            const test::FileSizeLimit limit(4);
            folderfield::keepBookmark(QStringLiteral("scopedfolder.sf"), chosen);
        }
        EXPECT_EQ(test::fileBytes(bookmark), c.kept ? old : QByteArray());
        // A missing and an empty file both compare equal to no bytes, so the folder listing tells
        // them apart and also shows up a half-written temporary file left beside the bookmark.
        EXPECT_EQ(test::folderEntries(working),
                  c.kept ? QStringList{QStringLiteral("scopedfolder.sf")} : QStringList());
    }
}

}  // namespace
}  // namespace qrvn
