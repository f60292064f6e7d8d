/*
 * Merges small real PDFs through the live job and two alternative drivers and compares logs,
 * output files, page order and progress. A Fixture lays out the input files, the save-in folder
 * and the job table; a driver reads them with a MergeSnapshot and reports through a JobStatus. The
 * later tests hand processmergepdfkit a changed MergeProfile, so that a shell script takes the
 * place of qpdf or of the join tool. The tests run real tools, among them /usr/bin/qpdf and the
 * shell.
 */
#include "merge/AlternativeMerge.h"

#include "jobs/JobStatus.h"
#include "merge/MergeJob.h"
#include "support/FileChecks.h"
#include "support/PdfChecks.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::TempDir;

// The merge drivers side by side: the live job and the two alternative ones.
enum Driver { Live, Merge, Join };
// Live has to stay first: the frame test fills liveTexts from its run and holds the other two
// drivers against it.
constexpr Driver kDrivers[] = {Live, Merge, Join};
const char* driverName(Driver driver)
{
    return driver == Live    ? "processmergepdfkit"
           : driver == Merge ? "processmerge"
                             : "processmergeautomatorjoin";
}

// The drivers share one signature, so a case can run unchanged through each; results come back
// through status and the files in the snapshot's folder.
void runDriver(Driver driver, const MergeSnapshot& snapshot, const JobTable& table,
               JobStatus& status)
{
    if (driver == Live)
        processmergepdfkit(snapshot, table, status);
    else if (driver == Merge)
        processmerge(snapshot, table, status);
    else
        processmergeautomatorjoin(snapshot, table, status);
}

