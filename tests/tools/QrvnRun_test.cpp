/*
 * Drives the headless program from outside: a JSON job goes in, and the exit code, the printed
 * text and the written files are checked. Most tests build the job with job(), add top-level keys
 * such as "driver" or "stop_before_row" where needed, and run it through test::runJob; the tests
 * of the environment and of malformed jobs write the job file themselves. The output opens with
 * the lines on added files, followed by the run's log with its newest line first, so a smaller
 * text position there means a later event. Exit code 0 covers runs that end with a message to the
 * user, while 2 stands for a refused option or job. Inputs and outputs live in TempDirs made by
 * the test that uses them.
 */
#include "support/FileChecks.h"
#include "support/ImageFixtures.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::TempDir;

// Both keys are put in even when their values are empty. Keys that stand beside "controls", such
// as "driver" or "folders", are inserted into the returned object by the tests.
QJsonObject job(const QJsonObject& controls, const QJsonArray& files)
{
    return QJsonObject{{QStringLiteral("controls"), controls}, {QStringLiteral("files"), files}};
}

TEST(QrvnRun, RefusalsPrintTheMessage)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        QJsonObject job;
        QString output;
    };
    // The first case lists no files, so its message stands alone. The other two name a file, and
    // so the count of added rows, here 0, is printed before the message.
    const Case cases[] = {
        {"no files",
         job({{"imageformat", "Extract to Multiple Single Page TIFF"}, {"savein", dir.path()}}, {}),
         QStringLiteral("message: There is no file to process\n")},
        // a.tif does not exist: its drop adds no row.
        {"merge without a name",
         job({{"imageformat", "Merge All Documents to a Single PDF File"},
              {"savein", dir.path()},
              {"combinefilename", ""}},
             {dir.file(QStringLiteral("a.tif"))}),
         QStringLiteral("0 Documents and Images added to the list\n"
                        "message: Please Enter the MultiTIFF/PDF Filename Before Proceeding\n")},
        {"no folder",
         job({{"imageformat", "Extract to Multiple Single Page TIFF"}},
             {dir.file(QStringLiteral("a.tif"))}),
         QStringLiteral("0 Documents and Images added to the list\n"
                        "message: Please Enter the Save In Folder Details Before Proceeding\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::RunResult r = test::runJob(c.job, dir.path());
        // A refusal of this kind is an answer to the user and not a failure of the program, hence
        // exit code 0.
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
        EXPECT_EQ(r.out, c.output);
    }
}

TEST(QrvnRun, BadOptionsExitWithTwo)
{
    TempDir dir;
    // With good options this job would exit with 0 and print that there is no file to process.
    // Exit code 2 and an empty output therefore show that the option was refused before the job
    // was run.
    const QJsonObject j = job({{"savein", dir.path()}}, {});
    const struct
    {
        const char* option;
        const char* value;
    } bad[] = {
        {"--threads", "0"},          {"--memory-budget", "0"}, {"--memory-budget", "-5"},
        {"--memory-budget", "lots"}, {"--speed", "2"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        test::RunOptions options;
        options.arguments = {QString::fromLatin1(c.option), QString::fromLatin1(c.value)};
        const test::RunResult r = test::runJob(j, dir.path(), options);
        EXPECT_EQ(r.exitCode, 2);
        // The error text has to name the option at fault, not just report that something was
        // wrong.
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.option))) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty()) << qPrintable(r.out);
    }
}

TEST(QrvnRun, StopBeforeRowEndsTheRunThere)
{
    TempDir dir;
    QJsonArray files;
    // The files become rows in this order, so a.tif is row 1, b.tif row 2 and c.tif row 3.
    for (const char* name : {"a.tif", "b.tif", "c.tif"})
        files.append(test::makeTiff(dir.file(QString::fromLatin1(name))));
    QJsonObject j = job({{"imageformat", "Extract to Multiple Single Page TIFF"},
                         {"savein", dir.path()},
                         {"tiffcompression", "CCITT G4"},
                         {"qualityslider", 80},
                         {"grayscale", true}},
                        files);
    // Rows count from 1. With 2, row 1 is still processed and the run ends before b.tif. The key
    // belongs beside "controls", not inside it.
    j.insert(QStringLiteral("stop_before_row"), 2);
    const test::RunResult r = test::runJob(j, dir.path());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // The log is newest first, so the end of the run opens it. runLog() is used because the full
    // output starts with the line on added files.
    EXPECT_TRUE(
        r.runLog().startsWith(QStringLiteral("\nAll Done\nProcessing Terminated by User \n")))
        << qPrintable(r.out);
    // The line on added files gives a count without names, so a file name in the output shows that
    // its row was reached.
    EXPECT_TRUE(r.out.contains(QStringLiteral("a.tif")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("b.tif")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("c.tif")));
}

