/*
 * Exercises a long-running exiftool process at three levels: a session that owns one process, a
 * pool that lends sessions out, and the tag-writing class that works on top of the pool. The
 * checks follow the process by its id, from no process before the first command, through reuse and
 * replacement, to its end. Tag values are judged against a second exiftool started directly, so
 * the expected result does not depend on the code under test. A shell script that swallows its
 * input stands in for a tool that hangs. The fixture skips its tests when exiftool is not
 * installed, and each test gets a temporary folder of its own.
 */
#include "platform/metadata/ExiftoolSession.h"

#include "platform/metadata/Exiftool.h"
#include "platform/metadata/ExiftoolPool.h"

#include "support/ExiftoolTags.h"
#include "support/FileChecks.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

namespace qrvn {
namespace {

using platform::Exiftool;
using platform::ExiftoolPool;
using platform::ExiftoolSession;

const QString SystemExiftool = QStringLiteral("/usr/bin/exiftool");

// Signal 0 delivers nothing and only asks whether the process exists. ESRCH is required because
// kill can also fail with EPERM, which means the process is there. A child that has ended but was
// not waited for still counts as existing, so a true result also shows that the child was reaped.
bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// exiftool given `assignment` on its command line, as the reference for what one
// argument means.
void writeOnCommandLine(const QString& path, const QString& assignment)
{
    QProcess process;
    // QProcess hands over the argument list without a shell, so line breaks, quotes and dollar
    // signs in the assignment reach exiftool untouched. Without -overwrite_original exiftool would
    // leave a backup beside the file, and the folder listing checked by the caller would no longer
    // match.
    process.start(SystemExiftool,
                  {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), assignment, path});
    // A failed assertion here leaves only this helper and the calling test goes on. The exit code
    // is not looked at; a reference that was not written shows up in the caller's tag comparison.
    ASSERT_TRUE(process.waitForFinished(60000));
}

class ExiftoolSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so the tests need no check of
        // their own.
        if (!test::haveExiftool())
            GTEST_SKIP() << "exiftool is not installed";
    }

    QString jpeg(const QString& name) const
    {
        return test::makeImage(m_dir.file(name), 24, 16, "JPEG");
    }

    // googletest builds a new fixture object for each test, so no files are carried from one test
    // to the next.
    test::TempDir m_dir;
};

// Each value is one argument, whatever it holds: a line break neither splits it nor
// starts another argument, and blanks exiftool's argument reading would drop are kept.
TEST_F(ExiftoolSessionTest, EveryValueArrivesAsOnTheCommandLine)
{
    // In the second case the text after the line break looks like further exiftool arguments. If
    // the value were passed on line by line, Rights would be set on the picture, which the last
    // check of the loop rules out.
    const struct Case
    {
        const char* what;
        QString value;
    } cases[] = {
        {"line break", QStringLiteral("one\ntwo")},
        {"an argument after a line break", QStringLiteral("x\n-XMP-dc:Rights=injected\n-o\n/tmp")},
        {"carriage return", QStringLiteral("one\r\ntwo\r")},
        {"line break with dollar and at", QStringLiteral("a $b\n@c")},
        {"one blank", QStringLiteral(" ")},
        {"leading blanks", QStringLiteral("  lead")},
        {"trailing blank", QStringLiteral("trail ")},
        {"signs", QStringLiteral("#x $HOME @y %f %d \\n \\\" \"q\" \u00a9")},
        {"empty", QString()},
    };
    // Pool and tool live outside the loop, so the nine writes can share a session; the count of 1
    // after the loop depends on this.
    ExiftoolPool pool(SystemExiftool);
    const Exiftool tool(pool);
    const QString title = QStringLiteral("XMP-dc:Title");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString viaSession = jpeg(QStringLiteral("session.jpg"));
        const QString reference = jpeg(QStringLiteral("reference.jpg"));
        // With an empty value the argument is just "-XMP-dc:Title=", which tells exiftool to
        // delete the tag. That is why the title is expected to be absent in that case and present
        // in the others.
        const QString assignment = QStringLiteral("-XMP-dc:Title=") + c.value;

        const Exiftool::Result result = tool.writeTags(viaSession, {assignment});
        ASSERT_TRUE(result.written()) << result.message.toStdString();
        writeOnCommandLine(reference, assignment);

        const QJsonObject got = test::exiftoolTags(viaSession);
        const QJsonObject expected = test::exiftoolTags(reference);
        EXPECT_EQ(got.contains(title), !c.value.isEmpty());
        EXPECT_EQ(got.contains(title), expected.contains(title));
        EXPECT_EQ(test::tagText(got, title), test::tagText(expected, title));
        // The result is compared with the typed value as well as with the reference, since
        // agreement with the reference alone would also hold if both files had lost the same
        // character.
        if (!c.value.isEmpty()) {
            EXPECT_EQ(test::tagText(got, title), c.value);
        }
        EXPECT_FALSE(got.contains(QStringLiteral("XMP-dc:Rights")));
    }
    EXPECT_EQ(pool.sessionCount(), 1);
    // The two file names are reused by every case, so anything beyond them in the folder is a
    // backup or working file left behind.
    EXPECT_EQ(test::folderEntries(m_dir.path()),
              (QStringList{QStringLiteral("reference.jpg"), QStringLiteral("session.jpg")}));
}