// An executable shell script, for a tool the test stands in for.
QString makeScript(const QString& path, const QByteArray& body)
{
    test::writeFile(path, "#!/bin/sh\n" + body);
    // Without the owner's execute bit the script could not be started as a program. It is set
    // after the write, once the file exists.
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// One folder of inputs and one save-in folder. Input tokens: "fN" a PDF of N pages whose
// page n shows "Page n", "gone" a listed file that is missing, "broken" a file that is
// not a PDF, "own" a PDF of one page inside the save-in folder named "all.pdf".
struct Fixture
{
    // Declared before out, whose initializer calls dir.file(); members are initialized in the
    // order of declaration.
    TempDir dir;
    // The trailing slash matters: file names are appended straight to this path here and in the
    // tests.
    QString out = dir.file(QStringLiteral("out/"));
    JobTable table;

    explicit Fixture(const QStringList& tokens)
    {
        QDir().mkpath(out);
        QDir().mkpath(dir.file(QStringLiteral("in")));
        for (const QString& token : tokens) {
            // The path is set for every token but a file is written only by the branches below, so
            // "gone" gets a table row that points at nothing. For "f3" the text after the "f"
            // gives 3 pages.
            QString path = dir.file(QStringLiteral("in/") + token + QStringLiteral(".pdf"));
            if (token.startsWith(u'f'))
                test::makePdf(path, token.mid(1).toInt());
            else if (token == u"broken")
                test::writeFile(path, "%PDF-1.4 and then nothing");
            else if (token == u"own")
                path = test::makePdf(out + QStringLiteral("all.pdf"), 1);
            // The cells are the shown name, the full path and the unlock password, empty here.
            table.appendRow({QFileInfo(path).fileName(), path, QString()});
        }
    }
    // Each output as "name:pages", by name.
    QStringList outputs() const
    {
        QStringList list;
        for (const QString& name : test::folderEntries(out))
            list << name + u':' + QString::number(test::pdfPageCount(out + name));
        return list;
    }
    // Each output's page texts, by name.
    QStringList texts() const
    {
        QStringList list;
        for (const QString& name : test::folderEntries(out)) {
            QStringList pages;
            // PDF pages count from 1, hence the inclusive upper bound.
            for (int page = 1; page <= test::pdfPageCount(out + name); ++page)
                pages << test::pdfText(out + name, page);
            list << name + u'=' + pages.join(u',');
        }
        return list;
    }
};

// The log with the tools' own error texts left out.
QString withoutReasons(QString log)
{
    // Group 1 keeps the text up to the colon and space; the rest of that line is dropped but not
    // its newline. "Unable to Open broken.pdf: some reason" becomes "Unable to Open broken.pdf:
    // ...", so the wording of a tool's error cannot fail a test.
    static const QRegularExpression reason(QStringLiteral("(Unable to Open [^:]*: )[^\n]*"));
    return log.replace(reason, QStringLiteral("\\1..."));
}

// Runs each case through the three drivers, every time on a new Fixture so that no driver sees
// another's output. fN has N pages, which makes the page count tell which files went in: in groups
// of three, f1 to f3 give 1+2+3 = 6, f4 to f6 give 15 and f7 is left alone with 7. A group's file
// is named after its first row.
TEST(AlternativeMerge, RunsTheLiveFrameWithAToolPerRow)
{
    const QString all = QStringLiteral("Merge All");
    const QString groups = QStringLiteral("Merge Consecutive Files");
    // Only the cases with consecutive groups expect this from the join driver; under Merge All it
    // needs no join tool and logs the same as processmerge.
    const QString noJoin =
        QStringLiteral("Unable to Merge: the system's PDF join tool is missing\n");
    const struct
    {
        const char* name;
        QStringList inputs;
        QString method;
        // Rows per group; 0 for Merge All, which does not group.
        qint64 size;
        QStringList outputs;
        QString liveLog;      // newest line first
        QString alternative;  // both alternative drivers' log where it is not the live one
        QString join;         // processmergeautomatorjoin's where it is not processmerge's
    } cases[] = {
        {"merge all",
         {"f1", "f2", "f3"},
         all,
         0,
         {"all.pdf:6"},
         "Saving  all.pdf\nMerging f3.pdf \nMerging f2.pdf \nMerging f1.pdf \n",
         {},
         {}},
        {"merge all around a missing file",
         {"f1", "gone", "f2"},
         all,
         0,
         {"all.pdf:3"},
         "Saving  all.pdf\nMerging f2.pdf \nSkipping gone.pdf as it is missing.\n"
         "Merging f1.pdf \n",
         {},
         {}},
        {"a file that is not a PDF",
         {"broken", "f2"},
         all,
         0,
         {"all.pdf:2"},
         "Saving  all.pdf\nMerging f2.pdf \nUnable to Open broken.pdf: ...\nMerging broken.pdf \n",
         {},
         {}},
        {"nothing but missing files",
         {"gone"},
         all,
         0,
         {},
         "Nothing to Save for all.pdf\nSkipping gone.pdf as it is missing.\n",
         "Skipping gone.pdf as it is missing.\n",
         {}},
        {"an output over a listed input",
         {"f1", "own"},
         all,
         0,
         {"all.pdf:1"},
         "Skipping all.pdf as the merged file would replace a listed file.\n",
         {},
         {}},
        {"groups of three",
         {"f1", "f2", "f3", "f4", "f5", "f6", "f7"},
         groups,
         3,
         {"f1.pdf:6", "f4.pdf:15", "f7.pdf:7"},
         "Saving  f7.pdf\nMerging f7.pdf \nSaving  f4.pdf\nMerging f6.pdf \nMerging f5.pdf \n"
         "Merging f4.pdf \nSaving  f1.pdf\nMerging f3.pdf \nMerging f2.pdf \nMerging f1.pdf \n",
         {},
         noJoin},
        {"groups of one, a missing group between",
         {"f1", "gone", "f2"},
         groups,
         1,
         {"f1.pdf:1", "f2.pdf:2"},
         "Saving  f2.pdf\nMerging f2.pdf \nNothing to Save for gone.pdf\n"
         "Skipping gone.pdf as it is missing.\nSaving  f1.pdf\nMerging f1.pdf \n",
         "Saving  f2.pdf\nMerging f2.pdf \nSkipping gone.pdf as it is missing.\n"
         "Saving  f1.pdf\nMerging f1.pdf \n",
         noJoin},
    };
    for (const auto& c : cases) {
        QStringList liveTexts;
        for (const Driver driver : kDrivers) {
            SCOPED_TRACE(std::string(c.name) + ", " + driverName(driver));
            Fixture fixture(c.inputs);
            // In order: method, group size, Merge All file name, save-in folder, and whether to
            // keep the first file's metadata.
            const MergeSnapshot snapshot{c.method, c.size, QStringLiteral("all.pdf"), fixture.out,
                                         false};
            JobStatus status;
            runDriver(driver, snapshot, fixture.table, status);
            QString log = c.liveLog;
            // The later assignment wins: the live log is the default, the alternative one replaces
            // it for both other drivers, and the join log replaces either.
            if (driver != Live && !c.alternative.isEmpty())
                log = c.alternative;
            const bool noJoinTool = driver == Join && !c.join.isEmpty();
            if (noJoinTool)
                log = c.join;
            EXPECT_EQ(withoutReasons(status.texttoadd()), log);
            // Without its tool the join driver writes nothing, so the page and progress checks
            // below do not apply to it.
            if (noJoinTool) {
                EXPECT_EQ(fixture.outputs(), QStringList());
                continue;
            }
            EXPECT_EQ(fixture.outputs(), c.outputs);
            // The same pages in the same order as the live job's.
            if (driver == Live)
                liveTexts = fixture.texts();
            else
                EXPECT_EQ(fixture.texts(), liveTexts);
            // Progress counts rows handled, not files merged: with f1, gone and f2 it still ends
            // at 3.
            EXPECT_EQ(status.nowvalue(), fixture.table.rowCount());
        }
    }
}

// With keep set, the merged file carries the first row's Title and Author; without it both read as
// empty. The second file has a Title of its own, so a result of "First" shows which row was used.
TEST(AlternativeMerge, CopiesTheFirstFilesMetadataThroughExiftool)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        // No tokens: only the folders are needed, since the inputs are built with chosen metadata
        // and listed in a separate table.
        Fixture fixture({});
        const QString first = test::makeInfoPdf(
            fixture.dir.file(QStringLiteral("first.pdf")), 1,
            {{"Title", QStringLiteral("First")}, {"Author", QStringLiteral("Ann")}});
        const QString second = test::makeInfoPdf(fixture.dir.file(QStringLiteral("second.pdf")), 2,
                                                 {{"Title", QStringLiteral("Second")}});
        JobTable table;
        table.appendRow({QStringLiteral("first.pdf"), first, QString()});
        table.appendRow({QStringLiteral("second.pdf"), second, QString()});
        JobStatus status;
        processmerge(MergeSnapshot{QStringLiteral("Merge All"), 0, QStringLiteral("m.pdf"),
                                   fixture.out, keep},
                     table, status);
        const QString merged = fixture.out + QStringLiteral("m.pdf");
        EXPECT_EQ(test::pdfPageCount(merged), 3);
        EXPECT_EQ(test::pdfInfoField(merged, QStringLiteral("Title")),
                  keep ? QStringLiteral("First") : QString());
        EXPECT_EQ(test::pdfInfoField(merged, QStringLiteral("Author")),
                  keep ? QStringLiteral("Ann") : QString());
        // Exiftool by default leaves a backup beside a file it edits; the save-in folder must hold
        // the merged file and nothing else.
        EXPECT_EQ(test::folderEntries(fixture.out), QStringList{"m.pdf"});
    }
}