// The PDF modes stop there too, each keeping what the rows before gave.
TEST(QrvnRun, StopBeforeRowEndsAPdfRunThere)
{
    const struct
    {
        const char* mode;
        // The files expected in the save-in folder after the stop, in name order. The list is
        // never empty, as its first entry is opened for the page count.
        QStringList written;
    } cases[] = {
        {"Merge All Documents to a Single PDF File", {"Combined.pdf"}},
        {"Extract One File to One PDF File", {"a.pdf"}},
        {"Extract to Multiple Single Page PDF Files", {"a 1.pdf"}},
    };
    // The inputs are shared by the three modes, but each mode writes to a new folder, so the
    // folder listing below holds the files of one run alone.
    TempDir in;
    QJsonArray files;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        files.append(test::makePdf(in.file(QString::fromLatin1(name)), 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir out;
        // The same controls go to all three modes, though not every mode shows their effect. The
        // name format turns row a.pdf, page 1, into "a 1.pdf", and "Combined.pdf" is the name of
        // the merged file.
        QJsonObject j = job({{"imageformat", c.mode},
                             {"savein", out.path()},
                             {"combinefilename", "Combined.pdf"},
                             {"singlenameformat", "{Filename} {PageNo}"},
                             {"pdfpasswordoptions", "None"}},
                            files);
        j.insert(QStringLiteral("stop_before_row"), 2);
        const test::RunResult r = test::runJob(j, in.path());
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
        EXPECT_TRUE(
            r.runLog().startsWith(QStringLiteral("\nAll Done\nProcessing Terminated by User \n")))
            << qPrintable(r.out);
        EXPECT_FALSE(r.out.contains(QStringLiteral("b.pdf")));
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), c.written);
        // Each input has one page, so a merge that had gone past the stop would hold 2 or 3 pages
        // instead of 1.
        EXPECT_EQ(test::pdfPageCount(out.file(c.written.first())), 1);
    }
}

// "driver": "alternative" runs the same job on the alternative drivers: the text file's
// line names its full path, and no output keeps its input's date.
TEST(QrvnRun, TheAlternativeDriversRunTheSameJob)
{
    // Every job below asks for "keepdates", so a difference in the output's date comes from the
    // driver and not from the control. The first row leaves the driver out and is expected to keep
    // the date, as the "live" row does.
    const struct
    {
        const char* mode;
        const char* driver;  // nullptr: none named
        const char* output;
        bool fullPath;  // the saved line names the output's full path
        bool keepsDate;
    } rows[] = {
        {"Extract to Multiple Text Files", nullptr, "a.TXT", false, true},
        {"Extract to Multiple Text Files", "alternative", "a.TXT", true, false},
        {"Extract One File to One PDF File", "live", "a.pdf", false, true},
        {"Extract One File to One PDF File", "alternative", "a.pdf", false, false},
    };
    // A date far in the past cannot be mistaken for the time at which the output was written.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.mode) + " " + (row.driver ? row.driver : "-"));
        TempDir in;
        TempDir out;
        const QString pdf = test::makePdf(in.file(QStringLiteral("a.pdf")), 2);
        QFile source(pdf);
        // QFile sets a file time only on an open file, which is why the PDF is opened although
        // nothing is written to it.
        ASSERT_TRUE(source.open(QIODevice::ReadWrite));
        ASSERT_TRUE(source.setFileTime(old, QFileDevice::FileModificationTime));
        source.close();
        QJsonObject j =
            job({{"imageformat", row.mode}, {"savein", out.path()}, {"keepdates", true}}, {pdf});
        // Without a named driver the key is left out altogether, so the program's own default is
        // what runs.
        if (row.driver)
            j.insert(QStringLiteral("driver"), QString::fromLatin1(row.driver));
        const test::RunResult r = test::runJob(j, in.path());
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
        const QString output = out.file(QString::fromLatin1(row.output));
        // This has to hold before the date is compared: a missing file has no valid date, which
        // differs from the old one and would pass as "date not kept".
        ASSERT_TRUE(QFileInfo::exists(output)) << qPrintable(r.out);
        // Both sides are truth values, so the check works in both directions: a date that is kept
        // where it should not be fails as well.
        EXPECT_EQ(QFileInfo(output).lastModified() == old, row.keepsDate);
        // The full path is looked for just where it is expected; the other rows make no statement
        // about the form of their saved line.
        if (row.fullPath) {
            EXPECT_TRUE(r.out.contains(output + QStringLiteral(" has been Saved")))
                << qPrintable(r.out);
        }
    }
}

