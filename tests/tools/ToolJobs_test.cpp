/*
 * Runs merge, Bates numbering and optimize jobs through qrvn-run and checks both the printed log
 * and the PDFs written. Each test makes its input PDFs in a temporary folder, describes the job as
 * JSON, passes it to test::runJob and then compares the run's output text and the resulting files.
 * A password-protected input separates the jobs: merging leaves it out, while numbering and
 * optimizing open it with the password from the job. The last test hands over jobs that cannot be
 * read and expects exit code 2 with a message on the error output.
 */
#include "optimizer/OptimizerFileSize.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::TempDir;

TEST(QrvnRunToolJobs, MergesAndNumbersThroughThePagesListsAndPrintsTheirLogs)
{
    TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("out")));
    const QString a = test::makePdf(dir.file(QStringLiteral("a.pdf")), 2);
    const QString locked = test::makeLockedPdf(
        test::makePdf(dir.file(QStringLiteral("plain.pdf")), 1), dir.file(QStringLiteral("b.pdf")),
        QStringLiteral("user"), QStringLiteral("owner"));
    // The right password comes second, so the numbering job reaches b.pdf only if it goes on after
    // the wrong one.
    const QJsonArray files{
        a, QJsonObject{{"path", locked}, {"passwords", QJsonArray{"wrong", "user"}}}};
    // Each log starts with the line for filling the list; the lines of the run follow with the
    // newest first, which is why "All Done" precedes the files and b.pdf precedes a.pdf. The last
    // case sets no folder, so the merge stops with a message, yet the exit code is still 0.
    const struct
    {
        const char* job;
        QJsonObject controls;
        const char* log;
    } cases[] = {
        // The merger takes no locked file, whatever passwords the job gives.
        {"merge",
         {{"mergesavein", dir.file(QStringLiteral("out/"))}, {"mergefilename", "all"}},
         "1 PDFs added to the list\nAll Done.  \nSaving  all.pdf\nMerging a.pdf \n"},
        {"bates",
         {{"batessavein", dir.file(QStringLiteral("out/"))}, {"batesprefix", "Q"}},
         "2 PDFs added to the list\nAll Done\nNow Adding Bates Numbering to b.pdf\n"
         "Now Adding Bates Numbering to a.pdf\n2 PDFs added to the list\n"},
        {"merge", {}, "1 PDFs added to the list\nmessage: Please Select the Save In Folder\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        const test::RunResult run = test::runJob(
            QJsonObject{{"job", c.job}, {"controls", c.controls}, {"files", files}}, dir.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QString::fromLatin1(c.log));
    }
    // Two pages are those of a.pdf alone; with the locked file merged in there would be three.
    EXPECT_EQ(test::pdfPageCount(dir.file(QStringLiteral("out/all.pdf"))), 2);
    // a.pdf is first in the list, so its second page gets number 2, padded to six digits behind
    // the prefix Q. "Page 2" is the page's own text.
    EXPECT_EQ(test::pdfText(dir.file(QStringLiteral("out/a.pdf")), 2),
              QStringLiteral("Q000002 Page 2"));
}