// Puts a recording script in qpdf's place and checks how the password reaches it. qpdf reads
// further arguments from a file given as "@path"; the script notes that file's mode and contents
// no more than its path, then passes the call on.
TEST(AlternativeMerge, HandsQpdfTheRowPasswordInAPrivateFileOnly)
{
    Fixture fixture({});
    // The script appends to this file, so it gathers the arguments of all its runs, not just the
    // last.
    const QString record = fixture.dir.file(QStringLiteral("arguments.txt"));
    // Records every argument and what an "@" argument file holds, then runs qpdf.
    const QString qpdf =
        makeScript(fixture.dir.file(QStringLiteral("qpdf")),
                   "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.toUtf8() +
                       "'; case \"$a\" in @*) stat -c 'mode %a' \"${a#@}\" >> '" + record.toUtf8() +
                       "';; esac; done\nexec /usr/bin/qpdf \"$@\"\n");
    const QString locked =
        test::makeLockedPdf(test::makePdf(fixture.dir.file(QStringLiteral("plain.pdf")), 2),
                            fixture.dir.file(QStringLiteral("locked.pdf")),
                            QStringLiteral("s3cret"), QStringLiteral("owner"));
    JobTable table;
    table.appendRow({QStringLiteral("locked.pdf"), locked, QStringLiteral("s3cret")});
    table.appendRow({QStringLiteral("f1.pdf"), test::makePdf(fixture.dir.file("f1.pdf"), 1), {}});
    MergeProfile profile = processmergeProfile();
    // Only the program path changes; the rest of the profile stays that of processmerge.
    profile.qpdfProgram = qpdf;
    JobStatus status;
    processmergepdfkit(
        MergeSnapshot{QStringLiteral("Merge All"), 0, QStringLiteral("m.pdf"), fixture.out, false},
        table, status, profile);
    EXPECT_EQ(status.texttoadd(),
              QStringLiteral("Saving  m.pdf\nMerging f1.pdf \nMerging locked.pdf \n"));
    const QString merged = fixture.out + QStringLiteral("m.pdf");
    EXPECT_EQ(test::pdfPageCount(merged), 3);
    // The locked input comes first, yet its encryption must not carry over to the merged file.
    EXPECT_TRUE(test::qpdfShowEncryption(merged).contains(QStringLiteral("File is not encrypted")));
    const QByteArray arguments = test::fileBytes(record);
    // Other processes on the machine can commonly read a command line, so the password must not
    // appear among the arguments.
    EXPECT_FALSE(arguments.contains("s3cret")) << arguments.toStdString();
    // Mode 600 lets only the owner read and write. The newlines on both sides make the match cover
    // a whole line.
    EXPECT_TRUE(arguments.contains("\nmode 600\n")) << arguments.toStdString();
}