TEST_F(ExiftoolSessionTest, OneExiftoolServesEveryCommandAndEndsCleanly)
{
    ExiftoolSession session(SystemExiftool);
    // Constructing a session starts no process; -1 stands for having none. The first execute
    // starts it.
    EXPECT_EQ(session.processId(), -1);
    pid_t pid = -1;
    for (int i = 0; i < 5; ++i) {
        const ExiftoolSession::Reply reply =
            session.execute(m_dir.path(), {QStringLiteral("-ver")});
        ASSERT_TRUE(reply.ok()) << reply.failure.toStdString();
        EXPECT_FALSE(reply.output.trimmed().isEmpty());
        // The id from the first command is the yardstick for the four that follow: a session that
        // started a new exiftool per command would fail on the second round.
        if (i == 0)
            pid = session.processId();
        EXPECT_EQ(session.processId(), pid);
    }
    // Stops the test before a bad id reaches kill, where 0 and -1 address whole groups of
    // processes instead of one.
    ASSERT_GT(pid, 0);

    EXPECT_TRUE(session.end());
    EXPECT_EQ(session.processId(), -1);
    EXPECT_TRUE(processGone(pid));
}

TEST_F(ExiftoolSessionTest, AnExiftoolThatDiedIsReplaced)
{
    ExiftoolSession session(SystemExiftool);
    ASSERT_TRUE(session.execute(m_dir.path(), {QStringLiteral("-ver")}).ok());
    const pid_t first = session.processId();
    ASSERT_GT(first, 0);
    // SIGKILL cannot be caught, so exiftool ends without telling the session, which still holds
    // the old process id when the next command comes.
    ASSERT_EQ(::kill(first, SIGKILL), 0);

    // The very call that meets the dead process must succeed; the caller is not expected to see a
    // failure and try again.
    const ExiftoolSession::Reply reply = session.execute(m_dir.path(), {QStringLiteral("-ver")});
    EXPECT_TRUE(reply.ok()) << reply.failure.toStdString();
    EXPECT_GT(session.processId(), 0);
    EXPECT_NE(session.processId(), first);
    // The replaced process must also have been waited for, since a zombie would still be found by
    // processGone.
    EXPECT_TRUE(processGone(first));
}