// A job gives the stamp colour as the settings do, or the swatch's colour with its
// transparency.
TEST(QrvnRunToolJobs, NumbersInTheSwatchsColour)
{
    TempDir dir;
    const QString a = test::makePdf(dir.file(QStringLiteral("a.pdf")), 1);
    // In a PDF page, rg sets the fill colour from red, green and blue between 0 and 1, so 255
    // becomes 1 and the components not given count as 0. The swatch's text is #AARRGGBB: alpha 80
    // is about half, red and green are 00 and blue is ff, hence 0 0 1.
    const struct
    {
        const char* what;
        QJsonObject colour;
        QByteArray drawn;
        bool transparent;
    } cases[] = {
        {"components", {{"bred", 255}}, " 1 0 0 rg ", false},
        {"swatch", {{"batescolor", "#800000ff"}}, " 0 0 1 rg ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases write a file called a.pdf, so each gets its own folder. The closing slash
        // lets the file name be appended directly below.
        const QString out = dir.file(QString::fromLatin1(c.what) + QLatin1Char('/'));
        ASSERT_TRUE(QDir().mkpath(out));
        QJsonObject controls = c.colour;
        controls.insert(QStringLiteral("batessavein"), out);
        const test::RunResult run = test::runJob(
            QJsonObject{{"job", "bates"}, {"controls", controls}, {"files", QJsonArray{a}}},
            dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QList<QByteArray> pages = test::pdfPageContents(out + QStringLiteral("a.pdf"));
        // Must stop the test on failure, since pages[0] is read next.
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(c.drawn)) << pages[0].toStdString();
        // gs applies a graphics state, which is how a PDF sets transparency. It must be there for
        // the half-transparent swatch and absent for the opaque colour.
        EXPECT_EQ(pages[0].contains(" gs "), c.transparent) << pages[0].toStdString();
    }
}

TEST(QrvnRunToolJobs, OptimizesThroughThePagesListAndPrintsItsSizeColumns)
{
    TempDir dir;
    const QString a = test::makePdf(dir.file(QStringLiteral("a.pdf")), 2);
    const QString b = test::makeLockedPdf(test::makePdf(dir.file(QStringLiteral("plain.pdf")), 1),
                                          dir.file(QStringLiteral("b.pdf")), QStringLiteral("user"),
                                          QStringLiteral("owner"));
    // gone.pdf is never created. It still counts among the three listed files, is logged as not
    // found and keeps a row with size 0 and an empty new size, without stopping the others.
    const QJsonArray files{a, QJsonObject{{"path", b}, {"password", "user"}},
                           dir.file(QStringLiteral("gone.pdf"))};
    // The test does not create the out folder, so the run has to.
    const QJsonObject controls{{"savein1", dir.file(QStringLiteral("out/"))},
                               {"compressionlevel1", "6"},
                               {"pdfversionnumber1", "PDF 1.5"}};
    const test::RunResult run = test::runJob(
        QJsonObject{{"job", "optimize"}, {"controls", controls}, {"files", files}}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString outA = dir.file(QStringLiteral("out/a.pdf"));
    const QString outB = dir.file(QStringLiteral("out/b.pdf"));
    // The new sizes are not known in advance, so they are read from the files after the run. The
    // log lines come newest first, but the table keeps the order of the list.
    EXPECT_EQ(run.out,
              QStringLiteral("3 PDFs added to the list\nAll Done\ngone.pdf Not Found\n"
                             "Compressing b.pdf\nCompressing a.pdf\n"
                             "Filenames | Original File Size (KB) | New File Size (KB)\n"
                             "a.pdf | %1 | %2\nb.pdf | %3 | %4\ngone.pdf | 0 | \n")
                  .arg(getfilesize(a), getfilesize(outA), getfilesize(b), getfilesize(outB)));
    EXPECT_EQ(test::pdfInfoField(outB, QStringLiteral("PDF version"), QStringLiteral("user")),
              QStringLiteral("1.5"));
    EXPECT_EQ(test::pdfPageCount(outA), 2);
}

TEST(QrvnRunToolJobs, TheAlternativeMergeDriversRunTheSameJob)
{
    TempDir dir;
    const QString a = test::makePdf(dir.file(QStringLiteral("a.pdf")), 2);
    const QString plain = test::makePdf(dir.file(QStringLiteral("plain.pdf")), 1);
    const QString locked = test::makeLockedPdf(plain, dir.file(QStringLiteral("b.pdf")),
                                               QStringLiteral("user"), QStringLiteral("owner"));
    // The locked file is left out of the list, its password given or not.
    const QJsonArray files{a, plain, QJsonObject{{"path", locked}, {"password", "user"}}};
    // The drivers must agree on the log, the page count and the page order, so the expectations
    // are the same for all three.
    for (const char* driver : {"live", "alternative", "alternative-join"}) {
        SCOPED_TRACE(driver);
        // With a folder for each driver, a result left by an earlier one cannot satisfy the
        // checks.
        const QString out = dir.file(QStringLiteral("out-") + QLatin1String(driver) + u'/');
        QDir().mkpath(out);
        const test::RunResult run = test::runJob(
            QJsonObject{{"job", "merge"},
                        {"driver", driver},
                        {"controls", QJsonObject{{"mergesavein", out}, {"mergefilename", "all"}}},
                        {"files", files}},
            dir.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QStringLiteral("2 PDFs added to the list\nAll Done.  \nSaving  all.pdf\n"
                                          "Merging plain.pdf \nMerging a.pdf \n"));
        // Two pages of a.pdf and one of plain.pdf; the locked file would make it four.
        EXPECT_EQ(test::pdfPageCount(out + QStringLiteral("all.pdf")), 3);
        // Page 3 of the result carries the text "Page 1" because it is the only page of plain.pdf,
        // which shows that the files are joined in list order.
        EXPECT_EQ(test::pdfText(out + QStringLiteral("all.pdf"), 3), QStringLiteral("Page 1"));
    }
}

TEST(QrvnRunToolJobs, RefusesAJobItCannotRead)
{
    TempDir dir;
    // The cases cover an unknown job, a key that merge does not take, files that are no array, a
    // file without a path, and drivers and colours of the wrong value or type. "alternative" is
    // refused here only because the job is bates; merge accepts it.
    const QJsonObject jobs[] = {
        {{"job", "nope"}},
        {{"job", "merge"}, {"folders", QJsonArray{}}},
        {{"job", "bates"}, {"files", "a.pdf"}},
        {{"job", "bates"}, {"files", QJsonArray{QJsonObject{{"password", "x"}}}}},
        {{"job", "bates"}, {"driver", "alternative"}},
        {{"job", "merge"}, {"driver", "other"}},
        {{"job", "merge"}, {"driver", 1}},
        {{"job", "bates"}, {"controls", QJsonObject{{"batescolor", "reddish"}}}},
        {{"job", "bates"}, {"controls", QJsonObject{{"batescolor", 255}}}},
    };
    for (const QJsonObject& job : jobs) {
        // The jobs have no names, so the whole JSON text identifies the one that failed.
        SCOPED_TRACE(QJsonDocument(job).toJson().toStdString());
        const test::RunResult run = test::runJob(job, dir.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("qrvn-run: "))) << run.err.toStdString();
    }
}

}  // namespace
}  // namespace qrvn