// Plants files under the working names in the temporary folder, runs a merge and checks that they
// are neither used, replaced nor removed.
TEST(AlternativeMerge, KeepsItsWorkingFilesInAPrivateFolder)
{
    Fixture fixture({"f1", "f2"});
    // Files of the working files' names in the shared temporary folder are someone else's.
    TempDir shared;
    // Qt takes its temporary folder from TMPDIR on Unix, so this must be set before the merge
    // starts.
    test::ScopedEnvironment tmpdir("TMPDIR", QFile::encodeName(shared.path()));
    test::writeFile(shared.file(QStringLiteral("qvrpartfile.pdf")), "someone's part");
    test::writeFile(shared.file(QStringLiteral("qvrtempmerge.pdf")), "someone's merge");
    JobStatus status;
    processmerge(
        MergeSnapshot{QStringLiteral("Merge All"), 0, QStringLiteral("m.pdf"), fixture.out, false},
        fixture.table, status);
    // Put back before the checks, so that any temporary file they make does not land in the folder
    // being checked.
    tmpdir.restore();
    EXPECT_EQ(test::pdfPageCount(fixture.out + QStringLiteral("m.pdf")), 3);
    // Exactly the two planted names: the merge removed neither and left nothing of its own behind.
    EXPECT_EQ(test::folderEntries(shared.path()),
              (QStringList{"qvrpartfile.pdf", "qvrtempmerge.pdf"}));
    EXPECT_EQ(test::fileBytes(shared.file(QStringLiteral("qvrpartfile.pdf"))), "someone's part");
    EXPECT_EQ(test::fileBytes(shared.file(QStringLiteral("qvrtempmerge.pdf"))), "someone's merge");
}

