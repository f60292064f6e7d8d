// Multipage TIFF output: which pages end up in which file, in which order, with which
// tags, and what the log says about it.
#include "engine/outputs/MultipageTiffOutput.h"

#include "engine/run/ConversionDriver.h"
#include "mainwindow/OutputModes.h"
#include "platform/image/TiffReader.h"
#include "platform/system/FileDates.h"
#include "support/ExiftoolTags.h"
#include "support/FileChecks.h"
#include "support/FileSizeLimit.h"
#include "support/ImageFixtures.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"
#include "support/TiffChecks.h"
#include "support/WriterHarness.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace qrvn {
namespace {

using test::TempDir;
using test::WriterHarness;

// A page told apart from the others by its width.
QImage pageOfWidth(int width)
{
    // Height and colour are the same for all pages, so the width is the one thing that identifies
    // a page in the file.
    return test::solidPage(width, 20, QColor(120, 160, 200));
}

// Lists the width of each directory in file order, so a single comparison shows missing, doubled
// and misplaced pages alike.
QList<int> widths(const QString& path)
{
    QList<int> result;
    for (const test::TiffDirectory& d : test::tiffDirectories(path))
        result.append(d.size.width());
    return result;
}

// The log oldest line first.
QStringList logLines(const QString& log)
{
    // The log puts its newest line first, so the order is reversed. Skipping empty parts drops the
    // piece after the final line break.
    QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::reverse(lines.begin(), lines.end());
    return lines;
}

// Three sources with their own dates, listed with 1, 2 and 3 pages.
struct ThreeInputs
{
    // Holds the folders, snapshot and run state that the writer works on. The inputs below are
    // made through it.
    WriterHarness w;
    QList<InputState> inputs;
    // Three dates far apart, so an output that took the wrong input's date, or kept the time of
    // writing, cannot match by chance.
    QList<QDateTime> dates = {QDateTime(QDate(2001, 1, 1), QTime(1, 1, 1)),
                              QDateTime(QDate(2002, 2, 2), QTime(2, 2, 2)),
                              QDateTime(QDate(2003, 3, 3), QTime(3, 3, 3))};
    QStringList names = {QStringLiteral("a.jpg"), QStringLiteral("b.pdf"), QStringLiteral("c.tif")};

    explicit ThreeInputs(const QString& mode)
    {
        w.h.snapshot.mimageformat = mode;
        w.h.snapshot.mkeepdates = true;
        for (int i = 0; i < 3; ++i) {
            // The content is not an image. It need not be, since the pages are handed to the
            // writer directly and the file serves for its name and date.
            const QString path = test::writeFile(w.in.file(names[i]), "source");
            // The date is set before addInput makes the InputState, whose modified value is used
            // below.
            platform::FileDates::setModified(path, dates[i]);
            inputs.append(w.addInput(names[i], i + 1));
        }
        // The merged file is dated after the run's first input. These tests call the writer
        // without a driver, so the first input's dates are entered by hand.
        w.state.firstCreated = inputs[0].created;
        w.state.firstModified = inputs[0].modified;
        w.state.haveFirstDates = true;
    }

