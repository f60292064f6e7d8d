/*
 * Runs the hot folder conversion on real files in a temporary directory and checks what is left on
 * disk and in the log. The worker tests call runPass by hand and move the clock themselves, so
 * long waits cost no real time. A PDF has to look the same in two passes before it is taken, which
 * is why nearly every check follows a pair of passes. The controller tests press the start/stop
 * button instead and poll for results, since the worker then runs on its own. Some tests make the
 * helper process hang or crash through environment variables, which must be set before the helper
 * starts.
 */
#include "automator/AutomatorController.h"
#include "automator/AutomatorLog.h"
#include "automator/AutomatorSnapshot.h"
#include "automator/HotFolderWorker.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/Controls.h"
#include "platform/pdf/PdfDocument.h"
#include "support/FileChecks.h"
#include "support/FileSizeLimit.h"
#include "support/PdfChecks.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"
#include "support/TiffChecks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QSet>

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace qrvn;
using namespace Qt::StringLiterals;
using qrvn::test::TempDir;

namespace {

namespace cn = controlname;

TEST(AutomatorLog, KeepsTheNewestLinesUpToItsCap)
{
    // The log keeps its newest line first, so first() is the latest message and last() the oldest
    // one still held.
    AutomatorLog log;
    // A fixed clock and a day-first locale make the prefix of each line predictable: 7 March 2024,
    // 09:05 becomes "07/03/2024 09:05 ".
    log.setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5)); });
    log.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Stops one line short of the cap, so the next update fills the log without dropping anything
    // and the one after that must drop exactly "1".
    for (qsizetype i = 1; i < AutomatorLog::kMaxLines; ++i)
        log.statusupdate(QString::number(i));
    EXPECT_EQ(log.lines().size(), AutomatorLog::kMaxLines - 1);
    log.statusupdate(u"2000"_s);
    EXPECT_EQ(log.lines().size(), AutomatorLog::kMaxLines);
    EXPECT_EQ(log.lines().last(), u"07/03/2024 09:05 1"_s);
    // A line break inside a message becomes a space. Otherwise one message would show as two lines
    // when the log is joined with line breaks for the status text.
    log.statusupdate(u"two\nlines"_s);
    const QStringList lines = log.lines();
    EXPECT_EQ(lines.size(), AutomatorLog::kMaxLines);
    EXPECT_EQ(lines.first(), u"07/03/2024 09:05 two lines"_s);
    EXPECT_EQ(lines[1], u"07/03/2024 09:05 2000"_s);
    // The log was full, so adding one line pushed out "1" and left "2" as the oldest.
    EXPECT_EQ(lines.last(), u"07/03/2024 09:05 2"_s);
}

TEST(AutomatorSnapshot, CompressionCodes)
{
    // The codes are values of the TIFF Compression tag or, for a caption without one, a fallback.
    // "lzw" gives 5 just as "LZW" does elsewhere in these tests, so case does not matter there,
    // and "Other" gives 1, the same as "None".
    const struct
    {
        const char* caption;
        qint64 code;
    } cases[] = {{"None", 1},           {"Packbits", 32773}, {"lzw", 5},     {"CCITT G3", 3},
                 {"CCITT G4", 4},       {"JPEG", 7},         {"Deflate", 8}, {"CCITT RLE", 2},
                 {"LZW Grayscale", 55}, {"Other", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        AutomatorSnapshot s;
        s.atiffcompression = QString::fromLatin1(c.caption);
        EXPECT_EQ(s.compressionCode(), c.code);
    }
}

// A worker driven pass by pass, over a hot folder of its own.
struct Harness
{
    TempDir dir;
    AutomatorSnapshot snapshot;
    AutomatorLog log;
    std::atomic<bool> stop{false};
    // Declared after the snapshot, the log and the stop flag it refers to, so it is built after
    // them and destroyed before them. The snapshot is fetched through a callback, which lets a
    // test change settings after the harness is built.
    HotFolderWorker worker{[this] { return snapshot; }, log, stop};
    qint64 now = 0;  // the worker's clock, in milliseconds

    Harness()
    {
        // Set in the constructor body, when "now" already has its starting value of 0. Time stands
        // still until a test adds to it.
        worker.setClock([this] { return now; });
        QDir(dir.path()).mkpath(u"hot"_s);
        snapshot.ahotfolder = hot();
        // Just the hot folder is created here. The save-in folder is left for the conversion to
        // make, so tests that find output there also cover its creation.
        snapshot.asavein = dir.file(u"out/"_s);
        // At 72 dpi one point is one pixel, which keeps the renderings small and the expected
        // sizes equal to the page size in points.
        snapshot.adpi = u"72"_s;
        snapshot.atiffcompression = u"LZW"_s;
        // Two threads mean two PDFs can finish in either order, so tests with several files sort
        // the messages or look for single lines.
        worker.setThreadCount(2);
        log.setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5)); });
        log.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    QString hot() const { return dir.file(u"hot/"_s); }
    QString inHot(const QString& name) const { return hot() + name; }
    // The log's messages, oldest first, without their date-time texts.
    QStringList messages() const
    {
        // Prepending turns the newest-first log into oldest first. The cut is a fixed 17
        // characters, which holds because the pinned clock and locale give every line a prefix of
        // the same width.
        QStringList out;
        for (const QString& line : log.lines())
            out.prepend(line.mid(QStringLiteral("07/03/2024 09:05 ").size()));
        return out;
    }
    // Two passes: the first sees the files, the second takes those that stayed the same.
    int settle()
    {
        // The count of the first pass is dropped; the result is the number of files taken in the
        // second. Files that were already known from an earlier pass could be taken in the first
        // one and would be missing from the count.
        worker.runPass();
        return worker.runPass();
    }
};

