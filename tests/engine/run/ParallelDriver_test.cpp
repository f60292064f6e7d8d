#include "engine/run/ConversionDriver.h"
#include "engine/run/PageMemory.h"
#include "engine/stages/PageStages.h"
#include "mainwindow/OutputModes.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"
#include "support/TiffChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace qrvn {
namespace {

using test::TempDir;

// What a run leaves behind that a user can see.
struct RunOutcome
{
    QString log;
    QString errors;
    qint64 nowvalue = 0;
    std::map<QString, QByteArray> files;  // relative path -> fingerprint of the content
    std::map<QString, QByteArray> bytes;  // relative path -> content, TIFF dates blanked
    ConversionDriver::InFlightPeak peak;
};

class ParallelDriver : public ::testing::Test
{
protected:
    ParallelDriver()
    {
        const QString in = inputs.path();
        test::makePdf(
            inputs.file(QStringLiteral("report.pdf")), 5,
            [](QPainter& p, int page) {
                p.setFont(QFont(QStringLiteral("Nimbus Sans"), 28));
                p.drawText(60, 100, QStringLiteral("Report page %1").arg(page));
                if (page % 2 == 0)
                    p.fillRect(QRectF(60, 150, 200, 100), QColor(200, 30, 30));
            },
            QPageSize(QPageSize::A6));
        test::TiffOptions tiff;
        tiff.pages = 4;
        tiff.width = 120;
        tiff.height = 90;
        test::makeTiff(inputs.file(QStringLiteral("scan.tif")), tiff);
        test::makeImage(inputs.file(QStringLiteral("photo.png")), 90, 70, "PNG",
                        QColor(20, 120, 200));
        test::writeFile(inputs.file(QStringLiteral("broken.jpg")), "\xff\xd8\xff\xe0 nothing");
        addRow(QStringLiteral("report.pdf"), QStringLiteral("5"), QStringLiteral("1-3,2,9,5-4"));
        addRow(QStringLiteral("broken.jpg"), QStringLiteral("1"), QStringLiteral("1"));
        addRow(QStringLiteral("scan.tif"), QStringLiteral("4"), QStringLiteral("4-1"));
        addRow(QStringLiteral("photo.png"), QStringLiteral("1"), QStringLiteral("1"));
        addRow(QStringLiteral("report.pdf"), QStringLiteral("5"), QStringLiteral("2"));

        snapshot = test::runSnapshot(72, TiffCompression::CcittG4);
        env.softwareText = QStringLiteral("Quorvane v5.1.9");
    }

    void addRow(const QString& name, const QString& pages, const QString& range)
    {
        QStringList cells(JobTable::ConversionColumns);
        cells[JobTable::FileName] = name;
        cells[JobTable::PageCount] = pages;
        cells[JobTable::PageRange] = range;
        cells[JobTable::Folder] = inputs.path();
        cells[JobTable::BaseFolder] = JobTable::NoBaseFolder;
        cells[JobTable::Tiled] = QStringLiteral("tiled~no");
        table.appendRow(cells);
    }

    RunOutcome run(int threads, qint64 stopAtRow = -1, qint64 memoryBudget = 0)
    {
        TempDir out;
        ConversionSnapshot s = snapshot;
        s.msavein = out.path() + QLatin1Char('/');
        parseChoices(s);
        JobStatus status;
        ConversionDriver driver(s, table, status, env);
        driver.setThreadCount(threads);
        driver.setMemoryBudget(memoryBudget);
        if (stopAtRow >= 0) {
            driver.setRowStartObserver([&status, stopAtRow](qint64 row) {
                if (row == stopAtRow)
                    status.setPleasestop(true);
            });
        }
        driver.processall();

        RunOutcome outcome;
        outcome.log = status.texttoadd();
        outcome.errors = status.errorlist();
        outcome.nowvalue = status.nowvalue();
        outcome.peak = driver.inFlightPeak();
        outcome.files = test::folderFingerprints(out.path());
        // The time a TIFF file was written (its tag, its XMP) differs from run to run.
        static const QRegularExpression stamp(
            QStringLiteral("\\d{4}[-:]\\d\\d[-:]\\d\\d[ T]\\d\\d:\\d\\d:\\d\\d"));
        for (const auto& [name, fingerprint] : outcome.files) {
            QFile file(QDir(out.path()).filePath(name));
            file.open(QIODevice::ReadOnly);
            outcome.bytes[name] = QString::fromLatin1(file.readAll())
                                      .replace(stamp, QStringLiteral("date"))
                                      .toLatin1();
        }
        return outcome;
    }

    static void expectSame(const RunOutcome& many, const RunOutcome& one)
    {
        EXPECT_EQ(many.log, one.log);
        EXPECT_EQ(many.errors, one.errors);
        EXPECT_EQ(many.nowvalue, one.nowvalue);
        EXPECT_EQ(many.files, one.files);
    }

