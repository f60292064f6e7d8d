// Runs of qrvn-run in which the helper that reads PDF files hangs, crashes, exits or runs
// out of memory on one file: that page or file fails with its usual line and goes on the
// error list, every other file is written, the run ends, and no helper is left behind.

#include "platform/system/ProcessConfinement.h"
#include "support/FileChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ostream>

namespace qrvn {
namespace {

using platform::ProcessConfinement;
using test::TempDir;

const QString kPng = QStringLiteral("Extract to Multiple Single Page PNG");
const QString kText = QStringLiteral("Extract to Multiple Text Files");

struct FaultRun
{
    const char* name;
    const char* fault;  // QRVN_WORKER_FAULT
    QString mode;
    int failedPage;                   // 0: the whole file fails to load
    const char* budgetMiB = nullptr;  // --memory-budget; the default when null
    int threads = 4;                  // one: the helper draws each next page ahead
};

void PrintTo(const FaultRun& run, std::ostream* os)
{
    *os << run.name;
}

// first.pdf (2 pages), faulty.pdf (3 pages) and last.png, converted at 72 dpi.
class WorkerFaultRuns : public testing::TestWithParam<FaultRun>
{
protected:
    WorkerFaultRuns()
    {
        test::makePdf(inputs.file(QStringLiteral("first.pdf")), 2);
        test::makePdf(inputs.file(QStringLiteral("faulty.pdf")), 3);
        test::makeImage(inputs.file(QStringLiteral("last.png")), 90, 70, "PNG", Qt::darkCyan);
    }

    test::RunResult run(const QString& mode, const QString& fault, const QString& logging,
                        const char* budgetMiB = nullptr, int threads = 4)
    {
        const QJsonObject controls{{"imageformat", mode},
                                   {"savein", out.path()},
                                   {"singlenameformat", "{Filename} Page {PageNo}"},
                                   {"zeropadding", "1"},
                                   {"dotperinch", "72"},
                                   {"resizingmethod", "As Is"}};
        QJsonArray files;
        for (const char* name : {"first.pdf", "faulty.pdf", "last.png"})
            files.append(inputs.file(QString::fromLatin1(name)));
        test::RunOptions options;
        options.arguments = {QStringLiteral("--threads"), QString::number(threads)};
        if (budgetMiB)
            options.arguments << QStringLiteral("--memory-budget")
                              << QString::fromLatin1(budgetMiB);
        options.environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        options.environment.insert(QStringLiteral("QRVN_WORKER_FAULT"), fault);
        options.environment.insert(QStringLiteral("QRVN_WORKER_FAULT_LEDGER"),
                                   home.file(QStringLiteral("openings")));
        options.environment.insert(QStringLiteral("QRVN_WORKER_TIMEOUT_SCALE"),
                                   QStringLiteral("0.25"));
        options.environment.insert(QStringLiteral("QT_LOGGING_RULES"), logging);
        return test::runJob({{"controls", controls}, {"files", files}}, jobs.path(), options);
    }