// The bad file starts with the bytes of a JPEG header but holds no image after them, so its name
// and first bytes both promise a JPEG and the fault shows when it is loaded.
TEST(QrvnRun, AFaultyInputIsReportedAndTheRunGoesOn)
{
    TempDir dir;
    // The broken file comes first in path order.
    const QString jpeg =
        test::writeFile(dir.file(QStringLiteral("bad.jpg")), "\xff\xd8\xff\xe0 broken");
    const QString tiff = test::makeTiff(dir.file(QStringLiteral("good.tif")));
    const test::RunResult r = test::runJob(
        job({{"imageformat", "Extract to Multiple Single Page TIFF"}, {"savein", dir.path()}},
            {jpeg, tiff}),
        dir.path());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // The two lines are searched for as one text, so they have to follow each other directly in
    // the log.
    const qsizetype error = r.out.indexOf(
        QStringLiteral("There is an error loading bad.jpg. Please Check that it is not faulty.\n"
                       "bad.jpg is not a Supported Image Format\n"));
    const qsizetype next = r.out.indexOf(QStringLiteral("good.tif is being Processed"));
    // Both positions are checked first because indexOf gives -1 for a missing text, and a missing
    // "good.tif" line would otherwise pass the comparison below.
    EXPECT_GE(error, 0) << qPrintable(r.out);
    EXPECT_GE(next, 0) << qPrintable(r.out);
    // In a log that is newest first, the smaller position is the later event: good.tif was taken
    // up after the error on bad.jpg.
    EXPECT_LT(next, error);
}

TEST(QrvnRun, MergesIntoOnePdfAndPrintsTheLog)
{
    TempDir in;
    TempDir out;
    const QString pdf = test::makePdf(in.file(QStringLiteral("a.pdf")), 2);
    const QString tiff = test::makeTiff(in.file(QStringLiteral("b.tif")));
    const test::RunResult r =
        test::runJob(job({{"imageformat", "Merge All Documents to a Single PDF File"},
                          {"savein", out.path()},
                          {"combinefilename", "All.pdf"}},
                         {pdf, tiff}),
                     in.path());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.runLog().startsWith(QStringLiteral("\nAll Done\n"))) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("b.tif Page 1 is being Processed")))
        << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Merging All PDF Files")));
    // Two pages from a.pdf and one from b.tif make three.
    EXPECT_EQ(test::pdfPageCount(out.file(QStringLiteral("All.pdf"))), 3);
}

TEST(QrvnRun, RunsOnceWithoutALibraryThreadLimitGiven)
{
    // The limit is set for the helpers the driver starts; the driver never restarts itself
    // for it.
    TempDir dir;
    test::writeFile(dir.file(QStringLiteral("job.json")),
                    R"({"controls": {"savein": "/tmp"}, "files": []})");
    QProcess p;
    // The program is started directly here, since the test has to control its environment. The
    // variable is removed from a copy of the test's own environment, as it may be set there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QRVN_RUN_BINARY), {dir.file(QStringLiteral("job.json"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    // The output is compared whole, so a message printed a second time would fail the test.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              QStringLiteral("message: There is no file to process\n"));
}

