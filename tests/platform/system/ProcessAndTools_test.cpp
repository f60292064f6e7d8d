/*
 * Checks how helper programs are run and found, and where working files live. ProcessRunner is
 * tried with small system tools, both waiting for a result and starting without waiting.
 * ToolLocator and WorkingFolder take their folders from environment variables, which the tests
 * point at temporary folders before asking, so the outcome doesn't depend on the user's own data
 * folder.
 */
#include "platform/system/AppInfo.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/ToolLocator.h"
#include "platform/system/WorkingFolder.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

TEST(ProcessRunner, PassesArgumentsLiterallyWithoutAShell)
{
    // printf repeats its format for each remaining argument, so the bars mark where each one
    // ended. A shell would have split at the semicolon, run id and expanded the star.
    const ProcessRunner::Result r =
        ProcessRunner::run(QStringLiteral("/usr/bin/printf"),
                           {QStringLiteral("%s|"), QStringLiteral("a b"), QStringLiteral("c;d"),
                            QStringLiteral("$(id)"), QStringLiteral("*")});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.standardOutput, QByteArray("a b|c;d|$(id)|*|"));
}

TEST(ProcessRunner, FeedsStandardInputAndReportsFailures)
{
    const ProcessRunner::Result cat =
        ProcessRunner::run(QStringLiteral("/bin/cat"), {}, QByteArray("secret\n"));
    EXPECT_TRUE(cat.ok());
    EXPECT_EQ(cat.standardOutput, QByteArray("secret\n"));

    // A program that runs and exits with a nonzero status counts as started but not ok, unlike a
    // missing one, which never starts.
    const ProcessRunner::Result failing = ProcessRunner::run(QStringLiteral("/bin/false"), {});
    EXPECT_TRUE(failing.started);
    EXPECT_FALSE(failing.ok());

    const ProcessRunner::Result missing = ProcessRunner::run(QStringLiteral("/no/such/tool"), {});
    EXPECT_FALSE(missing.started);
    // A bare name is never looked up on PATH.
    EXPECT_FALSE(ProcessRunner::run(QStringLiteral("true"), {}).started);

    // Inside sh, $$ is the shell's own process id, so the shell kills itself with the signal and
    // the run reports a crash rather than an exit status.
    const ProcessRunner::Result crashing = ProcessRunner::run(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -SEGV $$")});
    EXPECT_TRUE(crashing.crashed);
    EXPECT_FALSE(crashing.ok());

    // The 200 ms limit ends the run long before the 30 second sleep would.
    const ProcessRunner::Result slow =
        ProcessRunner::run(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {}, 200);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.ok());
}

TEST(ProcessRunner, StartsAProgramWithoutWaitingForIt)
{
    const test::TempDir dir;
    const QString mark = dir.file(QStringLiteral("ran"));
    // The child waits for the caller to have returned before it leaves its mark.
    const QString gate = dir.file(QStringLiteral("gate"));
    // After the -c script, the argument "sh" becomes $0, the gate $1 and the mark $2.
    ASSERT_TRUE(ProcessRunner::startUnwaited(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.01; done; : > \"$2\""),
         QStringLiteral("sh"), gate, mark}));
    // The gate doesn't exist yet, so the child is still looping; a call that waited for the child
    // would never get here.
    EXPECT_FALSE(QFileInfo::exists(mark));
    test::writeFile(gate, "");
    // Polls for up to 1000 times 10 ms, about ten seconds, and stops as soon as the mark appears.
    for (int i = 0; i < 1000 && !QFileInfo::exists(mark); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFileInfo::exists(mark));
    EXPECT_FALSE(ProcessRunner::startUnwaited(QStringLiteral("/no/such/tool"), {}));
}

TEST(ToolLocator, PrefersTheBundledToolAndNeverSearchesPath)
{
    test::TempDir resources;
    const test::ScopedEnvironment resourcesDir("QRVN_RESOURCES_DIR", resources.path().toUtf8());
    const test::ScopedEnvironment path("PATH", resources.path().toUtf8());
    // The resources folder is still empty, so the answer is the fixed system path if that file
    // exists on this machine, else an empty string.
    EXPECT_EQ(ToolLocator::exiftool(), QFileInfo::exists(QStringLiteral("/usr/bin/exiftool"))
                                           ? QStringLiteral("/usr/bin/exiftool")
                                           : QString());

    QDir(resources.path()).mkpath(QStringLiteral("exiftool"));
    const QString bundled =
        test::writeFile(resources.file(QStringLiteral("exiftool/exiftool")), "#!/bin/sh\n");
    // Not executable yet: not a tool.
    EXPECT_NE(ToolLocator::exiftool(), bundled);
    QFile::setPermissions(bundled, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ToolLocator::exiftool(), bundled);
}

TEST(WorkingFolder, LivesUnderTheDataFolderAndIsPrivate)
{
    test::TempDir home;
    const test::ScopedEnvironment dataHome("XDG_DATA_HOME", home.path().toUtf8());
    EXPECT_EQ(WorkingFolder::path(), home.path() + QLatin1Char('/') + AppInfo::bundleIdentifier());
    EXPECT_FALSE(QFileInfo::exists(WorkingFolder::path()));
    // path() only computes the name, as the check above shows; ensure() creates the folder and
    // returns the same path.
    EXPECT_EQ(WorkingFolder::ensure(), WorkingFolder::path());
    const QFile::Permissions perms = QFileInfo(WorkingFolder::path()).permissions();
    EXPECT_TRUE(perms.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    EXPECT_EQ(AppInfo::softwareText(), QStringLiteral("Quorvane v5.1.9"));
}

}  // namespace
}  // namespace qrvn::platform
