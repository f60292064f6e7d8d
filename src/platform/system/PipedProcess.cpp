/*
 * Runs one child process and exchanges bytes with it through non-blocking descriptors, with poll()
 * doing the waiting under the caller's deadline. start() fills in the pid and both descriptors;
 * write() sends, and readUntil() gathers output and error text in two buffers that takeOutput()
 * and takeError() empty. A descriptor of -1 means closed, and m_running means started and not yet
 * reaped; the other methods branch on these two. An orderly finish is closeInput(), then
 * waitForEnd(), then exitCode(), while kill() and the destructor end the child by force.
 */
#include "platform/system/PipedProcess.h"

#include "platform/system/ProcessLauncher.h"
#include "platform/system/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qrvn::platform {

namespace {

void closeFd(int& fd)
{
    // Storing -1 makes a second close do nothing, so a number the system has since given to
    // another file is not closed by mistake.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Writes to a child that has ended fail rather than raise SIGPIPE: per call where the
// system allows it, else through the socket's own option (makeSocketPair).
#if defined(MSG_NOSIGNAL)
constexpr int NoSignal = MSG_NOSIGNAL;
#else
constexpr int NoSignal = 0;
#endif

int remainingMs(const QDeadlineTimer& deadline)
{
    if (deadline.isForever())
        return -1;
    // The cap of 86,400,000 ms keeps the 64-bit remainder within poll()'s int. An expired deadline
    // gives 0, so poll() looks once without waiting.
    return int(std::min<qint64>(deadline.remainingTime(), 24 * 3600 * 1000));
}

}  // namespace

PipedProcess::~PipedProcess()
{
    kill();
    closeDescriptors();
}

bool PipedProcess::start(const QString& program, const QStringList& arguments,
                         const QString& workingDirectory)
{
    if (m_pid > 0) {
        m_errorString = QStringLiteral("the process was started already");
        return false;
    }
    // Every end is close-on-exec; the child's ends reach it only as its 0, 1 and 2.
    UniqueFd ioParent, ioChild, errorRead, errorWrite;
    if (!ProcessLauncher::makeSocketPair(ioParent, ioChild) ||
        !ProcessLauncher::makePipe(errorRead, errorWrite)) {
        m_errorString = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    LaunchOptions options;
    options.workingDirectory = workingDirectory;
    options.dieWithParent = true;
    int error = 0;
    // One socket end serves as the child's 0 and 1, so a single descriptor here carries both
    // directions.
    const qint64 pid = ProcessLauncher::start(
        program, arguments, {ioChild.get(), ioChild.get(), errorWrite.get()}, options, &error);
    if (pid <= 0) {
        m_errorString = QStringLiteral("%1 cannot be started: %2")
                            .arg(program, error ? QString::fromLocal8Bit(std::strerror(error))
                                                : QStringLiteral("unknown error"));
        return false;
    }
    m_pid = pid_t(pid);
    m_running = true;
    // Only this process's ends are kept. The child's ends close on return; if they stayed open
    // here, reading would never reach end of file after the child ends.
    m_ioFd = ioParent.release();
    m_errorFd = errorRead.release();
    // Without O_NONBLOCK a full socket would hold send() past the deadline, and
    // readAvailableError() would hang once the pipe is empty.
    fcntl(m_ioFd, F_SETFL, fcntl(m_ioFd, F_GETFL) | O_NONBLOCK);
    fcntl(m_errorFd, F_SETFL, fcntl(m_errorFd, F_GETFL) | O_NONBLOCK);
    return true;
}

// Called after waitpid() has collected the child. From then on the system may reuse the pid, so
// m_running must be false before anything could wait on or signal it again; m_pid stays set, which
// makes start() refuse a second run.
void PipedProcess::reap(int status)
{
    m_running = false;
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PipedProcess::isRunning()
{
    if (!m_running)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        reap(status);
    return m_running;
}

bool PipedProcess::write(const QByteArray& bytes, QDeadlineTimer deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        if (m_ioFd < 0)
            return false;
        const ssize_t n =
            ::send(m_ioFd, bytes.constData() + sent, size_t(bytes.size() - sent), NoSignal);
        if (n > 0) {
            // send() may take only a part: of 100,000 bytes it might accept 65,536, and the next
            // round sends the remaining 34,464 from that offset.
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{m_ioFd, POLLOUT, 0};
            // Only a timeout gives up here; readiness or an interruption goes back to send(),
            // which finds out the socket's real state. The deadline is a fixed moment, so repeated
            // waits do not extend it.
            if (::poll(&p, 1, remainingMs(deadline)) == 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

PipedProcess::Wait
PipedProcess::readUntil(const std::function<bool(const QByteArray& output)>& done,
                        QDeadlineTimer deadline)
{
    char buffer[16384];
    for (;;) {
        // Tested before any wait, so output left over from an earlier call can satisfy it at once.
        // The predicate sees everything since the last takeOutput(), not just the newest bytes.
        if (done(m_output))
            return Wait::Done;
        if (m_ioFd < 0)
            return Wait::Ended;
        pollfd fds[2] = {{m_ioFd, POLLIN, 0}, {m_errorFd, POLLIN, 0}};
        const int ready = ::poll(fds, m_errorFd >= 0 ? 2 : 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return Wait::TimedOut;
        // Any event counts, a hang-up included: the read then meets end of file and closes the
        // pipe. Left open, it would make each later poll() return immediately.
        if (m_errorFd >= 0 && fds[1].revents != 0)
            readAvailableError();
        if (fds[0].revents == 0)
            continue;
        const ssize_t n = ::read(m_ioFd, buffer, sizeof buffer);
        if (n > 0)
            m_output.append(buffer, n);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            // The output has ended, so error text already waiting, often the reason for the end,
            // is collected before the caller hears of it.
            readAvailableError();
            return done(m_output) ? Wait::Done : Wait::Ended;
        }
    }
}

void PipedProcess::readAvailableError()
{
    char buffer[16384];
    // Drains the pipe until it is empty (EAGAIN, which returns) or at end of file, where closing
    // it ends the loop.
    while (m_errorFd >= 0) {
        const ssize_t n = ::read(m_errorFd, buffer, sizeof buffer);
        if (n > 0)
            m_errorText.append(buffer, n);
        else if (n == 0)
            closeFd(m_errorFd);
        else if (errno != EINTR)
            return;
    }
}

QByteArray PipedProcess::takeOutput()
{
    return std::exchange(m_output, QByteArray());
}

QByteArray PipedProcess::takeError()
{
    return std::exchange(m_errorText, QByteArray());
}

void PipedProcess::closeInput()
{
    // Shuts down only the sending half; closing the descriptor would also cut off output still to
    // be read.
    if (m_ioFd >= 0)
        ::shutdown(m_ioFd, SHUT_WR);
}

bool PipedProcess::waitForEnd(QDeadlineTimer deadline)
{
    // The child's end closes its side of the socket; until then the socket is what is
    // waited on, and what the child still writes is kept.
    while (isRunning()) {
        if (m_ioFd >= 0) {
            // The predicate never holds, so this returns only on end of output or timeout. After a
            // timeout the child is checked once more, as it may have ended in the meantime.
            if (readUntil([](const QByteArray&) { return false; }, deadline) == Wait::TimedOut)
                return !isRunning();
            // A child can close its output and still run. Closing the socket here sends the next
            // rounds to the 1 ms polling below, which the deadline still bounds.
            closeFd(m_ioFd);
            continue;
        }
        if (deadline.hasExpired())
            return false;
        // The socket is closed: the end is a moment away.
        ::poll(nullptr, 0, 1);
    }
    return true;
}

void PipedProcess::kill()
{
    // This also reaps a child that has already ended, so the signal goes only to a pid that is
    // still this object's child.
    if (!isRunning())
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    pid_t got;
    // SIGKILL cannot be caught, so this blocking wait is normally short; an interrupted one is
    // repeated so no zombie is left.
    do {
        got = waitpid(m_pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    reap(status);
}

void PipedProcess::closeDescriptors()
{
    closeFd(m_ioFd);
    closeFd(m_errorFd);
}

}  // namespace qrvn::platform