// A control the job does not name keeps its start value, as in a freshly opened window:
// a JPEG job without a quality writes at the slider's start value, 85.
TEST(QrvnRun, UnnamedControlsKeepTheirStartValues)
{
    TempDir in;
    TempDir out;
    // The source is a PNG, so the quantizers found in the output come from this run and not from
    // an earlier JPEG compression.
    const QString png = test::makeImage(in.file(QStringLiteral("photo.png")), 64, 48, "PNG");
    const test::RunResult r = test::runJob(
        job({{"imageformat", "Extract to Multiple Single Page JPEG"}, {"savein", out.path()}},
            {png}),
        in.path());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // Stays -1 if no quantization table is found, which then fails the comparison with 5.
    int firstQuantizer = -1;
    for (const test::JpegSegment& s :
         test::jpegSegments(test::fileBytes(out.file(QStringLiteral("photo.JPG"))))) {
        // 0xDB marks a quantization table segment. Its first data byte holds the precision and
        // table number, so the first quantizer, the DC entry, is at index 1; the size check guards
        // that access. The cast keeps values above 127 from turning negative where char is signed.
        if (s.marker == 0xDB && s.data.size() > 1) {
            firstQuantizer = uchar(s.data[1]);
            break;
        }
    }
    // libjpeg's luminance DC entry 16 scaled for quality 85: 16 * 30 / 100, rounded.
    EXPECT_EQ(firstQuantizer, 5) << qPrintable(r.out);
}

// A source name holding a line break and a control character shows them escaped in its
// log lines, so it cannot forge a line of its own (here a second "All Done").
TEST(QrvnRun, ControlCharactersInANameCannotForgeALogLine)
{
    TempDir in;
    TempDir out;
    // The name holds a real line feed and the control character 7. Printed as it is, it would put
    // "All Done" at the start of a line.
    const QString tiff = test::makeTiff(in.file(QStringLiteral("x\nAll Done\x07.tif")));
    const test::RunResult r = test::runJob(
        job({{"imageformat", "Extract to Multiple Single Page TIFF"}, {"savein", out.path()}},
            {tiff}),
        in.path());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // The doubled backslashes stand for one printed backslash, so the name shows as x\nAll
    // Done\x07 on a single line. Comparing the whole output proves that the one real "All Done"
    // line is the run's own. From the bottom up, the log reads: file taken up, page 1, saved,
    // done.
    EXPECT_EQ(r.out, QStringLiteral("1 Documents and Images added to the list\n"
                                    "\nAll Done\n"
                                    "x\\nAll Done\\x07.TIF has been Saved\n"
                                    "Page 1 is being Processed\n"
                                    "x\\nAll Done\\x07.tif is being Processed\n"));
    // Escaping is a matter of the log alone: the file on disk keeps the line feed and the control
    // character in its name.
    EXPECT_EQ(test::folderEntries(out.path()), QStringList{QStringLiteral("x\nAll Done\x07.TIF")});
}

// Every file under `folder`, as paths relative to it, sorted.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    // Hidden files are included, so that a leftover whose name starts with a dot would show up in
    // the comparisons too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted to make it comparable. Expected lists
    // have to be written in the same case-sensitive order.
    files.sort();
    return files;
}