    // The pages `range` of the five-page PDF `name` as single-page files of `mode` at 150 dpi
    // on eight workers, within a `budget` of three pages the size of its first; checked to
    // be the same as a run on one worker.
    RunOutcome runWithinThreePages(const QString& name, const QString& range, qint64& budget,
                                   const QString& mode = outputmode::SinglePagePng)
    {
        table = JobTable();
        addRow(name, QStringLiteral("5"), range);
        snapshot.mimageformat = mode;
        snapshot.mdotperinch = Resolution(150);
        ConversionSnapshot parsed = snapshot;
        parseChoices(parsed);
        JobStatus log;
        InputState input;
        input.folderPath = inputs.path();
        input.fileName = name;
        loadpicture(RunContext{parsed, table, log, env}, input);
        budget = 3 * estimatedPageBytes(parsed, input);
        EXPECT_GT(budget, 0);
        const RunOutcome one = run(1);
        RunOutcome bounded = run(8, -1, budget);
        expectSame(bounded, one);
        EXPECT_EQ(bounded.bytes, one.bytes);
        return bounded;
    }

    void expectSameOutcome(qint64 stopAtRow = -1)
    {
        const RunOutcome one = run(1, stopAtRow);
        ASSERT_FALSE(one.files.empty()) << qPrintable(one.log);
        for (const int threads : {2, 8}) {
            SCOPED_TRACE(threads);
            expectSame(run(threads, stopAtRow), one);
        }
    }

