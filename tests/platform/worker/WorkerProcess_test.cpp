// A helper that hangs, crashes, exits or runs out of memory costs the request it was given:
// the request fails, the helper is gone, and the next request is served by a fresh one.

#include "platform/ocr/TextRecognizer.h"
#include "platform/pdf/PageCounter.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/system/ProcessConfinement.h"
#include "platform/system/ToolLocator.h"
#include "platform/worker/WorkerLog.h"
#include "platform/worker/WorkerProcess.h"

#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

namespace qrvn::platform {
namespace {

using test::TempDir;
using Failure = WorkerProcess::Failure;

bool isGone(qint64 pid)
{
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Sets QRVN_WORKER_FAULT for the helpers started while it lives.
class ScopedFault
{
public:
    explicit ScopedFault(const QByteArray& fault) : m_fault("QRVN_WORKER_FAULT", fault) {}

private:
    test::ScopedEnvironment m_fault;
};

// Short time limits, so a hung helper is given up after seconds, not minutes.
WorkerLimits quickLimits(qint64 memoryBytes = WorkerLimits::kDefaultMemoryBytes)
{
    WorkerLimits limits;
    limits.timeScale = 0.25;
    limits.memoryBytes = memoryBytes;
    return limits;
}

struct FaultCase
{
    const char* name;
    const char* fault;
    Failure failure;  // what the failed request reports
    qint64 memoryBytes = WorkerLimits::kDefaultMemoryBytes;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class WorkerFaults : public testing::TestWithParam<FaultCase>
{
};

// Pages 1 and 3 of "faulty.pdf" are read through one worker; page 2 meets the fault.
TEST_P(WorkerFaults, TheFaultyRequestFailsAndAFreshHelperServesTheNext)
{
    const FaultCase& c = GetParam();
    ASSERT_FALSE(ToolLocator::worker().isEmpty());
    TempDir dir;
    const QString path = test::makePdf(dir.file(QStringLiteral("faulty.pdf")), 3);
    const auto local = PdfDocument::openInProcess(path);
    ASSERT_TRUE(local);

    std::set<qint64> pids;
    {
        const ScopedFault fault(c.fault);
        WorkerProcess worker(ToolLocator::worker(), quickLimits(c.memoryBytes));
        const auto document = PdfDocument::open(path, worker);
        ASSERT_TRUE(document);
        EXPECT_TRUE(document->render(0, 72) == local->render(0, 72));
        const qint64 first = worker.pid();
        pids.insert(first);
        const quint64 generation = worker.generation();

        PdfError error = PdfError::None;
        const bool text = QByteArray(c.fault).contains(":text:");
        if (text)
            EXPECT_EQ(document->text(1, &error), QString());
        else
            EXPECT_TRUE(document->render(1, 72, {}, &error).isNull());
        EXPECT_EQ(error, PdfError::ReaderFailed);
        EXPECT_EQ(worker.lastFailure(), c.failure);
        EXPECT_EQ(worker.pid(), -1);
        EXPECT_TRUE(isGone(first));

        // The document opens again by itself in the next helper.
        EXPECT_TRUE(document->render(2, 72, {}, &error) == local->render(2, 72));
        EXPECT_EQ(error, PdfError::None);
        EXPECT_EQ(document->text(2), local->text(2));
        EXPECT_EQ(worker.generation(), generation + 1);
        pids.insert(worker.pid());
    }
    EXPECT_EQ(pids.size(), 2u);
    for (const qint64 pid : pids)
        EXPECT_TRUE(isGone(pid)) << pid;
}

// Page 2 asked for ahead meets its fault while page 1 is used: the call that takes it fails
// as its rendering would have, and a fresh helper serves page 3.
TEST_P(WorkerFaults, APageDrawnAheadFailsWhenItIsTaken)
{
    const FaultCase& c = GetParam();
    if (QByteArray(c.fault).contains(":text:"))
        GTEST_SKIP() << "only renderings are drawn ahead";
    ASSERT_FALSE(ToolLocator::worker().isEmpty());
    TempDir dir;
    const QString path = test::makePdf(dir.file(QStringLiteral("faulty.pdf")), 3);
    const auto local = PdfDocument::openInProcess(path);
    ASSERT_TRUE(local);
    const ScopedFault fault(c.fault);
    WorkerProcess worker(ToolLocator::worker(), quickLimits(c.memoryBytes));
    const auto document = PdfDocument::open(path, worker);
    ASSERT_TRUE(document);
    const QImage first = document->render(0, 72);
    const quint64 generation = worker.generation();
    document->renderAhead(1, 72);
    EXPECT_TRUE(first == local->render(0, 72));
    PdfError error = PdfError::None;
    EXPECT_TRUE(document->render(1, 72, {}, &error).isNull());
    EXPECT_EQ(error, PdfError::ReaderFailed);
    EXPECT_EQ(worker.lastFailure(), c.failure);
    EXPECT_TRUE(document->render(2, 72, {}, &error) == local->render(2, 72));
    EXPECT_EQ(error, PdfError::None);
    EXPECT_EQ(worker.generation(), generation + 1);
}

// Without a working memory limit (AddressSanitizer builds) the helper gives up by itself.
const Failure kOutOfMemory =
    ProcessConfinement::limitsMemory() ? Failure::Crashed : Failure::Exited;

INSTANTIATE_TEST_SUITE_P(
    Faults, WorkerFaults,
    testing::Values(FaultCase{"hangs", "hang:render:faulty.pdf:2", Failure::TimedOut},
                    FaultCase{"crashes", "segv:render:faulty.pdf:2", Failure::Crashed},
                    FaultCase{"exits", "exit:render:faulty.pdf:2", Failure::Exited},
                    FaultCase{"runs out of memory", "alloc:render:faulty.pdf:2", kOutOfMemory,
                              qint64(512) << 20},
                    FaultCase{"crashes extracting text", "segv:text:faulty.pdf:2",
                              Failure::Crashed}),
    [](const testing::TestParamInfo<FaultCase>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

// A page whose picture does not fit in the helper's memory is a failed rendering, never a
// picture of another size: poppler draws into a 1 x 1 bitmap when the page's cannot be had.
TEST(WorkerProcess, APageBeyondTheHelpersMemoryFailsToRender)
{
    if (!ProcessConfinement::limitsMemory())
        GTEST_SKIP() << "no memory limit in this build";
    ASSERT_FALSE(ToolLocator::worker().isEmpty());
    TempDir dir;
    // 14400 x 14400 pixels at 72 dpi: 600 MiB in 24-bit pixels.
    const QString path = test::makePdf(
        dir.file(QStringLiteral("huge.pdf")), 2,
        [](QPainter& p, int) { p.fillRect(QRectF(7000, 7000, 400, 400), Qt::black); },
        QPageSize(QSizeF(14400, 14400), QPageSize::Point));
    WorkerProcess worker(ToolLocator::worker(), quickLimits(qint64(512) << 20));
    const auto document = PdfDocument::open(path, worker);
    ASSERT_TRUE(document);
    document->setMaxRenderPixels(qint64(1) << 28);
    const struct
    {
        const char* name;
        QRect region;  // null: the whole page
    } cases[] = {{"the page", QRect()}, {"a band of it", QRect(0, 0, 14400, 12000)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfError error = PdfError::None;
        const QImage image = c.region.isNull()
                                 ? document->render(0, 72, {}, &error)
                                 : document->renderRegion(0, 72, c.region, {}, &error);
        EXPECT_TRUE(image.isNull()) << image.width() << " x " << image.height();
        EXPECT_NE(error, PdfError::None);
    }
    // A part that fits is drawn as usual.
    PdfError error = PdfError::None;
    EXPECT_EQ(document->renderRegion(1, 72, QRect(6900, 6900, 600, 600), {}, &error).size(),
              QSize(600, 600));
    EXPECT_EQ(error, PdfError::None);
}

// A band is drawn straight into the engine's block, the margin drawn around it included:
// within a helper of 512 MiB, a band of 206 MiB is drawn, where a bitmap beside the block
// would not fit, and its pixels are those this process draws.
TEST(WorkerProcess, ABandIsDrawnInTheEnginesBlock)
{
    if (!ProcessConfinement::limitsMemory())
        GTEST_SKIP() << "no memory limit in this build";
    ASSERT_FALSE(ToolLocator::worker().isEmpty());
    TempDir dir;
    const QString path = test::makePdf(
        dir.file(QStringLiteral("huge.pdf")), 1,
        [](QPainter& p, int) {
            p.fillRect(QRectF(7000, 3990, 400, 400), Qt::black);
            p.fillRect(QRectF(100, 8900, 14000, 300), QColor(200, 30, 30));
        },
        QPageSize(QSizeF(14400, 14400), QPageSize::Point));
    WorkerProcess worker(ToolLocator::worker(), quickLimits(qint64(512) << 20));
    const auto document = PdfDocument::open(path, worker);
    const auto local = PdfDocument::openInProcess(path);
    ASSERT_TRUE(document);
    ASSERT_TRUE(local);
    document->setMaxRenderPixels(qint64(1) << 28);
    local->setMaxRenderPixels(qint64(1) << 28);
    const QRect band(0, 4000, 14400, 5000);
    PdfError error = PdfError::None;
    const QImage theirs = document->renderRegion(0, 72, band, {}, &error);
    EXPECT_EQ(error, PdfError::None);
    ASSERT_EQ(theirs.size(), band.size());
    EXPECT_TRUE(theirs == local->renderRegion(0, 72, band));
}

// A page asked for ahead is the page render() would have drawn, for the same arguments only;
// any other request waits for it and drops it, also when the helper died drawing it.
TEST(WorkerProcess, APageDrawnAheadIsTakenOnlyByItsOwnRendering)
{
    ASSERT_FALSE(ToolLocator::worker().isEmpty());
    TempDir dir;
    const QString path = test::makePdf(dir.file(QStringLiteral("pages.pdf")), 3);
    const auto local = PdfDocument::openInProcess(path);
    ASSERT_TRUE(local);
    PdfRenderOptions bilevel;
    bilevel.bilevel = true;
    struct Case
    {
        const char* name;
        const char* fault;
        int ahead;         // the page asked for ahead
        double aheadDpi;   // at this resolution
        int next;          // the page then rendered at 150 dpi in black and white
        bool textFirst;    // a text request comes between them
        bool freshHelper;  // the next page comes from a fresh helper
    };
    const Case cases[] = {
        {"the same page", "", 1, 150, 1, false, false},
        {"another page", "", 2, 150, 1, false, false},
        {"another resolution", "", 1, 72, 1, false, false},
        {"a text request first", "", 1, 150, 1, true, false},
        {"another page, the helper dying on the one ahead", "segv:render:pages.pdf:3", 2, 150, 1,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedFault fault(c.fault);
        WorkerProcess worker(ToolLocator::worker(), quickLimits());
        const auto document = PdfDocument::open(path, worker);
        ASSERT_TRUE(document);
        const quint64 generation = worker.generation();
        document->renderAhead(c.ahead, c.aheadDpi, bilevel);
        if (c.textFirst) {
            EXPECT_EQ(document->text(1), local->text(1));
        }
        PdfError error = PdfError::Unreadable;
        EXPECT_TRUE(document->render(c.next, 150, bilevel, &error) ==
                    local->render(c.next, 150, bilevel));
        EXPECT_EQ(error, PdfError::None);
        EXPECT_EQ(worker.generation(), generation + (c.freshHelper ? 1 : 0));
    }
}

// A request the helper would work on for half an hour ends once the cancel flag is set from
// another thread: the helper is killed, and with the flag cleared a fresh one serves the next.
TEST(WorkerProcess, TheCancelFlagEndsTheRequestInWork)
{
    ASSERT_FALSE(ToolLocator::worker().isEmpty());
    TempDir dir;
    const QString path = test::makePdf(dir.file(QStringLiteral("faulty.pdf")), 3);
    const auto local = PdfDocument::openInProcess(path);
    ASSERT_TRUE(local);
    const ScopedFault fault("hang:render:faulty.pdf:2");
    WorkerLimits limits;
    limits.timeScale = 100;
    WorkerProcess worker(ToolLocator::worker(), limits);
    std::atomic<bool> cancel{false};
    worker.setCancelFlag(&cancel);
    const auto document = PdfDocument::open(path, worker);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->render(0, 72) == local->render(0, 72));
    const qint64 first = worker.pid();

    std::thread canceller([&cancel] { cancel.store(true); });
    PdfError error = PdfError::None;
    EXPECT_TRUE(document->render(1, 72, {}, &error).isNull());
    canceller.join();
    EXPECT_EQ(error, PdfError::ReaderFailed);
    EXPECT_EQ(worker.lastFailure(), Failure::Cancelled);
    EXPECT_TRUE(isGone(first));

    cancel.store(false);
    EXPECT_TRUE(document->render(2, 72, {}, &error) == local->render(2, 72));
    EXPECT_EQ(error, PdfError::None);
}

TEST(WorkerProcess, AFileWhoseOpeningKillsTheHelperFailsToOpen)
{
    TempDir dir;
    const QString path = test::makePdf(dir.file(QStringLiteral("faulty.pdf")), 1);
    const QString other = test::makePdf(dir.file(QStringLiteral("other.pdf")), 1);
    const ScopedFault fault("hang:open:faulty.pdf");
    WorkerProcess worker(ToolLocator::worker(), quickLimits());
    PdfError error = PdfError::None;
    EXPECT_EQ(PdfDocument::open(path, worker, &error), nullptr);
    EXPECT_EQ(error, PdfError::ReaderFailed);
    EXPECT_EQ(worker.lastFailure(), Failure::TimedOut);
    const auto next = PdfDocument::open(other, worker, &error);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->text(0).trimmed(), QStringLiteral("Page 1"));
}

// Counting the pages of a file on which the library hangs or crashes gives what an
// unreadable file gives, and the next file is counted by a fresh helper.
TEST(WorkerProcess, APdfWhoseCountingHangsOrCrashesCountsAsUnreadable)
{
    TempDir dir;
    const QString faulty = test::makePdf(dir.file(QStringLiteral("faulty.pdf")), 2);
    const QString other = test::makePdf(dir.file(QStringLiteral("other.pdf")), 3);
    const PageCount unreadable =
        countPages(test::writeFile(dir.file(QStringLiteral("bad.pdf")), "%PDF-1.4 junk"));
    ASSERT_EQ(unreadable.pages, -1);
    for (const char* fault : {"hang:open:faulty.pdf", "segv:open:faulty.pdf"}) {
        SCOPED_TRACE(fault);
        const ScopedFault scoped(fault);
        WorkerProcess worker(ToolLocator::worker(), quickLimits());
        const PageCount count = countPages(faulty, {}, worker);
        EXPECT_EQ(count.pages, unreadable.pages);
        EXPECT_EQ(count.locked, unreadable.locked);
        EXPECT_NE(worker.lastFailure(), Failure::None);
        EXPECT_EQ(countPages(other, {}, worker).pages, 3);
    }
}

TEST(WorkerProcess, ARecognitionThatKillsTheHelperFailsThatPicture)
{
    const ScopedFault fault("exit:recognise");
    WorkerProcess worker(ToolLocator::worker(), quickLimits());
    TextRecognizer recognizer(worker);
    if (!recognizer.available())
        GTEST_SKIP() << "tesseract has no English data here";
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Each picture meets the fault in a helper of its own.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        bool failed = false;
        EXPECT_EQ(recognizer.recognise(picture, 300, &failed), QString());
        EXPECT_TRUE(failed);
        EXPECT_EQ(worker.lastFailure(), Failure::Exited);
        EXPECT_EQ(worker.generation(), quint64(i + 1));
    }
}

// Helpers launched one after another start at once; each greets at its first call, and one
// let go before it ever greeted is reaped all the same.
TEST(WorkerProcess, LaunchedHelpersGreetAtTheirFirstCallAndEndUnused)
{
    TempDir dir;
    const QString path = test::makePdf(dir.file(QStringLiteral("doc.pdf")), 1);
    std::set<qint64> pids;
    {
        std::vector<std::unique_ptr<WorkerProcess>> helpers;
        for (int i = 0; i < 3; ++i) {
            helpers.push_back(
                std::make_unique<WorkerProcess>(ToolLocator::worker(), quickLimits()));
            ASSERT_TRUE(helpers.back()->launch());
            EXPECT_EQ(helpers.back()->generation(), 0u);
            pids.insert(helpers.back()->pid());
        }
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const auto document = PdfDocument::open(path, *helpers[i]);
            ASSERT_TRUE(document);
            EXPECT_EQ(document->text(0).trimmed(), QStringLiteral("Page 1"));
            EXPECT_EQ(helpers[i]->generation(), 1u);
        }
    }
    EXPECT_EQ(pids.size(), 3u);
    for (const qint64 pid : pids)
        EXPECT_TRUE(isGone(pid)) << pid;
}

TEST(WorkerProcess, APasswordGoesNeitherOnTheCommandLineNorInTheEnvironment)
{
    TempDir dir;
    const QString plain = test::makePdf(dir.file(QStringLiteral("plain.pdf")), 1);
    const QByteArray password = "s3cret-Passw0rd";
    const QString locked = test::makeLockedPdf(plain, dir.file(QStringLiteral("locked.pdf")),
                                               QString::fromLatin1(password), QStringLiteral("o"));
    WorkerProcess worker(ToolLocator::worker());
    const auto document = PdfDocument::open(locked, worker);
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->unlock(QString::fromLatin1(password)));
    const QString proc = QStringLiteral("/proc/%1/").arg(worker.pid());
    if (!QDir(proc).exists())
        GTEST_SKIP() << "no /proc to look at the helper through";
    for (const char* part : {"cmdline", "environ"}) {
        SCOPED_TRACE(part);
        QFile file(proc + QLatin1String(part));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        EXPECT_FALSE(content.isEmpty());
        EXPECT_FALSE(content.contains(password));
    }
}

QMutex capturedLock;
QStringList captured;

void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArray(context.category) == "qrvn.worker") {
        QMutexLocker lock(&capturedLock);
        captured.append(message);
    }
}

// What a helper writes to its error output is read as it comes (so a flood does not block
// it) and goes to the debug log only.
TEST(WorkerProcess, TheHelpersErrorOutputGoesToTheDebugLog)
{
    TempDir dir;
    const QString path = test::makePdf(dir.file(QStringLiteral("noisy.pdf")), 1);
    const auto local = PdfDocument::openInProcess(path);
    ASSERT_TRUE(local);
    const ScopedFault fault("noise:render:noisy.pdf");
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    QLoggingCategory::setFilterRules(QStringLiteral("qrvn.worker.debug=true"));
    {
        WorkerProcess worker(ToolLocator::worker(), quickLimits());
        const auto document = PdfDocument::open(path, worker);
        ASSERT_TRUE(document);
        EXPECT_TRUE(document->render(0, 72) == local->render(0, 72));
    }
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    QMutexLocker lock(&capturedLock);
    EXPECT_EQ(captured.filter(QStringLiteral("Illegal character in content stream")).size(), 4000);
    EXPECT_EQ(captured.filter(QStringLiteral(" started")).size(), 1);
}

}  // namespace
}  // namespace qrvn::platform