    TempDir inputs;
    TempDir out;
    TempDir home;
    TempDir jobs;
};

// The helpers the run's debug log says were started.
QList<qint64> startedHelpers(const QString& err)
{
    QList<qint64> pids;
    static const QRegularExpression started(QStringLiteral("qrvn-worker (\\d+) started"));
    for (auto it = started.globalMatch(err); it.hasNext();)
        pids.append(it.next().captured(1).toLongLong());
    return pids;
}

TEST_P(WorkerFaultRuns, OnlyTheFaultyPageOrFileIsLost)
{
    const FaultRun& c = GetParam();
    // The helper's own allocator, which fails the bitmap, gives way to the sanitizer's.
    if (QByteArray(c.fault).startsWith("nobitmap") && !ProcessConfinement::limitsMemory())
        GTEST_SKIP() << "the sanitizer's allocator draws every page";
    const test::RunResult r = run(c.mode, QString::fromLatin1(c.fault),
                                  QStringLiteral("qrvn.worker.debug=true"), c.budgetMiB, c.threads);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // A helper that floods memory is stopped by its limit, not by running out of room.
    if (ProcessConfinement::limitsMemory()) {
        EXPECT_FALSE(r.err.contains(QStringLiteral("without reaching a limit")));
    }
    EXPECT_TRUE(r.runLog().startsWith(QStringLiteral("\nAll Done\n"))) << qPrintable(r.out);

    // The text mode's log ends replaced by its closing text.
    if (c.failedPage > 0 && c.mode != kText) {
        EXPECT_TRUE(
            r.out.contains(QStringLiteral("\nUnable to Extract Page %1\n").arg(c.failedPage)))
            << qPrintable(r.out);
    } else if (c.failedPage == 0) {
        EXPECT_TRUE(
            r.out.contains(QStringLiteral("\nfaulty.pdf is not a Supported Image Format\n")))
            << qPrintable(r.out);
        EXPECT_TRUE(r.out.contains(QStringLiteral(
            "\nThere is an error loading faulty.pdf. Please Check that it is not faulty.\n")));
    }

    QStringList expected;
    if (c.mode == kText) {
        // The picture holds no text, so it gets no text file.
        expected = QStringList{QStringLiteral("faulty.TXT"), QStringLiteral("first.TXT")};
        const QString text =
            QString::fromUtf8(test::fileBytes(out.file(QStringLiteral("faulty.TXT"))));
        for (int page = 1; page <= 3; ++page) {
            SCOPED_TRACE(page);
            EXPECT_EQ(text.contains(QStringLiteral("Page %1").arg(page)), page != c.failedPage);
        }
    } else {
        expected = QStringList{QStringLiteral("first Page 1.PNG"),
                               QStringLiteral("first Page 2.PNG"), QStringLiteral("last.PNG")};
        for (int page = 1; page <= 3; ++page) {
            if (c.failedPage > 0 && page != c.failedPage)
                expected.append(QStringLiteral("faulty Page %1.PNG").arg(page));
        }
    }
    QStringList entries = test::folderEntries(out.path());
    const QStringList lists = entries.filter(QStringLiteral("QRVN Error List "));
    ASSERT_EQ(lists.size(), 1) << qPrintable(entries.join(QLatin1Char('\n')));
    EXPECT_EQ(QString::fromUtf8(test::fileBytes(out.file(lists.first()))),
              QStringLiteral("\n%1/faulty.pdf\n").arg(QDir::toNativeSeparators(inputs.path())));
    entries.removeAll(lists.first());
    expected.sort();
    EXPECT_EQ(entries, expected);

    // One helper per worker that read a PDF, and one more for each failure.
    const QList<qint64> pids = startedHelpers(r.err);
    EXPECT_GE(pids.size(), 2) << qPrintable(r.err);
    for (const qint64 pid : pids)
        EXPECT_TRUE(kill(pid_t(pid), 0) != 0 && errno == ESRCH) << "helper " << pid << " lives on";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WorkerFaultRuns,
    testing::Values(
        FaultRun{"a_rendering_crashes", "segv:render:faulty.pdf:2", kPng, 2},
        FaultRun{"a_rendering_hangs", "hang:render:faulty.pdf:2", kPng, 2},
        FaultRun{"a_rendering_exits", "exit:render:faulty.pdf:2", kPng, 2},
        FaultRun{"a_rendering_runs_out_of_memory", "alloc:render:faulty.pdf:3", kPng, 3},
        // The helpers' memory follows the budget; a tiny one still holds a page.
        FaultRun{"a_rendering_runs_out_of_memory_on_a_tiny_budget", "alloc:render:faulty.pdf:3",
                 kPng, 3, "1"},
        // Poppler draws the page into a 1 x 1 bitmap when the page's cannot be allocated.
        FaultRun{"a_page_bitmap_cannot_be_allocated", "nobitmap:render:faulty.pdf:3", kPng, 3},
        // The list's page count opens the file first; the run's opening fails.
        FaultRun{"the_opening_crashes", "segv:open:faulty.pdf:2", kPng, 0},
        FaultRun{"the_opening_hangs", "hang:open:faulty.pdf:2", kPng, 0},
        FaultRun{"text_extraction_crashes", "segv:text:faulty.pdf:2", kText, 2},
        // The page that fails is the one drawn ahead while its forerunner is used.
        FaultRun{"a_rendering_ahead_crashes", "segv:render:faulty.pdf:2", kPng, 2, nullptr, 1},
        FaultRun{"a_rendering_ahead_hangs", "hang:render:faulty.pdf:3", kPng, 3, nullptr, 1},
        FaultRun{"a_rendering_ahead_crashes_in_the_text_mode", "segv:render:faulty.pdf:3", kText, 3,
                 nullptr, 1}),
    [](const testing::TestParamInfo<FaultRun>& info) { return std::string(info.param.name); });

// What a helper writes to its error output (poppler's "Syntax Error" lines) never reaches
// the terminal unless the debug log is asked for.
TEST_F(WorkerFaultRuns, TheHelpersErrorOutputStaysOffTheTerminal)
{
    const QString noise = QStringLiteral("noise:render:faulty.pdf");
    const QString line = QStringLiteral("Illegal character in content stream");
    const test::RunResult quiet = run(kPng, noise, {});
    ASSERT_EQ(quiet.exitCode, 0) << qPrintable(quiet.err);
    EXPECT_FALSE(quiet.err.contains(line)) << qPrintable(quiet.err.left(2000));
    EXPECT_EQ(test::folderEntries(out.path()).size(), 6);

    const test::RunResult asked = run(kPng, noise, QStringLiteral("qrvn.worker.debug=true"));
    ASSERT_EQ(asked.exitCode, 0);
    EXPECT_TRUE(asked.err.contains(line));
    EXPECT_EQ(asked.out.count(QStringLiteral(" has been Saved")),
              quiet.out.count(QStringLiteral(" has been Saved")));
}

}  // namespace
}  // namespace qrvn