TEST(HotFolderWorker, ConvertsThePdfsOfTheFolderOnly)
{
    // The folder mixes two PDFs, one with an upper-case extension, with things that must stay: a
    // text file with ".pdf" inside its name, a TIFF, and a directory called "e.pdf".
    Harness h;
    test::makePdf(h.inHot(u"a.PDF"_s), 3);
    test::makeInfoPdf(h.inHot(u"b.pdf"_s), 1,
                      {{"Title", u"The title"_s}, {"Subject", u"A subject"_s}});
    test::writeFile(h.inHot(u"c.pdf.txt"_s), "x");
    test::makeTiff(h.inHot(u"d.tif"_s));
    QDir(h.hot()).mkpath(u"e.pdf"_s);
    EXPECT_EQ(h.settle(), 2);
    EXPECT_EQ(test::folderEntries(h.hot()), (QStringList{u"c.pdf.txt"_s, u"d.tif"_s, u"e.pdf"_s}));
    EXPECT_EQ(test::folderEntries(h.snapshot.asavein), (QStringList{u"a.tif"_s, u"b.tif"_s}));
    const QList<test::TiffDirectory> pages = test::tiffDirectories(h.snapshot.asavein + u"a.tif"_s);
    ASSERT_EQ(pages.size(), 3);
    // A Letter page is 612 x 792 points, so it has the same number of pixels at 72 dpi.
    // Compression 5 below is LZW, as set by the harness.
    EXPECT_EQ(pages[0].size, QSize(612, 792));
    EXPECT_EQ(pages[0].compression, 5);
    EXPECT_EQ(pages[0].xResolution, 72);
    EXPECT_EQ(pages[0].software, u"Quorvane v5.1.9"_s);
    const QList<test::TiffDirectory> b = test::tiffDirectories(h.snapshot.asavein + u"b.tif"_s);
    ASSERT_EQ(b.size(), 1);
    // The title and subject of the PDF end up in the DocumentName and ImageDescription tags of the
    // TIFF.
    EXPECT_EQ(b[0].documentName, u"The title"_s);
    EXPECT_EQ(b[0].imageDescription, u"A subject"_s);
    QStringList messages = h.messages();
    // Sorted because the two worker threads may interleave their lines. The order of "Converting"
    // before "Removing" is therefore not checked here.
    messages.sort();
    EXPECT_EQ(messages, (QStringList{u"Converting a.PDF to a.tif"_s, u"Converting b.pdf to b.tif"_s,
                                     u"Removing a.PDF"_s, u"Removing b.pdf"_s}));
}

TEST(HotFolderWorker, SplitNamesPadToTheDigitsOfTheLastIndex)
{
    Harness h;
    h.snapshot.asplit = true;
    test::makePdf(h.inHot(u"ten.pdf"_s), 10);
    test::makePdf(h.inHot(u"one.pdf"_s), 1);
    EXPECT_EQ(h.settle(), 2);
    // A one-page PDF keeps its plain name even when splitting is on; the "Page" suffix appears for
    // PDFs with more pages.
    QStringList expected{u"one.tif"_s};
    // Ten pages have indexes 0 to 9, and the last index has one digit, so the names run from "Page
    // 1" to "Page 10" without a leading zero.
    for (int p = 1; p <= 10; ++p)
        expected << u"ten Page %1.tif"_s.arg(p);
    QStringList entries = test::folderEntries(h.snapshot.asavein);
    // Both lists are sorted the same way, as the order in which a directory listing places "Page
    // 10" and "Page 2" need not match the loop's.
    entries.sort();
    expected.sort();
    EXPECT_EQ(entries, expected);
}

TEST(HotFolderWorker, AFileStillGrowingIsNotTaken)
{
    Harness h;
    const QString path = test::makePdf(h.inHot(u"late.pdf"_s), 1);
    const QByteArray whole = test::fileBytes(path);
    // Half the bytes stand for a copy still in progress. The first pass just records this state.
    test::writeFile(path, whole.left(whole.size() / 2));
    EXPECT_EQ(h.worker.runPass(), 0);
    test::writeFile(path, whole);
    // The full file differs from what the previous pass recorded, so this pass starts the
    // comparison over. The next one finds it unchanged and takes it.
    EXPECT_EQ(h.worker.runPass(), 0);  // changed since the last pass
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(h.worker.runPass(), 1);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(h.snapshot.asavein + u"late.tif"_s));
}