// Threads that run commands at once each get a session of their own; none is made for a
// command that finds one idle.
TEST_F(ExiftoolSessionTest, APoolLendsASessionToOneThreadAtATime)
{
    constexpr int Threads = 3;
    constexpr int Commands = 4;
    ExiftoolPool pool(SystemExiftool);
    std::vector<QString> files;
    // The 3 * 4 = 12 files are shared out by index: thread t uses files[t * 4 + c], so thread 2
    // with command 1 writes files[9] and no two threads touch the same picture.
    for (int i = 0; i < Threads * Commands; ++i)
        files.push_back(jpeg(QStringLiteral("f%1.jpg").arg(i)));
    // Each thread increments its own element and the vector never grows, so no lock is needed. The
    // counts are read after the joins.
    std::vector<int> written(Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // The loop counter t is captured by value because it moves on while the thread runs; the
        // rest is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            const Exiftool tool(pool);
            for (int c = 0; c < Commands; ++c) {
                const QString artist = QStringLiteral("thread %1 command %2").arg(t).arg(c);
                if (tool.writeTags(files[t * Commands + c], {QStringLiteral("-Artist=") + artist})
                        .written())
                    ++written[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(written[t], Commands) << t;
        for (int c = 0; c < Commands; ++c) {
            EXPECT_EQ(test::tagText(test::exiftoolTags(files[t * Commands + c]),
                                    QStringLiteral("IFD0:Artist")),
                      QStringLiteral("thread %1 command %2").arg(t).arg(c));
        }
    }
    // How many sessions are made depends on timing: threads that never overlap can share one,
    // while three at work together need three. Hence a range instead of a fixed number.
    EXPECT_GE(pool.sessionCount(), 1);
    EXPECT_LE(pool.sessionCount(), Threads);

    const Exiftool tool(pool);
    // With the threads joined, their sessions are idle again, so one more write must borrow one of
    // them and leave the count alone.
    const int before = pool.sessionCount();
    EXPECT_TRUE(tool.writeTags(files.front(), {QStringLiteral("-Artist=again")}).written());
    EXPECT_EQ(pool.sessionCount(), before);
}

// A tool that takes the command and never answers.
QString silentTool(const test::TempDir& dir)
{
    // The exec puts cat in the shell's place, so the process the session started is the one
    // reading the input, and ending it leaves no child behind. cat keeps draining the pipe, so the
    // command can be sent in full and only the answer is missing.
    const QString path =
        test::writeFile(dir.file(QStringLiteral("silent")), "#!/bin/sh\nexec cat >/dev/null\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST_F(ExiftoolSessionTest, ACommandWithoutAnswerTimesOutAndTheToolIsReplaced)
{
    // The script lives in a folder of its own, so that the listing of m_dir at the end holds
    // nothing but the picture.
    const test::TempDir tools;
    ExiftoolSession session(silentTool(tools), 200);
    // The second round shows that a time-out does not spoil the session: after the first one there
    // is no process, and started being true again means that a new one was launched.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ExiftoolSession::Reply reply =
            session.execute(m_dir.path(), {QStringLiteral("-ver")});
        // started tells a tool that ran but stayed silent from a command refused before sending,
        // where it is false.
        EXPECT_TRUE(reply.started);
        EXPECT_TRUE(reply.timedOut);
        EXPECT_FALSE(reply.ok());
        EXPECT_FALSE(reply.failure.isEmpty());
        EXPECT_EQ(session.processId(), -1);
    }

    // Through Exiftool, the target stays as it was and nothing is left beside it.
    ExiftoolPool pool(silentTool(tools), 200);
    const QString target = jpeg(QStringLiteral("target.jpg"));
    const QByteArray before = test::fileBytes(target);
    const Exiftool::Result result =
        Exiftool(pool).writeTags(target, {QStringLiteral("-Artist=changed")});
    // The layer above has no separate outcome for a time-out; it arrives as Failed, like other
    // failed runs.
    EXPECT_EQ(result.outcome, Exiftool::Outcome::Failed);
    EXPECT_EQ(test::fileBytes(target), before);
    EXPECT_EQ(test::folderEntries(m_dir.path()), QStringList{QStringLiteral("target.jpg")});
}

TEST_F(ExiftoolSessionTest, AnArgumentThatCannotBeOneLineIsRefusedBeforeItIsSent)
{
    ExiftoolSession session(SystemExiftool);
    // The four arguments would change meaning when read one per line: the first would become two,
    // the leading blank would be dropped, the third would be taken for a comment and the empty one
    // would vanish. execute refuses them with a message and does not rewrite them.
    for (const QString& argument : {QStringLiteral("-ver\n-TagsFromFile"), QStringLiteral(" -ver"),
                                    QStringLiteral("#x"), QString()}) {
        SCOPED_TRACE(argument.toStdString());
        const ExiftoolSession::Reply reply = session.execute(m_dir.path(), {argument});
        EXPECT_FALSE(reply.started);
        EXPECT_FALSE(reply.failure.isEmpty());
    }
    // A refusal must leave the session usable, so a proper command still goes through.
    EXPECT_TRUE(session.execute(m_dir.path(), {QStringLiteral("-ver")}).ok());
}

}  // namespace
}  // namespace qrvn
