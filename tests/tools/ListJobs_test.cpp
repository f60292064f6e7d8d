/*
 * Runs the automator and audit jobs as JSON objects through test::runJob and checks the exit code,
 * the printed text and the files left on disk. Each test builds its inputs in a TempDir of its
 * own, so no test depends on another. The automator tests reduce the log to its messages with
 * messagesOf before comparing, and since the log is newest first, their expected lists read from
 * the last event back to the first. The refusal table compares the printed text whole, and the
 * audit test reads the report file back.
 */
#include "support/FileChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::TempDir;

// The log's messages, newest first, without their date-time texts ("d Mon yyyy hh:mm:ss"
// in the tests' C locale is not fixed in length, so the message is found by its start).
QStringList messagesOf(const QString& log, const QStringList& starts)
{
    // The result follows the order of the log lines, not that of the starts. A line holding two of
    // the starts would be added twice, as the inner loop does not end at a match.
    QStringList found;
    for (const QString& line : log.split(u'\n', Qt::SkipEmptyParts)) {
        for (const QString& start : starts) {
            const qsizetype at = line.indexOf(start);
            // No match gives -1, and 0 would be a line without a date-time text before its
            // message; both are left out.
            if (at > 0)
                found << line.mid(at);
        }
    }
    return found;
}

TEST(ListJobs, TheAutomatorRunsForItsSecondsAndPrintsItsLog)
{
    TempDir dir;
    // Only the hot folder is made here. The test never creates "out", so finding out/scan.tif
    // later also shows that the run made that folder.
    QDir(dir.path()).mkpath(QStringLiteral("hot"));
    test::makePdf(dir.file(QStringLiteral("hot/scan.pdf")), 2);
    const QJsonObject job{
        {"job", "automator"},
        {"seconds", 6},
        {"controls", QJsonObject{{"AutoHotFolder", dir.file(QStringLiteral("hot/"))},
                                 {"autosavein", dir.file(QStringLiteral("out/"))},
                                 {"autoDPI", "72"},
                                 {"AutoTIFFCompression", "CCITT G4"}}},
    };
    const test::RunResult run = test::runJob(job, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Read from the bottom up: start, convert, remove, stop. The lists must be equal, so a second
    // conversion of the same file within the six seconds would fail here.
    EXPECT_EQ(
        messagesOf(run.out, {QStringLiteral("Starting"), QStringLiteral("Stopping"),
                             QStringLiteral("Converting"), QStringLiteral("Removing")}),
        (QStringList{QStringLiteral("Stopping Engine ...."), QStringLiteral("Removing scan.pdf"),
                     QStringLiteral("Converting scan.pdf to scan.tif"),
                     QStringLiteral("Starting Engine ....")}));
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("out/scan.tif"))));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("hot/scan.pdf"))));
}

TEST(ListJobs, TheAlternativeAutomatorRunsTheSameJob)
{
    TempDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("hot"));
    test::makePdf(dir.file(QStringLiteral("hot/scan.pdf")), 2);
    // A text file beside the PDF shows what the run does with an input it does not convert: it has
    // to be left in the hot folder.
    test::writeFile(dir.file(QStringLiteral("hot/notes.txt")), "x");
    const QJsonObject job{
        {"job", "automator"},
        {"driver", "alternative"},
        {"seconds", 4},
        {"controls", QJsonObject{{"AutoHotFolder", dir.file(QStringLiteral("hot/"))},
                                 {"autosavein", dir.file(QStringLiteral("out/"))},
                                 {"autoDPI", "72"},
                                 {"Autosplit", true},
                                 {"AutoTIFFCompression", "CCITT G4"}}},
    };
    const test::RunResult run = test::runJob(job, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList converted{QStringLiteral("Removing scan.pdf"),
                                QStringLiteral("Converting scan.pdf to scan.tif")};
    // Engine start and stop lines are not asked for here, so this compares the conversion messages
    // alone.
    EXPECT_EQ(messagesOf(run.out, {QStringLiteral("Converting"), QStringLiteral("Removing")}),
              converted);
    // One multipage file, whatever the split box says.
    EXPECT_EQ(test::folderEntries(dir.file(QStringLiteral("out"))), QStringList{"scan.tif"});
    EXPECT_EQ(test::folderEntries(dir.file(QStringLiteral("hot"))), QStringList{"notes.txt"});
}

TEST(ListJobs, RefusalsAndBadValues)
{
    TempDir dir;
    const struct
    {
        const char* name;
        QJsonObject job;
        int exitCode;
        // The whole expected output. A default QString equals an empty one, so {} means that
        // nothing may be printed.
        QString out;
    } cases[] = {
        {"no hot folder",
         {{"job", "automator"}},
         0,
         QStringLiteral("message: The Hot Folder is not set\n")},
        {"empty list",
         {{"job", "audit"}, {"report", dir.file(QStringLiteral("r.csv"))}},
         0,
         QStringLiteral("message: The File List is Empty\n")},
        {"unknown job", {{"job", "shred"}}, 2, {}},
        {"unknown driver", {{"job", "automator"}, {"driver", "other"}}, 2, {}},
        {"a driver for the audit", {{"job", "audit"}, {"driver", "alternative"}}, 2, {}},
        {"relative report", {{"job", "audit"}, {"report", "r.csv"}}, 2, {}},
    };
    // A job that can be read but has nothing to work on prints a message and exits with 0; one
    // that is refused exits with 2 and prints nothing to its output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::RunResult run = test::runJob(c.job, dir.path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(ListJobs, TheAuditWritesItsReportOnly)
{
    TempDir dir;
    const QString pdf = test::makePdf(dir.file(QStringLiteral("a.pdf")), 3);
    const QString report = dir.file(QStringLiteral("report.csv"));
    const QJsonObject job{{"job", "audit"}, {"files", QJsonArray{pdf}}, {"report", report}};
    const test::RunResult run = test::runJob(job, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.runLog().startsWith(
        QStringLiteral("Audit Count Completed. The Page Count Audit File is saved as ") + report));
    const QList<QByteArray> lines = test::fileBytes(report).split('\n');
    // A heading and one row, each ended by a line feed, split into three pieces, the last one
    // empty. The assertion also guards the indexing below.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("\"Name\",\"Pages\",\"Color Pages\""));
    // Three pages, none of them in colour. The row's last column, checked next, is the full path
    // of the PDF.
    EXPECT_TRUE(lines[1].startsWith("\"a.pdf\",\"3\",\"0\",\"3\","));
    EXPECT_TRUE(lines[1].endsWith("\"" + pdf.toUtf8() + "\""));
}

}  // namespace
}  // namespace qrvn
