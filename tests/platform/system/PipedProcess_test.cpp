/*
 * Drives PipedProcess through real children, mostly /bin/cat, which echoes its input and stays
 * alive until that input ends. One test follows a whole conversation: start, write, read until a
 * condition holds, take the output, close the input, wait for the end. The others cover starts
 * that fail and a child that stays silent until it is killed.
 */
#include "platform/system/PipedProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace qrvn {
namespace {

using platform::PipedProcess;

// A child dies with this process, not with the thread that started it: a worker thread
// that retires leaves its child running.
TEST(PipedProcess, AChildOutlivesTheThreadThatStartedItAndAnswersUntilItsInputEnds)
{
    // The object belongs to the test, not to the thread, and join() returns only once that thread
    // has ended, so every later step talks to a child whose starter is gone.
    auto process = std::make_unique<PipedProcess>();
    bool started = false;
    std::thread([&] {
        started = process->start(QStringLiteral("/bin/cat"), {}, QString());
    }).join();
    ASSERT_TRUE(started) << process->errorString().toStdString();
    EXPECT_TRUE(process->isRunning());

    ASSERT_TRUE(process->write("one line\n", QDeadlineTimer(10000)));
    EXPECT_EQ(process->readUntil([](const QByteArray& out) { return out.endsWith('\n'); },
                                 QDeadlineTimer(10000)),
              PipedProcess::Wait::Done);
    EXPECT_EQ(process->takeOutput(), QByteArray("one line\n"));

    // With its input closed, cat reads end of file and exits with 0; waiting without this would
    // run to the deadline.
    process->closeInput();
    EXPECT_TRUE(process->waitForEnd(QDeadlineTimer(10000)));
    EXPECT_FALSE(process->isRunning());
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_FALSE(process->write("more\n", QDeadlineTimer(1000)));
}

TEST(PipedProcess, AProgramThatCannotBeStartedIsAnError)
{
    const struct Case
    {
        const char* what;
        QString program;
        QString folder;
    } cases[] = {
        {"missing program", QStringLiteral("/nonexistent/tool"), QString()},
        {"not a program", QStringLiteral("/etc/hostname"), QString()},
        {"missing folder", QStringLiteral("/bin/cat"), QStringLiteral("/nonexistent/folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PipedProcess process;
        EXPECT_FALSE(process.start(c.program, {}, c.folder));
        EXPECT_FALSE(process.errorString().isEmpty());
        EXPECT_FALSE(process.isRunning());
    }
}

TEST(PipedProcess, AChildThatDoesNotAnswerTimesOutAndIsKilled)
{
    PipedProcess process;
    ASSERT_TRUE(process.start(QStringLiteral("/bin/cat"), {}, QString()));
    // cat was given no input and so prints nothing: the condition stays false and the 100 ms
    // deadline ends the wait.
    EXPECT_EQ(process.readUntil([](const QByteArray& out) { return !out.isEmpty(); },
                                QDeadlineTimer(100)),
              PipedProcess::Wait::TimedOut);
    process.kill();
    EXPECT_FALSE(process.isRunning());
    // A killed child has no exit status of its own, and -1 stands in for it.
    EXPECT_EQ(process.exitCode(), -1);
}

}  // namespace
}  // namespace qrvn