    // Writes every listed page of every input; input i, page p has width 10 * (i + 1) + p.
    void writeAll()
    {
        for (int i = 0; i < 3; ++i) {
            // For the third input, i = 2, the pages get widths 31, 32 and 33 and resolutions 100,
            // 200 and 300, so a page's input, place and resolution can all be told from the
            // output.
            for (int p = 1; p <= i + 1; ++p)
                w.write(inputs[i], pageOfWidth(10 * (i + 1) + p), 100 * p, true, p, i + 1);
            w.finish(inputs[i]);
        }
        // Ends the run after the last input. A merged file gets its final name here, and not in
        // finish.
        w.closeRun();
    }
};

TEST(PerInputMultipage, EachInputGetsItsOwnFileWithItsPagesAndDates)
{
    ThreeInputs run(outputmode::OneFileOneMultipageTiff);
    run.writeAll();

    EXPECT_EQ(widths(run.w.output("a.TIF")), (QList<int>{11}));
    EXPECT_EQ(widths(run.w.output("b.TIF")), (QList<int>{21, 22}));
    EXPECT_EQ(widths(run.w.output("c.TIF")), (QList<int>{31, 32, 33}));
    for (int i = 0; i < 3; ++i) {
        // Picks one letter for each input, so i = 1 gives b.TIF.
        const QString out = run.w.output(QStringLiteral("abc").mid(i, 1) + QStringLiteral(".TIF"));
        EXPECT_EQ(QFileInfo(out).lastModified(), run.dates[i]) << i;
    }
    // Each directory carries its own page's resolution.
    const QList<test::TiffDirectory> c = test::tiffDirectories(run.w.output("c.TIF"));
    // Stops the test before the indexed reads below if pages are missing.
    ASSERT_EQ(c.size(), 3);
    EXPECT_DOUBLE_EQ(c[1].xResolution, 200.0);
    EXPECT_DOUBLE_EQ(c[2].xResolution, 300.0);
    EXPECT_EQ(c[2].software, QStringLiteral("Quorvane v5.1.9"));

    // With one file for each input, the last listed page logs the save instead of an added page.
    // So a.jpg with one page has just a Saved line, and c.tif with three has two Added lines and
    // then Saved.
    EXPECT_EQ(logLines(run.w.log()),
              (QStringList{"a.TIF has been Saved", "b.pdf Added to Multipage TIFF",
                           "b.TIF has been Saved", "c.tif Added to Multipage TIFF",
                           "c.tif Added to Multipage TIFF", "c.TIF has been Saved"}));
}

TEST(MergedMultipage, EveryPageOfEveryInputInOrderSavedOnceAtTheEnd)
{
    ThreeInputs run(outputmode::MergeMultipageTiff);
    run.w.h.snapshot.mpdfauthorname = QStringLiteral("Run Author");
    // Replaces the harness's table with rows that carry an author of their own, so that a merged
    // file wrongly given the first row's texts would show "Row Author".
    run.w.h.table = JobTable();
    for (int i = 0; i < 3; ++i) {
        QStringList row = test::jobRow(run.names[i], i + 1, run.w.in.path());
        row[JobTable::Author] = QStringLiteral("Row Author");
        run.w.h.table.appendRow(row);
    }
    for (int i = 0; i < 3; ++i) {
        for (int p = 1; p <= i + 1; ++p)
            run.w.write(run.inputs[i], pageOfWidth(10 * (i + 1) + p), 100 * p, true, p, i + 1);
        run.w.finish(run.inputs[i]);
    }
    // Nothing appears under the file's name before it is finished.
    EXPECT_FALSE(QFileInfo::exists(run.w.output("Combine.tif")));
    run.w.closeRun();

    const QString merged = run.w.output("Combine.tif");
    EXPECT_EQ(widths(merged), (QList<int>{11, 21, 22, 31, 32, 33}));
    // The merged file takes the date of the first input, although pages of the later ones follow.
    EXPECT_EQ(QFileInfo(merged).lastModified(), run.dates[0]);
    // Also shows that the file used while the pages were being collected is gone.
    EXPECT_EQ(test::folderEntries(run.w.out.path()), QStringList{"Combine.tif"});

    // Unlike the files made for one input, a merged file logs each page as added, the last one
    // too, because its save comes later as a separate step: six Added lines and then one Saved.
    QStringList expected;
    for (int i = 0; i < 3; ++i)
        for (int p = 1; p <= i + 1; ++p)
            expected.append(run.names[i] + QStringLiteral(" Added to Multipage TIFF"));
    expected.append(QStringLiteral("Combine.tif has been Saved"));
    EXPECT_EQ(logLines(run.w.log()), expected);

    // The merged file gets the run's own texts (row -1), not the first row's.
    if (test::haveExiftool()) {
        // The author is checked in the packet and in the native tag, since one could be right
        // while the other still holds a different text.
        const QJsonObject tags = test::exiftoolTags(merged);
        EXPECT_EQ(test::tagText(tags, "XMP-dc:Creator"), QStringLiteral("Run Author"));
        EXPECT_EQ(test::tagText(tags, "IFD0:Artist"), QStringLiteral("Run Author"));
    }
}

// The file is opened by the first page that reaches the writer, wherever that page stands
// in the run, so a failed first page costs only itself.
TEST(MultipageFirstPage, AFileWhoseFirstPageFailedStillGetsTheLaterPages)
{
    struct Case
    {
        const char* label;
        QString mode;
        // Tells apart two ways to lose a page: a null image that is handed to the writer, and a
        // page for which the writer is not called at all.
        bool emptyFirstPage;  // else the first page never reaches the writer
        const char* output;
    };
    const Case cases[] = {
        {"merged, first page skipped", outputmode::MergeMultipageTiff, false, "Combine.tif"},
        {"merged, first page empty", outputmode::MergeMultipageTiff, true, "Combine.tif"},
        {"per input, first page skipped", outputmode::OneFileOneMultipageTiff, false, "c.TIF"},
        {"per input, first page empty", outputmode::OneFileOneMultipageTiff, true, "c.TIF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ThreeInputs run(c.mode);
        // The input with three pages, so two are left after the first is lost. The other two
        // inputs write nothing in this test.
        InputState& input = run.inputs[2];
        if (c.emptyFirstPage)
            run.w.write(input, QImage(), 100, true, 1, 3);
        // The pages keep their numbers 2 and 3 of 3, so the writer never sees a page 1 that it
        // could use. It must open the file on whichever page comes first.
        run.w.write(input, pageOfWidth(32), 100, true, 2, 3);
        run.w.write(input, pageOfWidth(33), 100, true, 3, 3);
        run.w.finish(input);
        run.w.closeRun();

        EXPECT_EQ(widths(run.w.output(c.output)), (QList<int>{32, 33}));
        // The file is still reported with the ordinary Saved line. That differs from a page that
        // fails while being written, which changes the closing line.
        EXPECT_EQ(run.w.log().count(QStringLiteral(" has been Saved")), 1);
        if (c.emptyFirstPage) {
            EXPECT_TRUE(run.w.log().contains(
                QStringLiteral("Unable to Add c.tif to Multipage TIFF: the page is empty\n")));
        }
    }
}

TEST(PerInputMultipage, AnInputWhoseLastPageFailedIsFinishedAtItsEnd)
{
    ThreeInputs run(outputmode::OneFileOneMultipageTiff);
    // Pages 1 and 2 of a listed 3. The save that normally comes with the last listed page cannot
    // happen, so finish has to do it.
    run.w.write(run.inputs[2], pageOfWidth(31), 100, true, 1, 3);
    run.w.write(run.inputs[2], pageOfWidth(32), 100, true, 2, 3);
    // With a page still expected, nothing may show under the final name yet.
    EXPECT_FALSE(QFileInfo::exists(run.w.output("c.TIF")));
    run.w.finish(run.inputs[2]);

    EXPECT_EQ(widths(run.w.output("c.TIF")), (QList<int>{31, 32}));
    EXPECT_EQ(QFileInfo(run.w.output("c.TIF")).lastModified(), run.dates[2]);
    // The newest log line comes first, so this checks that the save was the last thing logged.
    EXPECT_TRUE(run.w.log().startsWith(QStringLiteral("c.TIF has been Saved\n")));
}

TEST(MultipageWriterFailure, AFileThatCannotBeWrittenIsNeverReportedSaved)
{
    for (const QString& mode :
         {outputmode::MergeMultipageTiff, outputmode::OneFileOneMultipageTiff}) {
        SCOPED_TRACE(mode.toStdString());
        ThreeInputs run(mode);
        // Points the output at a folder that does not exist, so the file cannot be created there
        // in either mode.
        run.w.h.snapshot.msavein = run.w.out.file(QStringLiteral("missing"));
        run.writeAll();
        const QString log = run.w.log();
        EXPECT_FALSE(log.contains(QStringLiteral("has been Saved")));
        // Pages must not be logged as added when there is no file to hold them.
        EXPECT_FALSE(log.contains(QStringLiteral("Added to Multipage TIFF")));
        EXPECT_TRUE(log.startsWith(QStringLiteral("Unable to Save "))) << log.toStdString();
        // The absent folder must not be created either, nor a file left in the one above it.
        EXPECT_TRUE(test::folderEntries(run.w.out.path()).isEmpty());
    }
}

// A page that cannot be written (here: the disk is full) is a failure of its own, in the
// log and the error list: the file keeps the pages before and after it, and is never
// reported saved whole.
TEST(MultipageWriterFailure, APageThatCannotBeWrittenCostsOnlyItself)
{
    for (const QString& mode :
         {outputmode::MergeMultipageTiff, outputmode::OneFileOneMultipageTiff}) {
        SCOPED_TRACE(mode.toStdString());
        WriterHarness w;
        w.h.snapshot.mimageformat = mode;
        test::writeFile(w.in.file(QStringLiteral("scan.tif")), "source");
        // Four pages are listed, so the third one fails with another page still to come.
        InputState input = w.addInput(QStringLiteral("scan.tif"), 4);
        {
            // Room for two pages of 300 x 400, not for three.
            const test::FileSizeLimit full(2 * 300 * 400 * 3 + (64 << 10));
            // At three bytes a pixel the first two pages take 360000 and 361200 bytes, which fits
            // the limit of 720000 + 65536 = 785536. The third, with 362400 more, does not. The
            // fourth needs just 5 * 400 * 3 = 6000 and fits again.
            const int pageWidths[] = {300, 301, 302, 5};
            for (int p = 1; p <= 4; ++p)
                w.write(input, test::solidPage(pageWidths[p - 1], 400, QColor(90, 120, 150)), 150,
                        true, p, 4);
        }
        // The size limit ended with the block above, so the file can be completed normally, and
        // the one thing wrong with it is the lost page.
        w.finish(input);
        w.closeRun();

        const QString output =
            w.output(mode == outputmode::MergeMultipageTiff ? QStringLiteral("Combine.tif")
                                                            : QStringLiteral("scan.TIF"));
        // Width 302 is missing and 5 is present: the failed page leaves no broken directory
        // behind, and the file can still take pages after it.
        EXPECT_EQ(widths(output), (QList<int>{300, 301, 5}));
        const QString log = w.log();
        EXPECT_EQ(log.count(QStringLiteral("Unable to Add scan.tif to Multipage TIFF: ")), 1)
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("has been Saved"))) << log.toStdString();
        // The closing line counts the lost pages, so a user who reads just the newest entry learns
        // that the file is incomplete.
        EXPECT_TRUE(log.startsWith(QFileInfo(output).fileName() +
                                   QStringLiteral(" was Saved Without 1 of Its Pages\n")))
            << log.toStdString();
        // The source is listed once, after a line break and with its full path, even though three
        // of its four pages were written.
        EXPECT_EQ(w.h.status.errorlist(),
                  QLatin1Char('\n') + w.in.path() + QStringLiteral("/scan.tif"));
    }
}

