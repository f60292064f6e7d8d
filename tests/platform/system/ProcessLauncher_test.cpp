#include "platform/system/ProcessLauncher.h"

#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

namespace qrvn::platform {
namespace {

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
        QByteArray output;
        char buffer[512];
        ssize_t n;
        while ((n = read(readEnd.get(), buffer, sizeof buffer)) > 0)
            output.append(buffer, n);
        int status = 0;
        ASSERT_EQ(waitpid(pid_t(pid), &status, 0), pid_t(pid));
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

}  // namespace
}  // namespace qrvn::platform