// A PDF that does not open (or lacks its end) waits until it has held still for
// kUnopenedQuietMs before it counts as faulty; a writer that goes on meanwhile, in the hot
// folder or in "Automator_Error", gets its PDF converted once whole.
TEST(HotFolderWorker, APdfThatDoesNotOpenWaitsBeforeItCountsAsFaulty)
{
    // Each step does at most one thing to the files or the clock, and the loop below then runs a
    // pass. Pass itself adds nothing, so it stands for one more interval in which the writer is
    // idle.
    enum Step {
        Pass,
        Quiet,
        WriteHalf,
        WriteToEnd,  // all but "startxref" and "%%EOF": poppler opens it
        WriteWhole,
        WriteJunk,
        WholeInErrors,
        JunkInErrors
    };
    // Every row starts with an incomplete or unreadable file and gives it several passes. The rows
    // without Quiet must end in a conversion and no faulty line, while those with Quiet show the
    // move to the error folder. The last row is judged faulty twice, once in each folder, and so
    // logs two lines but still leaves a single late.pdf.
    const struct
    {
        const char* name;
        std::vector<Step> steps;  // each followed by a pass, kPassIntervalMs apart
        QStringList hot, errors;  // what is left there
        bool converted;
        int faultyLines;
    } cases[] = {
        {"a writer pausing longer than a pass",
         {WriteHalf, Pass, Pass, Pass, WriteWhole, Pass, Pass},
         {},
         {},
         true,
         0},
        {"a writer pausing before the end of the file",
         {WriteToEnd, Pass, Pass, Pass, WriteWhole, Pass, Pass},
         {},
         {},
         true,
         0},
        {"a file that never opens", {WriteJunk, Pass, Pass, Quiet}, {}, {u"late.pdf"_s}, false, 1},
        {"a half file held still long enough",
         {WriteHalf, Pass, Pass, Quiet},
         {},
         {u"late.pdf"_s},
         false,
         1},
        {"a half file finished in the error folder",
         {WriteHalf, Pass, Pass, Quiet, WholeInErrors, Pass, Pass},
         {},
         {},
         true,
         1},
        {"a faulty file changed in the error folder, still faulty",
         {WriteJunk, Pass, Pass, Quiet, JunkInErrors, Pass, Pass, Pass, Quiet},
         {},
         {u"late.pdf"_s},
         false,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // The complete PDF is made outside the hot folder, so the worker does not see it and its
        // bytes can be written into place bit by bit.
        const QString whole = test::makePdf(h.dir.file(u"whole.pdf"_s), 2);
        const QByteArray bytes = test::fileBytes(whole);
        const QString path = h.inHot(u"late.pdf"_s);
        const QString inErrors = h.inHot(u"Automator_Error/late.pdf"_s);
        // A file already in the error folder, never changed, is never taken.
        QDir(h.hot()).mkpath(u"Automator_Error"_s);
        // This file is a good PDF, so if the worker took everything in the error folder instead of
        // just files that change there, it would be converted and the listing below would lack it.
        test::writeFile(h.inHot(u"Automator_Error/old.pdf"_s), test::fileBytes(whole));
        for (const Step step : c.steps) {
            switch (step) {
            case WriteHalf:
                test::writeFile(path, bytes.left(bytes.size() / 2));
                break;
            case WriteToEnd:
                // Cuts at the last "startxref", so the objects and the cross-reference data are
                // there but the trailing pointer and end marker are missing. A check that merely
                // tries to open the file would accept it too early.
                test::writeFile(path, bytes.left(bytes.lastIndexOf("startxref")));
                break;
            case WriteWhole:
                test::writeFile(path, bytes);
                break;
            case WriteJunk:
                test::writeFile(path, "not a pdf");
                break;
            case WholeInErrors:
                test::writeFile(inErrors, bytes);
                break;
            case JunkInErrors:
                test::writeFile(inErrors, "still not a pdf");
                break;
            case Quiet:
                // Jumps the clock by the whole quiet period before the pass that follows, so a
                // file already known to be unopenable has held still long enough when that pass
                // looks at it.
                h.now += HotFolderWorker::kUnopenedQuietMs;
                break;
            case Pass:
                break;
            }
            h.worker.runPass();
            // Advanced after the pass, so the first pass of each case sees the clock at 0 and
            // later ones see it move by one interval each, as the real loop would.
            h.now += HotFolderWorker::kPassIntervalMs;
        }
        // The error folder is itself an entry of the hot folder, hence the extra name. Appending
        // works because the listing is in name order and "late.pdf" sorts before "old.pdf" in the
        // check after this one.
        EXPECT_EQ(test::folderEntries(h.hot()), c.hot + QStringList{u"Automator_Error"_s});
        EXPECT_EQ(test::folderEntries(h.inHot(u"Automator_Error"_s)),
                  c.errors + QStringList{u"old.pdf"_s});
        // The source PDF has two pages, so a proper conversion gives two TIFF directories. A
        // smaller number would mean that a partial file had been converted; 0 stands for no output
        // at all.
        EXPECT_EQ(test::tiffDirectories(h.snapshot.asavein + u"late.tif"_s).size(),
                  c.converted ? 2 : 0);
        EXPECT_EQ(h.messages().filter(u"Converting"_s).size(), c.converted ? 1 : 0);
        EXPECT_EQ(h.messages().filter(u"faulty"_s).size(), c.faultyLines)
            << qPrintable(h.messages().join(u'\n'));
    }
}

TEST(HotFolderWorker, AFileClaimedElsewhereIsLeftAlone)
{
    Harness h;
    const QString path = test::makePdf(h.inHot(u"held.pdf"_s), 1);
    // flock ties a lock to the open file description and not to the process, so a lock held
    // through this descriptor also conflicts with one the worker tries to take through its own.
    // That lets the test play another program.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(h.settle(), 0);
    EXPECT_TRUE(QFileInfo::exists(path));
    ::close(fd);
    // Closing the descriptor released the lock. One pass is enough now, since the file was already
    // seen unchanged in the passes before.
    EXPECT_EQ(h.worker.runPass(), 1);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(HotFolderWorker, MovedFilesNeverReplaceAnEntryOfTheSameName)
{
    Harness h;
    // With 1 the finished PDF is moved to amovefolder; with the default it is removed.
    h.snapshot.aafterprocessing = 1;
    h.snapshot.amovefolder = h.dir.file(u"moved/"_s);
    QDir(h.hot()).mkpath(u"Automator_Error"_s);
    QDir(h.dir.path()).mkpath(u"moved"_s);
    // Both the plain name and the first numbered one are taken, so the worker has to go on
    // counting and arrive at "doc (2).pdf". The contents are distinctive so that an overwrite
    // would show.
    test::writeFile(h.snapshot.amovefolder + u"doc.pdf"_s, "older doc");
    test::writeFile(h.snapshot.amovefolder + u"doc (1).pdf"_s, "older doc 1");
    test::writeFile(h.inHot(u"Automator_Error/bad.pdf"_s), "older bad");
    test::makePdf(h.inHot(u"doc.pdf"_s), 1);
    test::writeFile(h.inHot(u"bad.pdf"_s), "not a pdf");
    test::makeLockedPdf(test::makePdf(h.dir.file(u"plain.pdf"_s), 1), h.inHot(u"locked.pdf"_s),
                        u"user"_s, u"owner"_s);
    // doc.pdf and locked.pdf are dealt with at once. A password-protected file is a definite
    // result and needs no waiting, whereas bad.pdf might still be in the middle of being written
    // and is not counted yet.
    EXPECT_EQ(h.settle(), 2);
    h.now += HotFolderWorker::kUnopenedQuietMs;  // bad.pdf held still long enough
    EXPECT_EQ(h.worker.runPass(), 1);
    EXPECT_EQ(test::fileBytes(h.snapshot.amovefolder + u"doc.pdf"_s), "older doc");
    EXPECT_EQ(test::fileBytes(h.snapshot.amovefolder + u"doc (1).pdf"_s), "older doc 1");
    EXPECT_EQ(test::pdfPageCount(h.snapshot.amovefolder + u"doc (2).pdf"_s), 1);
    // The same numbering applies in the error folder: the older bad.pdf keeps its bytes and the
    // new one becomes "bad (1).pdf".
    EXPECT_EQ(test::fileBytes(h.inHot(u"Automator_Error/bad.pdf"_s)), "older bad");
    EXPECT_EQ(test::fileBytes(h.inHot(u"Automator_Error/bad (1).pdf"_s)), "not a pdf");
    EXPECT_TRUE(h.messages().contains(u"bad.pdf is faulty and cannot be processed and moved to "_s +
                                      h.hot() + u"Automator_Error"_s));
    EXPECT_TRUE(h.messages().contains(u"Moving doc.pdf to "_s + h.snapshot.amovefolder));
    EXPECT_TRUE(h.messages().contains(
        u"locked.pdf is password protected and cannot be processed and moved to "_s + h.hot() +
        u"Automator_Error"_s));
    EXPECT_TRUE(QFileInfo::exists(h.inHot(u"Automator_Error/locked.pdf"_s)));
    // Just doc.pdf yields a TIFF; neither the damaged nor the locked file leaves any output
    // behind.
    EXPECT_EQ(test::folderEntries(h.snapshot.asavein), QStringList{u"doc.tif"_s});
}

TEST(HotFolderWorker, AFailedMoveIsNotRetriedUntilTheFileChanges)
{
    Harness h;
    h.snapshot.aafterprocessing = 1;
    h.snapshot.amovefolder = h.dir.file(u"blocked/"_s);
    // A plain file occupies the path of the move folder, so the folder cannot be created and every
    // move into it must fail.
    test::writeFile(h.dir.file(u"blocked"_s), "a file where the folder should be");
    const QString path = test::makePdf(h.inHot(u"doc.pdf"_s), 1);
    // The count is 1 although the move fails, as the PDF was taken and converted.
    EXPECT_EQ(h.settle(), 1);
    const QStringList first = h.messages();
    EXPECT_TRUE(first.last().startsWith(u"Unable to Move doc.pdf to "_s));
    EXPECT_EQ(h.worker.runPass(), 0);
    EXPECT_EQ(h.worker.runPass(), 0);
    // An unchanged log shows that the later passes neither converted the PDF again nor repeated
    // the error. Without this, a PDF left in the hot folder would be converted anew in every pass.
    EXPECT_EQ(h.messages(), first);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(HotFolderWorker, AFailedWriteKeepsThePdf)
{
    Harness h;
    // Without compression the file size follows from the page size: 612 x 792 x 3 bytes is about
    // 1.4 MiB a page and about 4.2 MiB for three pages.
    h.snapshot.atiffcompression = u"None"_s;
    const QString path = test::makePdf(h.inHot(u"big.pdf"_s), 3);
    // Room for one page's rendering, not for the three-page file.
    h.worker.runPass();
    {
        // 3 MiB lies between those two sizes, so the write fails partway through the file. The
        // limit covers this block alone, so the checks after it run without the limit.
        test::FileSizeLimit limit(3 << 20);
        // A failed write still counts as a file taken, so the result of runPass is no measure of
        // success.
        EXPECT_EQ(h.worker.runPass(), 1);
    }
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(h.snapshot.asavein + u"big.tif"_s));
    // The partly written TIFF must be gone, under its final name or any other, since the save-in
    // folder may be watched by someone who would pick it up.
    EXPECT_EQ(test::folderEntries(h.snapshot.asavein), QStringList());
    EXPECT_TRUE(h.messages().last().startsWith(u"Unable to Write big.tif: "_s));
    EXPECT_FALSE(h.messages().contains(u"Removing big.pdf"_s));
}

// PDFs whose outputs would have one name, ignoring case (the same file on a case-insensitive
// file system), in one pass or one after another: each keeps a file of its own, and each
// PDF goes only once its own file is there.
TEST(HotFolderWorker, NoOutputReplacesAnotherOfTheSession)
{
    struct Pdf
    {
        const char* name;
        int pages;
    };
    // The test needs a case-sensitive file system, as "scan.pdf" and "scan.PDF" must both exist in
    // the hot folder. In the split row, page 1 of scan.pdf and the one-page "scan Page 1.pdf" both
    // ask for "scan Page 1.tif".
    const struct
    {
        const char* name;
        bool split;
        std::vector<std::vector<Pdf>> waves;  // each settled before the next arrives
    } cases[] = {
        {"one name, two extensions", false, {{{"scan.pdf", 1}, {"scan.PDF", 2}}}},
        {"names differing in case", false, {{{"Scan.pdf", 1}, {"scan.pdf", 2}, {"SCAN.pdf", 3}}}},
        {"a split page's name", true, {{{"scan.pdf", 2}, {"scan Page 1.pdf", 1}}}},
        {"a later PDF of the same name", false, {{{"scan.pdf", 1}}, {{"scan.pdf", 3}}}},
        {"after a free name was taken", false, {{{"a.pdf", 1}, {"a.PDF", 2}}, {{"a_new.pdf", 3}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.snapshot.asplit = c.split;
        // Filled from the log instead of fixed in the table, because which PDF gets the plain name
        // depends on the order of work. The test demands distinct names with the right contents,
        // not particular names.
        QMap<QString, int> expected;  // output name -> pages
        for (const auto& wave : c.waves) {
            // Kept per wave, since a later wave can bring a PDF of the same name with another page
            // count, as scan.pdf does with 1 and then 3 pages.
            QMap<QString, int> pages;
            for (const Pdf& pdf : wave) {
                test::makePdf(h.inHot(QString::fromLatin1(pdf.name)), pdf.pages);
                pages.insert(QString::fromLatin1(pdf.name), pdf.pages);
            }
            // Messages pile up over the waves, so those of earlier waves are skipped. Otherwise
            // their outputs would be seen twice and fail the duplicate check.
            const qsizetype before = h.messages().size();
            EXPECT_EQ(h.settle(), int(wave.size()));
            const QStringList messages = h.messages().mid(before);
            for (const QString& line : messages) {
                if (!line.startsWith(u"Converting "_s))
                    continue;
                // From "Converting scan.pdf to scan.tif" this takes the part before " to " and
                // drops the 11 characters of "Converting ", leaving "scan.pdf". It relies on names
                // that do not contain " to " themselves.
                const QString source = line.section(u" to "_s, 0, 0).mid(11);
                const QString output = line.section(u" to "_s, 1);
                EXPECT_FALSE(expected.contains(output)) << qPrintable(output);
                // With splitting on, each message names a file for one page; otherwise the output
                // has all pages of its source.
                expected.insert(output, c.split ? 1 : pages.value(source));
            }
        }
        EXPECT_EQ(test::folderEntries(h.hot()), QStringList());
        QSet<QString> folded;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            SCOPED_TRACE(qPrintable(it.key()));
            EXPECT_FALSE(folded.contains(it.key().toCaseFolded()));
            folded.insert(it.key().toCaseFolded());
            // Each page count differs within a wave that shares a name, so a file replaced by
            // another PDF's output would show the wrong number of pages.
            EXPECT_EQ(test::tiffDirectories(h.snapshot.asavein + it.key()).size(), it.value());
        }
        // Equal sizes rule out files that were written but never announced in the log, such as
        // temporary ones left behind.
        EXPECT_EQ(test::folderEntries(h.snapshot.asavein).size(), expected.size());
    }
}

TEST(HotFolderWorker, ASymlinkedHotFolderWithDoubleSlashes)
{
    Harness h;
    ASSERT_TRUE(QFile::link(h.dir.file(u"hot"_s), h.dir.file(u"link"_s)));
    // The setting reaches the folder through a link, with a doubled slash and a "." in the path,
    // while the PDF is placed through the real path. The worker has to find it all the same.
    h.snapshot.ahotfolder = h.dir.path() + u"//./link/"_s;
    test::makePdf(h.inHot(u"x.pdf"_s), 1);
    EXPECT_EQ(h.settle(), 1);
    EXPECT_TRUE(QFileInfo::exists(h.snapshot.asavein + u"x.tif"_s));
}

// An AutomatorController on a full set of window controls, with its message boxes collected in a
// list. Tests fill in the page through the controls, as a user would, and press the button. The
// controls are declared before the controller because it holds on to them.
struct ControllerHarness
{
    TempDir dir;
    std::unique_ptr<ControlModel> controls{ControlModel::createMainWindow()};
    AutomatorController controller{*controls};
    QStringList messages;

    ControllerHarness()
    {
        QObject::connect(&controller, &AutomatorController::messageBox,
                         [this](const QString& text, const QString&) { messages << text; });
        QDir(dir.path()).mkpath(u"hot"_s);
        controls->popup(cn::autoDPI).selectText(u"72"_s);
        controller.setThreadCount(1);
    }
    // "after" is the selected index of the after-processing popup: 0 needs no move folder, 1 moves
    // the finished PDFs to "move".
    void setFolders(const QString& hot, const QString& move, int after)
    {
        controls->text(cn::AutoHotFolder).setText(hot);
        controls->text(cn::autoMovetoFolder).setText(move);
        controls->popup(cn::AutoAfterProcessing).setSelectedIndex(after);
    }
};

TEST(AutomatorController, ChecksTheFolders)
{
    ControllerHarness c;
    ASSERT_TRUE(QFile::link(c.dir.file(u"hot"_s), c.dir.file(u"same"_s)));
    // Problems are reported one box each, in a fixed order, instead of stopping at the first. With
    // nothing filled in, both folders are missing and also equal, which makes three boxes. The
    // third row shows that paths are compared without regard to case, even for folders that do not
    // exist.
    const struct
    {
        const char* name;
        QString hot, move;
        int after;
        QStringList messages;
    } cases[] = {
        {"no hot folder", {}, {}, 0, {u"The Hot Folder is not set"_s}},
        {"nothing set for a move",
         {},
         {},
         1,
         {u"The Hot Folder is not set"_s, u"The Move In Folder is not set"_s,
          u"The Hot Folder and the Move In Folder cannot be the same"_s}},
        {"same text in other case",
         u"/A/hot/"_s,
         u"/a/HOT/"_s,
         1,
         {u"The Hot Folder and the Move In Folder cannot be the same"_s}},
        {"same folder through a link",
         c.dir.file(u"hot/"_s),
         c.dir.path() + u"//./same/"_s,
         1,
         {u"The Hot Folder and the Move In Folder cannot be the same"_s}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // One controller serves all rows, so earlier messages are cleared. A refused start leaves
        // the engine off, which is why the next press is again a start and not a stop.
        c.messages.clear();
        c.setFolders(k.hot, k.move, k.after);
        c.controller.autoStartbtn_Pressed();
        EXPECT_EQ(c.messages, k.messages);
        EXPECT_FALSE(c.controller.autostart());
        EXPECT_FALSE(c.controller.workerRunning());
    }
}

TEST(AutomatorController, StopsAndStartsAgain)
{
    ControllerHarness c;
    const QString hot = c.dir.file(u"hot/"_s);
    c.setFolders(hot, {}, 0);
    c.controls->text(cn::autosavein).setText(c.dir.file(u"out/"_s));
    c.controller.autoStartbtn_Pressed();
    ASSERT_TRUE(c.controller.autostart());
    EXPECT_EQ(c.controller.buttonCaption(), u"Stop Process"_s);
    // The newest line comes first, so the starting line is the end of the text, and stays there
    // even if the worker has already logged something above it.
    EXPECT_TRUE(c.controls->text(cn::autostatus).text().endsWith(u" Starting Engine ...."_s));
    test::makePdf(hot + u"one.pdf"_s, 1);
    ASSERT_TRUE(
        test::waitUntil([&] { return QFileInfo::exists(c.dir.file(u"out/one.tif"_s)); }, 30000));
    c.controller.autoStartbtn_Pressed();
    EXPECT_FALSE(c.controller.autostart());
    EXPECT_EQ(c.controller.buttonCaption(), u"Start Process"_s);
    // The newest line is the first one of the status text, so the stop message is looked for
    // there.
    EXPECT_TRUE(c.controls->text(cn::autostatus)
                    .text()
                    .section(u'\n', 0, 0)
                    .endsWith(u" Stopping Engine ...."_s));
    // A stop just asks the worker to finish. Waiting for it here makes sure that two.pdf below is
    // not picked up by the old run.
    c.controller.waitForWorker();
    EXPECT_FALSE(c.controller.workerRunning());

    test::makePdf(hot + u"two.pdf"_s, 1);
    c.controller.autoStartbtn_Pressed();
    ASSERT_TRUE(c.controller.autostart());
    // A new start clears the log, so the starting line stands alone and nothing of the first run
    // remains.
    EXPECT_EQ(c.controller.log().lines().size(), 1);
    ASSERT_TRUE(
        test::waitUntil([&] { return QFileInfo::exists(c.dir.file(u"out/two.tif"_s)); }, 30000));
    c.controller.autoStartbtn_Pressed();
    c.controller.waitForWorker();
    // The stop may arrive between the TIFF appearing and the PDF being removed. By the time the
    // worker has ended, the removal must be done as well, or the next start would convert the PDF
    // again.
    EXPECT_FALSE(QFileInfo::exists(hot + u"two.pdf"_s));
}

// The engine runs as a job of the page: each change of its log replaces "autostatus" with
// the log, capped as the log is, the window's progress bar stays as it was, and once the
// stopped worker has ended nothing keeps ticking for it.
TEST(AutomatorController, RunsAsAJobOfThePage)
{
    ControllerHarness c;
    c.setFolders(c.dir.file(u"hot/"_s), {}, 0);
    RangeControl& bar = c.controls->range(cn::ProgressBar1);
    // Values that differ from each other and from 0, so that a reset or an update by the engine
    // would be noticed at the end.
    bar.setMaximum(9);
    bar.setValue(5);
    c.controller.autoStartbtn_Pressed();
    ASSERT_TRUE(c.controller.autostart());
    // What the user typed into the status goes at the next line.
    c.controls->text(cn::autostatus).setText(u"typed"_s);
    c.controller.log().statusupdate(u"line 1"_s);
    c.controller.showLog();
    EXPECT_EQ(c.controls->text(cn::autostatus).text(), c.controller.log().text());
    for (int i = 2; i <= int(AutomatorLog::kMaxLines); ++i)
        c.controller.log().statusupdate(QStringLiteral("line %1").arg(i));
    c.controller.autoStartbtn_Pressed();
    c.controller.waitForWorker();
    EXPECT_FALSE(c.controller.workerRunning());
    EXPECT_FALSE(c.controller.updatetimer().isActive());

    const QStringList lines = c.controller.log().lines();
    ASSERT_EQ(lines.size(), AutomatorLog::kMaxLines);
    EXPECT_TRUE(lines.first().endsWith(u" Stopping Engine ...."_s));
    EXPECT_TRUE(lines.last().endsWith(u" line 2"_s));
    // No showLog was called since the loop, so this also shows that the status is brought up to
    // date when the worker ends.
    EXPECT_EQ(c.controls->text(cn::autostatus).text(), lines.join(u'\n'));
    EXPECT_EQ(bar.maximum(), 9);
    EXPECT_EQ(bar.value(), 5);
}

// A Stop while the helper works on a PDF (opening it, or drawing a page for longer than the
// test waits) ends that helper: the worker ends at once, the PDF stays in the hot folder with
// no file of it in the save-in folder, and the next Start converts it.
TEST(AutomatorController, AStopEndsTheHelpersWorkInHand)
{
    const struct
    {
        const char* fault;  // QRVN_WORKER_FAULT
        bool split;
        const char* inWork;  // the log line after which the helper hangs; null: the opening
    } cases[] = {
        {"hang:open:slow.pdf:1", false, nullptr},
        {"hang:render:slow.pdf:1", false, "Converting slow.pdf to slow.tif"},
        {"hang:render:slow.pdf:2", true, "Converting slow.pdf to slow Page 2.tif"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.fault);
        ControllerHarness c;
        const QString hot = c.dir.file(u"hot/"_s);
        const QString out = c.dir.file(u"out/"_s);
        // This file's existence is the sign that the helper has begun an opening. The log cannot
        // tell, as no "Converting" line is written before the PDF is open.
        const QString ledger = c.dir.file(u"openings"_s);
        c.setFolders(hot, {}, 0);
        c.controls->text(cn::autosavein).setText(out);
        c.controls->checkBox(cn::Autosplit).setChecked(k.split);
        test::makePdf(hot + u"slow.pdf"_s, 2);
        // Each helper would be given minutes before it is taken for hung.
        test::ScopedEnvironment timeoutScale("QRVN_WORKER_TIMEOUT_SCALE", "4");
        test::ScopedEnvironment fault("QRVN_WORKER_FAULT", k.fault);
        test::ScopedEnvironment faultLedger("QRVN_WORKER_FAULT_LEDGER", QFile::encodeName(ledger));
        c.controller.autoStartbtn_Pressed();
        const bool inWork = test::waitUntil(
            [&] {
                return k.inWork ? c.controller.log().text().contains(QString::fromLatin1(k.inWork))
                                : QFileInfo::exists(ledger);
            },
            60000);
        // Restored as soon as the helper hangs and before anything can end the test early. The
        // helper already has its copy, while the one started by the second press must not hang.
        fault.restore();
        faultLedger.restore();
        timeoutScale.restore();
        ASSERT_TRUE(inWork);
        c.controller.autoStartbtn_Pressed();
        // The time limit is far below what the helper is granted, so the worker can end in time
        // only if the stop cuts the helper's work short. waitForWorker alone would have no such
        // bound.
        EXPECT_TRUE(test::waitUntil([&] { return !c.controller.workerRunning(); }, 20000));
        c.controller.waitForWorker();
        EXPECT_EQ(test::folderEntries(hot), QStringList{u"slow.pdf"_s});
        // In the split case page 1 was already finished when page 2 hung, so its file has to be
        // taken back too. Leaving it would give a half set of pages for a PDF that is still
        // waiting.
        EXPECT_EQ(test::folderEntries(out), QStringList());
        const QString log = c.controller.log().text();
        // A stop is not an error of the PDF, so it must not be reported as a failed render or
        // write, nor as a faulty file.
        EXPECT_FALSE(log.contains(u"Unable"_s)) << qPrintable(log);
        EXPECT_FALSE(log.contains(u"faulty"_s)) << qPrintable(log);

        c.controller.autoStartbtn_Pressed();
        // Waits for the PDF to disappear and not for a TIFF to appear, since removal comes after
        // the last output and both split files are then complete.
        EXPECT_TRUE(
            test::waitUntil([&] { return !QFileInfo::exists(hot + u"slow.pdf"_s); }, 60000));
        c.controller.autoStartbtn_Pressed();
        c.controller.waitForWorker();
        EXPECT_EQ(test::folderEntries(out).size(), k.split ? 2 : 1);
    }
}

// Rows [first, first + count) of a bilevel or 8-bit RGB TIFF page as QImage rows would hold
// them, decoded strip by strip by libtiff; null when libtiff cannot decode them.
QImage tiffRows(const QString& path, int first, int count)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return {};
    uint32_t width = 0, stripRows = 0;
    uint16_t bits = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    // The default is asked for because a TIFF may omit RowsPerStrip, in which case the whole image
    // counts as one strip.
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &stripRows);
    QImage rows(int(width), count, bits == 1 ? QImage::Format_Mono : QImage::Format_RGB888);
    std::vector<unsigned char> strip(size_t(TIFFStripSize(tif)));
    const tmsize_t rowBytes = TIFFScanlineSize(tif);
    bool ok = !rows.isNull();
    // Starts at the strip that holds "first" and ends at the first strip beyond the wanted rows.
    // With 100 rows a strip, rows 1056 to 1119 need strips 10 and 11; strip 12 starts at 1200 and
    // is not read.
    for (uint32_t s = uint32_t(first) / stripRows; ok && s * stripRows < uint32_t(first + count);
         ++s) {
        ok = TIFFReadEncodedStrip(tif, s, strip.data(), tmsize_t(strip.size())) > 0;
        for (uint32_t r = 0; ok && r < stripRows; ++r) {
            // Row number within the result. In that example row 1056 sits at r = 56 of strip 10
            // and lands at y = 0, while the rows before it give negative values and are skipped.
            // The last strip may be shorter than the others, so the wanted rows must lie within
            // the page.
            const int y = int(s * stripRows + r) - first;
            if (y >= 0 && y < count)
                std::memcpy(rows.scanLine(y), strip.data() + r * rowBytes, size_t(rowBytes));
        }
    }
    TIFFClose(tif);
    if (!ok)
        return {};
    if (bits == 1) {
        // Stored min-is-white: bit 1 is black, as index 1 of this table.
        rows.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    }
    return rows;
}

// A Letter page at 2400 dpi takes 1.6 GB as drawn, in 24-bit colour as in fax pages before
// they become bits: it is drawn in bands, written strip-wise, and neither this process nor
// its helper ever holds more than a few bands. Measured in a child process of its own, so
// the peaks are this conversion's only.
TEST(HotFolderWorker, PagesAtTheHighestResolutionAreWrittenInBands)
{
    // In this style the child runs the test program afresh instead of continuing as a fork of it,
    // so memory used by earlier tests does not count towards its peak.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* compression : {"LZW", "CCITT G4"}) {
        SCOPED_TRACE(compression);
        auto convert = [compression] {
            bool ok = false;
            long ownPeakMiB = 0;
            long helperPeakMiB = 0;
            {
                // Lives in a block of its own so that it is gone before memory is measured: usage
                // of child processes covers only those that have ended and been waited for. The
                // exit below runs no destructors either, so the temporary folder has to be cleaned
                // up here.
                Harness h;
                h.snapshot.adpi = u"2400"_s;
                h.snapshot.atiffcompression = QString::fromLatin1(compression);
                h.worker.setThreadCount(1);
                // 256 MiB is well below the 1.6 GB of the full page, which forces drawing in
                // bands.
                h.worker.setMemoryBudget(qint64(256) << 20);
                const QString pdf = test::makePdf(h.inHot(u"big.pdf"_s), 1, [](QPainter& p, int) {
                    p.fillRect(QRectF(72, 72, 200, 30), QColor(200, 40, 40));
                    p.setFont(QFont(u"Helvetica"_s, 14));
                    p.drawText(QPointF(72, 400), u"Drawn in bands at 2400 dpi"_s);
                    p.setPen(QPen(Qt::black, 2));
                    p.drawLine(QPointF(36, 36), QPointF(576, 756));
                });
                // The worker removes big.pdf after converting it, so a copy outside the hot folder
                // is kept for the comparison.
                const QString reference = h.dir.file(u"reference.pdf"_s);
                QFile::copy(pdf, reference);
                const int taken = h.settle();
                const QString tiff = h.snapshot.asavein + u"big.tif"_s;
                const QList<test::TiffDirectory> pages = test::tiffDirectories(tiff);
                ok = taken == 1 &&
                     h.messages() ==
                         QStringList({u"Converting big.pdf to big.tif"_s, u"Removing big.pdf"_s}) &&
                     pages.size() == 1 && pages[0].size == QSize(20400, 26400);
                // Rows across the first band's end, through the art and the text, and the
                // page's last, decoded from the file, against the same rows drawn here.
                const std::unique_ptr<platform::PdfDocument> document =
                    platform::PdfDocument::openInProcess(reference);
                platform::PdfRenderOptions options;
                // The reference must be drawn in the same mode as the conversion: code 4, CCITT
                // G4, stores one bit a pixel, LZW stores colour. Otherwise the images would differ
                // in format alone.
                options.bilevel = h.snapshot.compressionCode() == 4;
                // A point is 2400 / 72 = 33.3 pixels, so the rectangle's top at 72 points falls on
                // row 2400 and the text's baseline at 400 points on row 13333. The last block ends
                // at 26336 + 64 = 26400, the page height.
                for (const int first : {1056, 2400, 13300, 26336}) {
                    const QImage drawn =
                        document->renderRegion(0, 2400, QRect(0, first, 20400, 64), options);
                    const QImage decoded = tiffRows(tiff, first, 64);
                    ok = ok && !drawn.isNull() && decoded == drawn;
                }
            }
            rusage own{};
            getrusage(RUSAGE_SELF, &own);
            rusage helpers{};
            getrusage(RUSAGE_CHILDREN, &helpers);
            // On Linux ru_maxrss is in KiB, so this gives MiB. For children it is the largest
            // single process, not their sum.
            ownPeakMiB = own.ru_maxrss / 1024;
            helperPeakMiB = helpers.ru_maxrss / 1024;
            std::fprintf(stderr, "written %d, peak resident memory %ld MiB, its helper's %ld MiB\n",
                         int(ok), ownPeakMiB, helperPeakMiB);
            // AddressSanitizer keeps freed memory a while and maps its own: no peak means much.
#ifdef __SANITIZE_ADDRESS__
            const bool measured = false;
#else
            const bool measured = true;
#endif
            // The limit of 512 MiB leaves room for the budget and the libraries but is about a
            // third of the page, so drawing it whole would fail. The result travels back as the
            // exit status, since a failed expectation in the child would not reach the parent.
            std::_Exit(ok && (!measured || (ownPeakMiB < 512 && helperPeakMiB < 512)) ? 0 : 1);
        };
        EXPECT_EXIT(convert(), testing::ExitedWithCode(0), "");
    }
}

// A page drawn in bands whose helper fails on a band is that page's failure: the PDF stays,
// nothing of its TIFF is left. A page of 200 x 200 inches takes 622 MB at 72 dpi.
TEST(HotFolderWorker, AHelperFailingOnABandKeepsThePdf)
{
    // The first row shows that the page does convert under the same budget, so the missing output
    // in the second is due to the helper's crash and not to the size of the page.
    const struct
    {
        const char* fault;  // QRVN_WORKER_FAULT
        bool written;
    } cases[] = {{"", true}, {"segv:render:huge.pdf:1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        test::ScopedEnvironment fault("QRVN_WORKER_FAULT", c.fault);
        Harness h;
        h.worker.setThreadCount(1);
        // 14400 x 14400 pixels at 3 bytes each come to about 593 MiB, more than twice this budget,
        // so the page is drawn in bands.
        h.worker.setMemoryBudget(qint64(256) << 20);
        const QString pdf = test::makePdf(
            h.inHot(u"huge.pdf"_s), 1,
            [](QPainter& p, int) { p.fillRect(QRectF(7000, 7000, 400, 400), Qt::black); },
            QPageSize(QSizeF(14400, 14400), QPageSize::Point));
        h.settle();
        fault.restore();
        // The PDF goes exactly when its TIFF was written; after a failure it is the sole copy of
        // the job and must remain.
        EXPECT_EQ(QFileInfo::exists(pdf), !c.written);
        if (c.written) {
            const QList<test::TiffDirectory> pages =
                test::tiffDirectories(h.snapshot.asavein + u"huge.tif"_s);
            ASSERT_EQ(pages.size(), 1);
            EXPECT_EQ(pages[0].size, QSize(14400, 14400));
            EXPECT_EQ(h.messages().last(), u"Removing huge.pdf"_s);
        } else {
            EXPECT_EQ(test::folderEntries(h.snapshot.asavein), QStringList());
            EXPECT_EQ(h.messages().last(), u"Unable to Render Page 1 of huge.pdf"_s);
        }
    }
}

}  // namespace