// With "Keep Tree Structure" an input listed through a base folder keeps its folder path
// below that base under the save-in folder; one listed by itself goes to the save-in folder.
TEST(QrvnRun, ABaseFolderKeepsTheTreeUnderTheSaveInFolder)
{
    TempDir in;
    TempDir alone;
    QJsonArray files;
    for (const char* name : {"one/a.tif", "two/deeper/b.tif", "c.tif"}) {
        const QString path = in.file(QString::fromLatin1(name));
        // The subfolders are made before the TIFF is written into them; c.tif lies in the base
        // folder itself, where mkpath finds the folder already there and succeeds.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        files.append(QJsonObject{{"path", test::makeTiff(path)}, {"base", in.path()}});
    }
    // This one is a plain path without a base and comes from another folder, so there is no tree
    // to keep for it.
    files.append(test::makeTiff(alone.file(QStringLiteral("d.tif"))));
    // With the base in.path(), the input two/deeper/b.tif ends up as two/deeper/b.TIF below the
    // save-in folder, while d.tif lands directly in it. The order is that of filesUnder.
    const QStringList kept{QStringLiteral("c.TIF"), QStringLiteral("d.TIF"),
                           QStringLiteral("one/a.TIF"), QStringLiteral("two/deeper/b.TIF")};
    // A save-in folder typed with or without a slash at its end has to give the same tree.
    for (const char* saveInEnd : {"", "/"}) {
        SCOPED_TRACE(saveInEnd);
        // A new folder for each round, so files from the first cannot satisfy the check of the
        // second.
        TempDir out;
        const test::RunResult r =
            test::runJob(job({{"imageformat", "Extract to Multiple Single Page TIFF"},
                              {"savein", out.path() + QLatin1String(saveInEnd)},
                              {"keeptree", true}},
                             files),
                         alone.path());
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
        EXPECT_EQ(filesUnder(out.path()), kept) << qPrintable(r.out);
    }
}

// The job's files are dropped on the list and its folders imported: locked PDFs are
// answered from the job or cancelled, a typed range is kept as the list keeps it, and a
// folder scan ends on a link loop. The additions' lines come first.
TEST(QrvnRun, FilesAndFoldersBecomeRowsAsTheListAddsThem)
{
    TempDir in;
    TempDir out;
    // Serves as the source of both locked copies and is not itself listed in the job, so no output
    // named after it is expected.
    const QString plain = test::makeInfoPdf(in.file(QStringLiteral("plain.pdf")), 2, {});
    const QString locked = test::makeLockedPdf(plain, in.file(QStringLiteral("locked.pdf")),
                                               QStringLiteral("right"), QStringLiteral("owner"));
    // The job gives no password for this file, which stands for a user who cancels the password
    // question.
    const QString cancelled = test::makeLockedPdf(plain, in.file(QStringLiteral("cancelled.pdf")),
                                                  QStringLiteral("x"), QStringLiteral("y"));
    const QString doc = test::makePdf(in.file(QStringLiteral("doc.pdf")), 3);
    ASSERT_TRUE(QDir(in.path()).mkpath(QStringLiteral("scans/sub")));
    test::makeTiff(in.file(QStringLiteral("scans/a.tif")));
    test::makeTiff(in.file(QStringLiteral("scans/sub/b.tif")));
    // The link points from scans/sub back to scans. A scan that followed it without end would
    // never finish, and one that followed it once would find a.tif and b.tif again.
    ASSERT_TRUE(
        QFile::link(in.file(QStringLiteral("scans")), in.file(QStringLiteral("scans/sub/loop"))));

    // The passwords are an array with the right one in second place, so a first wrong answer must
    // not end the attempt. The range "3-0" on a document of three pages gives pages 3 down to 1.
    QJsonObject j = job({{"imageformat", "Extract to Multiple Single Page TIFF"},
                         {"savein", out.path()},
                         {"tiffcompression", "CCITT G4"}},
                        {QJsonObject{{"path", locked}, {"passwords", QJsonArray{"wrong", "right"}}},
                         cancelled, QJsonObject{{"path", doc}, {"range", "3-0"}}});
    j.insert(
        QStringLiteral("folders"),
        QJsonArray{QJsonObject{{"path", in.file(QStringLiteral("scans"))}, {"subfolders", true}}});
    const test::RunResult r = test::runJob(j, in.path());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // Both counts are 2: locked.pdf and doc.pdf from the files, a.tif and b.tif from the folder.
    // cancelled.pdf adds no row, and the link loop adds nothing twice.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("2 Documents added to the list\n"
                                                "2 Documents and Images added to the list\n"
                                                "\nAll Done\n")))
        << qPrintable(r.out);
    // The job does not ask to keep the tree, so b.tif from scans/sub lands directly in the save-in
    // folder. The PDFs have several pages and get a page number in their names; the TIFFs do not.
    EXPECT_EQ(filesUnder(out.path()),
              (QStringList{"a.TIF", "b.TIF", "doc Page 1.TIF", "doc Page 2.TIF", "doc Page 3.TIF",
                           "locked Page 1.TIF", "locked Page 2.TIF"}));
    // The log is newest first, so the line found further down was written earlier: page 3 has to
    // stand below page 1.
    const qsizetype third = r.out.indexOf(QStringLiteral("doc Page 3.TIF has been Saved"));
    const qsizetype first = r.out.indexOf(QStringLiteral("doc Page 1.TIF has been Saved"));
    EXPECT_GT(third, first) << "the range runs downwards: page 3 is saved first";
    EXPECT_FALSE(r.out.contains(QStringLiteral("cancelled"))) << qPrintable(r.out);
}

