#include "platform/system/PipedProcess.h"

#include "platform/system/ProcessLauncher.h"
#include "platform/system/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qrvn::platform {

namespace {

// Runs the forks of every PipedProcess on one thread that is never ended. A child's
// parent-death signal follows the thread that forked it: forked on a pool thread, a child
// would be killed whenever that thread retires; forked here, it dies only with the process.
class Launcher
{
public:
    static Launcher& instance()
    {
        // Never destroyed: the thread must outlast every child, and the process's end
        // ends it.
        static Launcher* launcher = new Launcher;
        return *launcher;
    }

    // Runs `task` on the launcher thread and waits for it.
    void run(const std::function<void()>& task)
    {
        std::unique_lock lock(m_lock);
        bool done = false;
        m_tasks.push_back([&] {
            task();
            const std::lock_guard doneLock(m_lock);
            done = true;
            m_changed.notify_all();
        });
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return done; });
    }

private:
    Launcher()
    {
        std::thread([this] { serve(); }).detach();
    }

    void serve()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_lock);
                m_changed.wait(lock, [&] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
};

// What the child needs, prepared before the fork: between fork and exec the child may
// only make async-signal-safe calls.
struct ChildSetup
{
    const char* program;
    char* const* argv;
    const char* workingDirectory;
    int io;
    int error;
    int report;  // the exec's errno goes here when it fails
    pid_t parent;
};

// Tells the parent why the child could not become the program, and ends the child.
[[noreturn]] void failChild(int report)
{
    const int code = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &code, sizeof code);
    _exit(127);
}

[[noreturn]] void runChild(const ChildSetup& s)
{
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != s.parent)
        _exit(127);
#endif
    if (dup2(s.io, STDIN_FILENO) < 0 || dup2(s.io, STDOUT_FILENO) < 0 ||
        dup2(s.error, STDERR_FILENO) < 0)
        failChild(s.report);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &byDefault, nullptr);
    if (s.workingDirectory[0] != '\0' && chdir(s.workingDirectory) != 0)
        failChild(s.report);
    execve(s.program, s.argv, environ);
    failChild(s.report);
}

void closeFd(int& fd)
{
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
    const QByteArray programPath = QFile::encodeName(program);
    const QByteArray folder = QFile::encodeName(workingDirectory);
    std::vector<QByteArray> words{programPath};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Every end is close-on-exec; the child's ends reach it only through its dup2 calls.
    UniqueFd ioParent, ioChild, errorRead, errorWrite, reportRead, reportWrite;
    if (!ProcessLauncher::makeSocketPair(ioParent, ioChild)
        || !ProcessLauncher::makePipe(errorRead, errorWrite)
        || !ProcessLauncher::makePipe(reportRead, reportWrite)) {
        m_errorString = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    int io[2] = {ioParent.release(), ioChild.release()};
    int error[2] = {errorRead.release(), errorWrite.release()};
    int report[2] = {reportRead.release(), reportWrite.release()};
    const ChildSetup setup{programPath.constData(),
                           argv.data(),
                           folder.constData(),
                           io[1],
                           error[1],
                           report[1],
                           getpid()};
    pid_t pid = -1;
    int forkError = 0;
    Launcher::instance().run([&] {
        pid = fork();
        if (pid == 0)
            runChild(setup);
        forkError = errno;
    });
    ::close(io[1]);
    ::close(error[1]);
    ::close(report[1]);
    if (pid < 0) {
        m_errorString = QString::fromLocal8Bit(std::strerror(forkError));
        for (int fd : {io[0], error[0], report[0]})
            ::close(fd);
        return false;
    }
    // The report pipe closes unread when the exec succeeded.
    int execError = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    m_pid = pid;
    m_running = true;
    m_ioFd = io[0];
    m_errorFd = error[0];
    if (got == ssize_t(sizeof execError)) {
        m_errorString = QStringLiteral("%1 cannot be started: %2")
                            .arg(program, QString::fromLocal8Bit(std::strerror(execError)));
        kill();
        closeDescriptors();
        return false;
    }
    fcntl(m_ioFd, F_SETFL, fcntl(m_ioFd, F_GETFL) | O_NONBLOCK);
    fcntl(m_errorFd, F_SETFL, fcntl(m_errorFd, F_GETFL) | O_NONBLOCK);
    return true;
}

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
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{m_ioFd, POLLOUT, 0};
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
        if (m_errorFd >= 0 && fds[1].revents != 0)
            readAvailableError();
        if (fds[0].revents == 0)
            continue;
        const ssize_t n = ::read(m_ioFd, buffer, sizeof buffer);
        if (n > 0)
            m_output.append(buffer, n);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            readAvailableError();
            return done(m_output) ? Wait::Done : Wait::Ended;
        }
    }
}

void PipedProcess::readAvailableError()
{
    char buffer[16384];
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
    if (m_ioFd >= 0)
        ::shutdown(m_ioFd, SHUT_WR);
}

bool PipedProcess::waitForEnd(QDeadlineTimer deadline)
{
    // The child's end closes its side of the socket; until then the socket is what is
    // waited on, and what the child still writes is kept.
    while (isRunning()) {
        if (m_ioFd >= 0) {
            if (readUntil([](const QByteArray&) { return false; }, deadline) == Wait::TimedOut)
                return !isRunning();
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
    if (!isRunning())
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    pid_t got;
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