// The join tool is looked up under a given system root and its path is returned only if the file
// can be executed; a missing or plain file gives an empty string.
TEST(AlternativeMerge, GetpdfjoinFindsOnlyAnExecutableJoinTool)
{
    // Relative to the system root, with a trailing slash so that "join" can be appended.
    const QString inside =
        QStringLiteral("Library/Automator/Combine PDF Pages.action/Contents/MacOS/");
    const struct
    {
        const char* name;
        QByteArray file;  // "" none
        bool executable;
        bool found;
    } cases[] = {
        {"no system folder", {}, false, false},
        {"a plain file", "data", false, false},
        {"an executable", "exit 0\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir system;
        const QString join = system.file(inside + QStringLiteral("join"));
        if (!c.file.isEmpty()) {
            QDir().mkpath(system.file(inside));
            if (c.executable)
                makeScript(join, c.file);
            else
                test::writeFile(join, c.file);
        }
        EXPECT_EQ(getpdfjoin(system.path()), c.found ? join : QString());
    }
    // Without a root the lookup must find nothing on the machine that runs the tests; the frame
    // test's missing-tool cases count on the same.
    EXPECT_EQ(getpdfjoin(), QString());
}

// Runs the join profile on one group of two rows with a script as the tool: absent, working, or
// never ending.
TEST(AlternativeMerge, TheJoinToolGetsItsArgumentListAndATimeLimit)
{
    const struct
    {
        const char* name;
        // The working script demands "-o", the output path, then the inputs, and exits with 9
        // otherwise. In the endless one, exec lets sleep take over the shell's process, so ending
        // that process leaves no sleep behind.
        QByteArray script;
        QStringList outputs;
        QString log;
    } cases[] = {
        {"none at that path", {}, {}, "Unable to Merge: the system's PDF join tool is missing\n"},
        {"a join tool",
         "[ \"$1\" = -o ] || exit 9\nout=\"$2\"; shift 2\n"
         "exec /usr/bin/qpdf --empty --pages \"$@\" -- \"$out\"\n",
         {"f1.pdf:3"},
         "Saving  f1.pdf\nMerging f2.pdf \nMerging f1.pdf \n"},
        {"one that never ends",
         "exec sleep 60\n",
         {},
         "Unable to Open f2.pdf: the merge did not end within 1 s\nMerging f2.pdf \n"
         "Unable to Open f1.pdf: the merge did not end within 1 s\nMerging f1.pdf \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture({"f1", "f2"});
        MergeProfile profile = processmergeautomatorjoinProfile();
        const QString join = fixture.dir.file(QStringLiteral("join"));
        // An empty script leaves the path set but creates no file there.
        profile.joinProgram = c.script.isEmpty() ? join : makeScript(join, c.script);
        // Shown in the log as "1 s". The limit holds per tool run: both rows report it, and the
        // job still moves on from f1 to f2.
        profile.toolTimeoutMs = 1000;
        JobStatus status;
        // The file name can stay empty, as a group is named after its first row: f1 and f2 give
        // f1.pdf with 1+2 = 3 pages.
        processmergepdfkit(MergeSnapshot{QStringLiteral("Merge Consecutive Files"), 2, QString(),
                                         fixture.out, false},
                           fixture.table, status, profile);
        EXPECT_EQ(status.texttoadd(), c.log);
        EXPECT_EQ(fixture.outputs(), c.outputs);
    }
}

}  // namespace
}  // namespace qrvn