// The driver's own lines of its error output, without their "qrvn-run: " (Qt may warn
// there as well).
QString refusal(const QString& err)
{
    // Several lines of the driver are joined with a line break, so comparing the result with one
    // reason also proves that no second reason was printed. With no such line the result is empty,
    // which matches no case.
    const QLatin1String prefix("qrvn-run: ");
    QStringList reasons;
    for (const QString& line : err.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            reasons << line.mid(prefix.size());
    }
    return reasons.join(QLatin1Char('\n'));
}

// A job that cannot be read as written is refused before anything runs: a key of the
// wrong type never reads as if it were empty.
TEST(QrvnRun, BadJobsExitWithTwoAndTheReason)
{
    TempDir dir;
    // Fixed before the table is built, because the first reasons quote this path.
    const QString jobPath = dir.file(QStringLiteral("job.json"));
    const struct
    {
        const char* name;
        const char* text;  // the job file; nullptr: there is none
        // The complete text of the refusal. Entries are counted from 1, so the 3 in ["/in/a.tif",
        // 3] is file entry 2. In the unterminated array, the text {"files": [ has 11 characters,
        // so offset 11 is its end. The base "/in/su" begins the path /in/sub/a.tif as text but is
        // no folder above it, so a plain comparison of the first characters would wrongly let it
        // through.
        QString reason;
    } bad[] = {
        {"no job file", nullptr,
         QStringLiteral("cannot read %1: No such file or directory").arg(jobPath)},
        {"not JSON", R"({"files": [)",
         QStringLiteral("%1 is not valid JSON: unterminated array at offset 11").arg(jobPath)},
        {"an array", R"([{"files": []}])", QStringLiteral("%1 is not a JSON object").arg(jobPath)},
        {"unknown key", R"({"file": ["/in/a.tif"]})", QStringLiteral("unknown key \"file\"")},
        {"controls an array", R"({"controls": [], "files": []})",
         QStringLiteral("\"controls\" takes an object")},
        {"files an object", R"({"files": {"path": "/in/a.tif"}})",
         QStringLiteral("\"files\" takes an array")},
        {"files a text", R"({"files": "/in/a.tif"})", QStringLiteral("\"files\" takes an array")},
        {"stop_before_row a text", R"({"files": [], "stop_before_row": "2"})",
         QStringLiteral("\"stop_before_row\" takes a whole number from 1 up")},
        {"stop_before_row a fraction", R"({"files": [], "stop_before_row": 1.5})",
         QStringLiteral("\"stop_before_row\" takes a whole number from 1 up")},
        {"stop_before_row 0", R"({"files": [], "stop_before_row": 0})",
         QStringLiteral("\"stop_before_row\" takes a whole number from 1 up")},
        {"an unknown driver", R"({"files": [], "driver": "old"})",
         QStringLiteral("\"driver\" takes \"live\" or \"alternative\"")},
        {"the alternative audit", R"({"files": [], "job": "audit", "driver": "alternative"})",
         QStringLiteral("\"driver\" is for conversion, \"merge\" and \"automator\" jobs")},
        {"file entry a number", R"({"files": ["/in/a.tif", 3]})",
         QStringLiteral("file entry 2 takes a path or an object")},
        {"file entry null", R"({"files": [null]})",
         QStringLiteral("file entry 1 takes a path or an object")},
        {"file entry without path", R"({"files": [{"range": "1"}]})",
         QStringLiteral("file entry 1 has no path")},
        {"empty path", R"({"files": [""]})", QStringLiteral("file entry 1 has no path")},
        {"path a number", R"({"files": [{"path": 3}]})",
         QStringLiteral("file entry 1: \"path\" takes a text")},
        {"range a number", R"({"files": [{"path": "/in/a.tif", "range": 2}]})",
         QStringLiteral("file entry 1: \"range\" takes a text")},
        {"password a boolean", R"({"files": [{"path": "/in/a.pdf", "password": true}]})",
         QStringLiteral("file entry 1: \"password\" takes a text")},
        {"base an array", R"({"files": [{"path": "/in/a.tif", "base": ["/in"]}]})",
         QStringLiteral("file entry 1: \"base\" takes a text")},
        {"passwords a text", R"({"files": [{"path": "/in/a.pdf", "passwords": "x"}]})",
         QStringLiteral("file entry 1: \"passwords\" takes an array of texts")},
        {"password and passwords",
         R"({"files": [{"path": "/in/a.pdf", "password": "x", "passwords": []}]})",
         QStringLiteral("file entry 1: \"password\" and \"passwords\" exclude each other")},
        {"folders an object", R"({"folders": {"path": "/"}})",
         QStringLiteral("\"folders\" takes an array")},
        {"folder entry a path", R"({"folders": ["/"]})",
         QStringLiteral("folder entry 1 takes an object")},
        {"folder entry no folder", R"({"folders": [{"path": "/no/such/folder"}]})",
         QStringLiteral("folder entry 1: \"/no/such/folder\" is not a folder")},
        {"subfolders a text", R"({"folders": [{"path": "/", "subfolders": "yes"}]})",
         QStringLiteral("folder entry 1: \"subfolders\" takes true or false")},
        {"unknown entry key", R"({"files": [{"path": "/in/a.pdf", "pasword": "x"}]})",
         QStringLiteral("file entry 1: unknown key \"pasword\"")},
        {"relative base", R"({"files": [{"path": "/in/sub/a.tif", "base": "in"}]})",
         QStringLiteral("file entry 1: base \"in\" is not an absolute path")},
        {"base elsewhere", R"({"files": [{"path": "/in/sub/a.tif", "base": "/out"}]})",
         QStringLiteral("file entry 1: base \"/out\" is not a folder holding /in/sub/a.tif")},
        {"base a name prefix", R"({"files": [{"path": "/in/sub/a.tif", "base": "/in/su"}]})",
         QStringLiteral("file entry 1: base \"/in/su\" is not a folder holding /in/sub/a.tif")},
        {"base the file itself", R"({"files": [{"path": "/in/a.tif", "base": "/in/a.tif"}]})",
         QStringLiteral("file entry 1: base \"/in/a.tif\" is not a folder holding /in/a.tif")},
        {"unknown control", R"({"controls": {"nosuchcontrol": 1}, "files": []})",
         QStringLiteral("unknown control \"nosuchcontrol\"")},
        {"unknown popup row", R"({"controls": {"imageformat": "Extract to Nowhere"}, "files": []})",
         QStringLiteral("control \"imageformat\" has no row \"Extract to Nowhere\"")},
        {"check box given text", R"({"controls": {"grayscale": "yes"}, "files": []})",
         QStringLiteral("control \"grayscale\" takes true or false")},
        {"text control given an object", R"({"controls": {"savein": {}}, "files": []})",
         QStringLiteral("control \"savein\" takes a text")},
        {"popup given null", R"({"controls": {"papersize": null}, "files": []})",
         QStringLiteral("control \"papersize\" takes a text")},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // The file of the case before is removed, so that a case without text really finds none
        // wherever it stands in the table.
        QFile::remove(jobPath);
        if (c.text)
            test::writeFile(jobPath, c.text);
        // The job is passed as a file rather than as a QJsonObject, since some of these texts are
        // not valid JSON or not an object and could not be built as one.
        const test::RunResult r = test::runJobFile(jobPath);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(refusal(r.err), c.reason) << qPrintable(r.err);
        // Nothing may reach the standard output, not even a line on added files, as the refusal
        // comes before the list is filled.
        EXPECT_EQ(r.out, QString());
    }
}

}  // namespace
}  // namespace qrvn