    TempDir inputs;
    JobTable table;
    ConversionSnapshot snapshot;
    EngineEnvironment env;
};

TEST_F(ParallelDriver, SinglePageModesMatchAOneThreadRun)
{
    const QString modes[] = {outputmode::SinglePageTiff, outputmode::SinglePageJpeg,
                             outputmode::SinglePagePng, outputmode::CustomPageFormat};
    snapshot.cformat = QStringLiteral("JPEG");
    snapshot.bformat = QStringLiteral("TIFF");
    for (const QString& mode : modes) {
        SCOPED_TRACE(mode.toStdString());
        snapshot.mimageformat = mode;
        expectSameOutcome();
    }
}

// The post-write metadata steps of a row run on while later rows are worked on; rows 1 and 5
// write the same file, which the later row's copy must win with its own tags.
TEST_F(ParallelDriver, SinglePageFilesWithMetadataMatchAOneThreadRun)
{
    snapshot.mincludeexif = true;
    snapshot.mpdftitle = QStringLiteral("A title");
    for (const QString& mode : {outputmode::SinglePageJpeg, outputmode::SinglePageTiff}) {
        SCOPED_TRACE(mode.toStdString());
        snapshot.mimageformat = mode;
        expectSameOutcome();
    }
}

TEST_F(ParallelDriver, MultipageAndTextModesMatchAOneThreadRun)
{
    const QString modes[] = {outputmode::MergeMultipageTiff, outputmode::OneFileOneMultipageTiff,
                             outputmode::TextFiles};
    for (const QString& mode : modes) {
        SCOPED_TRACE(mode.toStdString());
        snapshot.mimageformat = mode;
        expectSameOutcome();
    }
}

TEST_F(ParallelDriver, AStopEndsBothRunsAtTheSameRow)
{
    snapshot.mimageformat = outputmode::SinglePageJpeg;
    expectSameOutcome(2);
    snapshot.mimageformat = outputmode::MergeMultipageTiff;
    expectSameOutcome(3);
}

// broken.jpg cannot be loaded: it is one of the files which cannot be processed, whatever
// the mode, listed once.
TEST_F(ParallelDriver, AnInputThatCannotBeLoadedIsInTheErrorListInEveryMode)
{
    for (const QString& mode : outputmode::all()) {
        if (isPdfMode(outputModeOf(mode)))
            continue;
        SCOPED_TRACE(mode.toStdString());
        snapshot.mimageformat = mode;
        snapshot.cformat = QStringLiteral("JPEG");
        snapshot.bformat = QStringLiteral("TIFF");
        const RunOutcome outcome = run(8);
        EXPECT_EQ(outcome.errors,
                  QLatin1Char('\n') + inputs.path() + QStringLiteral("/broken.jpg"));
        EXPECT_EQ(outcome.log.count(loadErrorLine(QStringLiteral("broken.jpg"))), 1);
    }
}

// A budget below one page: eight workers, yet one page in flight at a time.
TEST_F(ParallelDriver, ATinyBudgetWorksOnOnePageAtATime)
{
    const QString modes[] = {outputmode::SinglePageJpeg, outputmode::MergeMultipageTiff,
                             outputmode::TextFiles};
    for (const QString& mode : modes) {
        SCOPED_TRACE(mode.toStdString());
        snapshot.mimageformat = mode;
        const RunOutcome one = run(1);
        const RunOutcome tiny = run(8, -1, 1);
        expectSame(tiny, one);
        EXPECT_EQ(tiny.peak.pages, 1);
    }
}

// A range far past the end of a small document, as a table that was not made from the list
// may hold: the document's pages, then the first page beyond it reported once, instead of
// listing billions of pages first.
TEST_F(ParallelDriver, AHugePageRangeWritesTheValidPages)
{
    table = JobTable();
    addRow(QStringLiteral("report.pdf"), QStringLiteral("5"), QStringLiteral("1-3000000000"));
    snapshot.mimageformat = outputmode::SinglePagePng;
    const RunOutcome outcome = run(2);
    EXPECT_EQ(outcome.files.size(), 5u) << qPrintable(outcome.log);
    EXPECT_EQ(outcome.log.count(QStringLiteral("Unable to Extract Page ")), 1);
    EXPECT_TRUE(outcome.log.contains(QStringLiteral("Unable to Extract Page 6\n")))
        << qPrintable(outcome.log);
}

// The pages in flight are bounded by their bytes, not their number: a page counts its
// picture and a copy, so a budget of three pages' estimate keeps eight workers at three
// pages, where the count window would hold ten.
TEST_F(ParallelDriver, TheBudgetBoundsThePagesInFlightByTheirBytes)
{
    qint64 budget = 0;
    const RunOutcome bounded =
        runWithinThreePages(QStringLiteral("report.pdf"), QStringLiteral("1-5,5-1,2-4"), budget);
    EXPECT_GE(bounded.peak.pages, 2);
    EXPECT_LE(bounded.peak.pages, 3);
    EXPECT_LE(bounded.peak.bytes, budget);
}

// PDF pages into single-page TIFF files that no stage changes are drawn by their writers a
// band at a time: within a budget of three whole pages eight workers have more pages than
// that in work, and each file is, byte for byte, the one a one-worker run writes of the
// whole page, an unreadable page (9) logged alike.
TEST_F(ParallelDriver, PdfPagesIntoTiffFilesAreDrawnInBandsWithinTheBudget)
{
    const TiffCompression compressions[] = {
        TiffCompression::Lzw,      TiffCompression::None, TiffCompression::Deflate,
        TiffCompression::Packbits, TiffCompression::Jpeg, TiffCompression::LzwGrayscale};
    for (const TiffCompression compression : compressions) {
        SCOPED_TRACE(tiffCompressionCode(compression));
        snapshot.mtiffcompression = compression;
        qint64 budget = 0;
        const RunOutcome bounded =
            runWithinThreePages(QStringLiteral("report.pdf"), QStringLiteral("1-3,9,5-1,2-4"),
                                budget, outputmode::SinglePageTiff);
        EXPECT_EQ(bounded.files.size(), 5u) << qPrintable(bounded.log);
        EXPECT_EQ(bounded.log.count(QStringLiteral("Unable to Extract Page 9\n")), 1);
        EXPECT_GT(bounded.peak.pages, 3);
        EXPECT_LE(bounded.peak.bytes, budget);
    }
}

// A page larger than the budget, behind a small first page of its document, runs alone:
// the window counts each page at its own size, so the pages beside it wait.
TEST_F(ParallelDriver, APageLargerThanTheBudgetRunsAlone)
{
    const QString small = test::makePdf(
        inputs.file(QStringLiteral("small.pdf")), 4,
        [](QPainter& p, int page) { p.drawText(40, 60, QStringLiteral("Small %1").arg(page)); },
        QPageSize(QPageSize::A6));
    const QString large = test::makePdf(
        inputs.file(QStringLiteral("large.pdf")), 1,
        [](QPainter& p, int) { p.drawText(40, 60, QStringLiteral("Large")); },
        QPageSize(QPageSize::A3));
    test::runQpdf({QStringLiteral("--empty"), QStringLiteral("--pages"), small, QStringLiteral("1"),
                   large, QStringLiteral("1"), small, QStringLiteral("2-4"), QStringLiteral("--"),
                   inputs.file(QStringLiteral("mixed.pdf"))});
    // Three small pages fit; the A3 page, eight times an A6 one, does not.
    qint64 budget = 0;
    const RunOutcome bounded =
        runWithinThreePages(QStringLiteral("mixed.pdf"), QStringLiteral("1-5"), budget);
    EXPECT_GT(bounded.peak.bytes, budget);
    EXPECT_EQ(bounded.peak.pagesBesideDearItem, 1);
    EXPECT_GE(bounded.peak.pages, 2);
}

}  // namespace
}  // namespace qrvn