// A file that would pass what a classic TIFF addresses is BigTIFF, with every page, and
// saved as any other.
TEST(MergedMultipage, AFilePastTheClassicLimitIsBigTiffWithEveryPage)
{
    // Lowers the limit to 102400 bytes so that no file of several gigabytes is needed. At three
    // bytes a pixel the first page takes 101 * 200 * 3 = 60600 and the second 66600, so two pages
    // already pass it.
    const test::ClassicTiffLimit limit(100 << 10);
    ThreeInputs run(outputmode::MergeMultipageTiff);
    for (int i = 0; i < 3; ++i) {
        for (int p = 1; p <= i + 1; ++p)
            run.w.write(run.inputs[i], test::solidPage(100 + 10 * i + p, 200, QColor(10, 20, 30)),
                        100 * p, true, p, i + 1);
        run.w.finish(run.inputs[i]);
    }
    run.w.closeRun();

    const QString merged = run.w.output("Combine.tif");
    EXPECT_TRUE(test::isBigTiff(merged));
    EXPECT_EQ(widths(merged), (QList<int>{101, 111, 112, 121, 122, 123}));
    // The program's own reader must cope with the BigTIFF as well, since such a file can come back
    // as an input.
    platform::TiffReader reader;
    ASSERT_TRUE(reader.open(merged));
    EXPECT_EQ(reader.directoryCount(), 6);
    EXPECT_TRUE(run.w.log().startsWith(QStringLiteral("Combine.tif has been Saved\n")))
        << run.w.log().toStdString();
    EXPECT_EQ(QFileInfo(merged).lastModified(), run.dates[0]);
}

