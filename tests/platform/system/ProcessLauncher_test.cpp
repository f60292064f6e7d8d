#include "platform/system/ProcessLauncher.h"

#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

namespace qrvn::platform {
namespace {

// What a started child writes into the pipe `readEnd` until it ends, and its exit status.
QByteArray outputUntilExit(qint64 pid, const UniqueFd& readEnd, int* status)
{
    QByteArray output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(readEnd.get(), buffer, sizeof buffer)) > 0)
        output.append(buffer, n);
    *status = -1;
    if (waitpid(pid_t(pid), status, 0) != pid_t(pid))
        ADD_FAILURE() << "the child was not reaped";
    return output;
}

// Both ways of starting a child, the plain one and the one that dies with this process,
// give it the folder and descriptors asked for and tell why a start failed.
TEST(ProcessLauncher, EveryStartGetsItsFolderAndDescriptorsAndTellsWhyItFailed)
{
    const test::TempDir dir;
    for (const bool dieWithParent : {false, true}) {
        SCOPED_TRACE(dieWithParent ? "dies with its parent" : "plain");
        LaunchOptions options;
        options.workingDirectory = dir.path();
        options.dieWithParent = dieWithParent;
        UniqueFd readEnd, writeEnd;
        ASSERT_TRUE(ProcessLauncher::makePipe(readEnd, writeEnd));
        int error = -1;
        const qint64 pid = ProcessLauncher::start(QStringLiteral("/bin/pwd"), {},
                                                  {-1, writeEnd.get()}, options, &error);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(error, 0);
        writeEnd.reset();
        int status = 0;
        const QByteArray output = outputUntilExit(pid, readEnd, &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(QDir(QString::fromLocal8Bit(output.trimmed())).canonicalPath(),
                  QDir(dir.path()).canonicalPath());

        error = 0;
        EXPECT_EQ(
            ProcessLauncher::start(QStringLiteral("/nonexistent/tool"), {}, {}, options, &error),
            -1);
        EXPECT_EQ(error, ENOENT);
    }
}

// A child gets this process's environment with the entries asked for set over it, in both
// ways of starting.
TEST(ProcessLauncher, TheChildsEnvironmentIsOursWithTheEntriesAskedFor)
{
    ASSERT_FALSE(qgetenv("PATH").isEmpty());
    for (const bool dieWithParent : {false, true}) {
        SCOPED_TRACE(dieWithParent ? "dies with its parent" : "plain");
        LaunchOptions options;
        options.dieWithParent = dieWithParent;
        options.environment = {QStringLiteral("QRVN_LAUNCH_ADDED=one two"),
                               QStringLiteral("PATH=/nowhere")};
        UniqueFd readEnd, writeEnd;
        ASSERT_TRUE(ProcessLauncher::makePipe(readEnd, writeEnd));
        const qint64 pid = ProcessLauncher::start(QStringLiteral("/usr/bin/env"), {},
                                                  {-1, writeEnd.get()}, options);
        ASSERT_GT(pid, 0);
        writeEnd.reset();
        int status = 0;
        const QList<QByteArray> lines = outputUntilExit(pid, readEnd, &status).split('\n');
        EXPECT_EQ(lines.count("QRVN_LAUNCH_ADDED=one two"), 1);
        EXPECT_EQ(lines.count("PATH=/nowhere"), 1);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const QByteArray& line) { return line.startsWith("PATH="); }),
                  1);
        if (!qgetenv("HOME").isEmpty()) {
            EXPECT_EQ(lines.count("HOME=" + qgetenv("HOME")), 1);
        }
    }
}

}  // namespace
}  // namespace qrvn::platform
