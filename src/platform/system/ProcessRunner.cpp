#include "platform/system/ProcessRunner.h"

#include "platform/system/PipedProcess.h"
#include "platform/system/ProcessLauncher.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <thread>

#include <sys/wait.h>

namespace qrvn::platform {

ProcessRunner::Result ProcessRunner::run(const QString& program, const QStringList& arguments,
                                         const QByteArray& input, int timeoutMs,
                                         const QString& workingDirectory)
{
    Result result;
    if (program.isEmpty())
        return result;
    PipedProcess process;
    if (!process.start(program, arguments, workingDirectory))
        return result;
    result.started = true;
    const QDeadlineTimer deadline(timeoutMs);
    // A child that ends without reading its input only makes the write fail; the wait
    // below tells whether it ended in time.
    if (!input.isEmpty())
        process.write(input, deadline);
    process.closeInput();
    // All of the output first (the child's end closes it), then the end itself.
    const bool read = process.readUntil([](const QByteArray&) { return false; }, deadline) !=
                      PipedProcess::Wait::TimedOut;
    if (!read || !process.waitForEnd(deadline)) {
        result.timedOut = true;
        process.kill();
    }
    result.exitCode = process.exitCode();
    result.crashed = !result.timedOut && result.exitCode < 0;
    result.standardOutput = process.takeOutput();
    process.readAvailableError();
    result.standardError = process.takeError();
    return result;
}

bool ProcessRunner::startUnwaited(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return false;
    LaunchOptions options;
    options.dieWithParent = true;
    const qint64 pid = ProcessLauncher::start(program, arguments, {-1, -1, -1}, options);
    if (pid <= 0)
        return false;
    // Nothing waits for the child, but it must not stay a zombie: a thread of its own
    // reaps it whenever it ends.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid_t(pid), &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace qrvn::platform