TEST(MultipageCopyright, TheSettingAsTypedElseTheSourcesElseNone)
{
    struct Case
    {
        const char* label;
        const char* setting;
        const char* source;
        bool tagged;
        const char* tag;
        // The writer may change the input's state: with neither a setting nor a source text,
        // ocopyright ends as a single space, while a real source text is left as it was.
        const char* ocopyrightAfter;
    };
    const Case cases[] = {
        {"setting kept with its blanks", " Mine ", "Theirs", true, " Mine ", "Theirs"},
        {"blank setting, the source's", "  ", "Theirs", true, "Theirs", "Theirs"},
        {"neither", "", "", false, "", " "},
        {"neither, blanks", " ", "  ", false, "", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriterHarness w;
        w.h.snapshot.mimageformat = outputmode::OneFileOneMultipageTiff;
        w.h.snapshot.mcopyrighttag = QString::fromLatin1(c.setting);
        InputState input = w.addInput(QStringLiteral("scan.tif"), 2);
        input.ocopyright = QString::fromLatin1(c.source);
        // Neither finish nor closeRun is called: in this mode writing page 2 of 2 already
        // completes the file, and it is read straight afterwards.
        w.write(input, pageOfWidth(10), 150, true, 1, 2);
        w.write(input, pageOfWidth(11), 150, true, 2, 2);

        const QList<test::TiffDirectory> dirs = test::tiffDirectories(w.output("scan.TIF"));
        ASSERT_EQ(dirs.size(), 2);
        for (const test::TiffDirectory& d : dirs)
            EXPECT_EQ(d.hasCopyright, c.tagged);
        // The first directory's tag is the XMP toolkit's after the resolution stamp (it
        // drops trailing blanks); the others are as the writer put them.
        EXPECT_EQ(dirs[1].copyright, QString::fromLatin1(c.tag));
        // A setting that wins does not replace the source's text in the state. The first case
        // writes " Mine " and still ends with "Theirs" here.
        EXPECT_EQ(input.ocopyright, QString::fromLatin1(c.ocopyrightAfter));
    }
}

// The merged file's metadata lands on its first page, which carries the copyright of its
// own source: a later source's copyright (or its lack of one) never replaces it.
TEST(MergedCopyright, TheFirstPageKeepsItsSourcesCopyright)
{
    struct Case
    {
        const char* label;
        const char* setting;
        const char* first;
        const char* last;
        const char* tag;  // the first directory's copyright
    };
    const Case cases[] = {
        {"the first source's, the last has none", "", "First's", " ", "First's"},
        {"the first source's, the last has its own", "", "First's", "Last's", "First's"},
        {"the setting over both", "Mine", "First's", "Last's", "Mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriterHarness w;
        w.h.snapshot.mimageformat = outputmode::MergeMultipageTiff;
        w.h.snapshot.mcopyrighttag = QString::fromLatin1(c.setting);
        InputState first = w.addInput(QStringLiteral("first.tif"));
        first.ocopyright = QString::fromLatin1(c.first);
        w.write(first, pageOfWidth(10));
        InputState last = w.addInput(QStringLiteral("last.tif"));
        last.ocopyright = QString::fromLatin1(c.last);
        w.write(last, pageOfWidth(11));
        w.closeRun();

        const QList<test::TiffDirectory> dirs = test::tiffDirectories(w.output("Combine.tif"));
        ASSERT_EQ(dirs.size(), 2);
        EXPECT_EQ(dirs[0].copyright, QString::fromLatin1(c.tag));
        if (test::haveExiftool()) {
            // The packet must agree with the native tag, or readers that prefer XMP would show
            // another owner.
            EXPECT_EQ(test::tagText(test::exiftoolTags(w.output("Combine.tif")),
                                    QStringLiteral("XMP-dc:Rights")),
                      QString::fromLatin1(c.tag));
        }
    }
}

// "LZW Grayscale" makes every page one 8-bit gray sample under LZW; a PNG input's RGB
// page is LZW RGB, and only that page.
TEST(MultipageCompression, EveryDirectoryByItsOwnPage)
{
    // The numbers are TIFF tag values. Compression 5 is LZW, 4 is CCITT G4 and 7 is JPEG;
    // photometric 2 is RGB, 1 is gray with zero as black, and 0 is zero as white.
    struct Case
    {
        const char* label;
        TiffCompression choice;
        int pngCompression, pngPhotometric, pngSamples;
        int tifCompression, tifPhotometric, tifSamples;
    };
    const Case cases[] = {
        {"LZW Grayscale", TiffCompression::LzwGrayscale, 5, 2, 3, 5, 1, 1},
        {"CCITT G4", TiffCompression::CcittG4, 5, 2, 3, 4, 0, 1},
        {"JPEG", TiffCompression::Jpeg, 5, 2, 3, 7, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriterHarness w;
        w.h.snapshot.mimageformat = outputmode::MergeMultipageTiff;
        w.h.snapshot.mtiffcompression = c.choice;
        // The PNG comes first, so directory 0 is its page and directories 1 and 2 belong to the
        // TIFF. The compression has to be chosen anew for each page and not once for the file.
        InputState png = w.addInput(QStringLiteral("photo.png"));
        w.write(png, pageOfWidth(10));
        InputState tif = w.addInput(QStringLiteral("scan.tif"), 2);
        w.write(tif, pageOfWidth(11), 150, true, 1, 2);
        w.write(tif, pageOfWidth(12), 150, true, 2, 2);
        w.closeRun();

        const QList<test::TiffDirectory> dirs = test::tiffDirectories(w.output("Combine.tif"));
        ASSERT_EQ(dirs.size(), 3);
        EXPECT_EQ(dirs[0].compression, c.pngCompression);
        EXPECT_EQ(dirs[0].photometric, c.pngPhotometric);
        EXPECT_EQ(dirs[0].samplesPerPixel, c.pngSamples);
        // The two TIFF pages follow the user's choice, although the page before them in the same
        // file did not.
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(dirs[i].compression, c.tifCompression) << i;
            EXPECT_EQ(dirs[i].photometric, c.tifPhotometric) << i;
            EXPECT_EQ(dirs[i].samplesPerPixel, c.tifSamples) << i;
        }
    }
}

// The whole driver on real files.
struct DriverRun
{
    TempDir in;
    TempDir saveIn;
    ConversionSnapshot snap;
    JobTable table;
    JobStatus status;
    EngineEnvironment env;

    explicit DriverRun(const QString& mode)
    {
        snap.mimageformat = mode;
        snap.msavein = saveIn.path() + QLatin1Char('/');
        snap.msinglenameformat = QStringLiteral("{Filename} {PageNo}");
        snap.mzeropadding = 1;
        snap.mtiffcompression = TiffCompression::Lzw;
        // Both name settings get the same value, so the expected name does not depend on which of
        // them the mode reads.
        snap.mmultitiffilename = QStringLiteral("Combine.tif");
        snap.mcombinefilename = QStringLiteral("Combine.tif");
        env.softwareText = QStringLiteral("Quorvane v5.1.9");
    }

    // Makes a real TIFF and its table row. pages is what the file holds and range what the job
    // asks for, so a test can list fewer pages, or one the file lacks. An empty range leaves the
    // choice of pages open.
    void addTiff(const QString& name, int pages, int width, const QString& range = QString())
    {
        test::TiffOptions options;
        options.pages = pages;
        options.width = width;
        test::makeTiff(in.file(name), options);
        table.appendRow(test::jobRow(name, pages, in.path(), range));
    }

    void run(std::function<void(qint64)> rowStart = {})
    {
        // Comes before the driver is built, because the choices set as text in the snapshot have
        // to be parsed for the run.
        parseChoices(snap);
        ConversionDriver driver(snap, table, status, env);
        // The observer is called with the row's index as a row starts. An empty function is not
        // passed on.
        if (rowStart)
            driver.setRowStartObserver(std::move(rowStart));
        driver.processall();
    }
};

TEST(MultipageDriver, PerInputFilesHoldTheirInputsListedPages)
{
    DriverRun d(outputmode::OneFileOneMultipageTiff);
    d.addTiff(QStringLiteral("one.tif"), 1, 30);
    d.addTiff(QStringLiteral("three.tif"), 3, 40);
    // A descending range of three pages, 4, 3 and 2. All pages of a file have one width here, so
    // the check below covers their number and not their order.
    d.addTiff(QStringLiteral("five.tif"), 5, 50, QStringLiteral("4-2"));
    d.run();

    EXPECT_EQ(widths(d.saveIn.file("one.TIF")), (QList<int>{30}));
    EXPECT_EQ(widths(d.saveIn.file("three.TIF")), (QList<int>{40, 40, 40}));
    EXPECT_EQ(widths(d.saveIn.file("five.TIF")), (QList<int>{50, 50, 50}));
    // One save for each input; none of the three files is reported twice or left out.
    EXPECT_EQ(d.status.texttoadd().count(QStringLiteral(" has been Saved")), 3);
}

TEST(MultipageDriver, TheMergedFileSkipsAFailedFirstPageAndKeepsPagesOfAStoppedRun)
{
    DriverRun d(outputmode::MergeMultipageTiff);
    d.addTiff(QStringLiteral("first.tif"), 2, 20, QStringLiteral("3"));  // no page 3
    d.addTiff(QStringLiteral("second.tif"), 2, 30);
    d.addTiff(QStringLiteral("third.tif"), 1, 40);
    d.addTiff(QStringLiteral("fourth.tif"), 1, 50);
    // Asks the run to stop as row 3, fourth.tif, starts. The pages of the rows before it are
    // already in the merged file and must still be saved.
    d.run([&](qint64 row) {
        if (row == 3)
            d.status.setPleasestop(true);
    });

    const QString log = d.status.texttoadd();
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to Extract Page 3\n"))) << log.toStdString();
    // Even a stopped run ends by closing the merged file, so the save is the newest line.
    EXPECT_TRUE(log.startsWith(QStringLiteral("Combine.tif has been Saved\n")))
        << log.toStdString();
    // Nothing of width 20, as the one page listed for first.tif does not exist, and nothing of
    // width 50 from the row where the run stopped.
    EXPECT_EQ(widths(d.saveIn.file("Combine.tif")), (QList<int>{30, 30, 40}));
    // The progress stays at 3 for a table of four rows.
    EXPECT_EQ(d.status.nowvalue(), 3);
}

// The merged file is a TIFF under a TIFF name whatever the name field says, and an input
// of that name gets it the "n_" prefix as any other.
TEST(MultipageDriver, TheMergedFileTakesATiffNameWhateverTheField)
{
    // The name report.pdf first becomes report.tif, and just then is it compared with the inputs.
    // The clash in the second case would be missed if the typed name were compared instead.
    const struct
    {
        const char* label;
        const char* typed;
        const char* input;
        const char* expected;
    } cases[] = {
        {"a PDF name", "report.pdf", "scan.tif", "report.tif"},
        {"a PDF name that an input's TIFF name matches", "report.pdf", "report.tif",
         "n_report.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DriverRun d(outputmode::MergeMultipageTiff);
        // Both name settings hold the PDF name, so neither can supply a correct TIFF name by
        // accident.
        d.snap.mmultitiffilename = QString::fromLatin1(c.typed);
        d.snap.mcombinefilename = QString::fromLatin1(c.typed);
        d.addTiff(QString::fromLatin1(c.input), 2, 30);
        d.run();

        // The input lies in another folder, so nothing would be overwritten in saveIn; the prefix
        // depends on the input's name alone. The exact listing also rules out a second file under
        // the typed name.
        EXPECT_EQ(test::folderEntries(d.saveIn.path()), QStringList{c.expected});
        EXPECT_EQ(widths(d.saveIn.file(c.expected)), (QList<int>{30, 30}));
        EXPECT_TRUE(d.status.texttoadd().startsWith(QString::fromLatin1(c.expected) +
                                                    QStringLiteral(" has been Saved\n")));
    }
}

}  // namespace
}  // namespace qrvn
