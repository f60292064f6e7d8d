#include "platform/system/ProcessLauncher.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

// Whether posix_spawn can change the child's working folder (glibc 2.29, macOS 10.15);
// elsewhere a start in another folder forks.
#if (defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))) ||        \
    defined(__APPLE__)
#define QRVN_SPAWN_CHDIR 1
#else
#define QRVN_SPAWN_CHDIR 0
#endif

extern char** environ;

namespace qrvn::platform {

namespace {

struct StartRequest
{
    std::string program;
    std::vector<std::string> arguments;  // argv[0] first
    std::vector<int> descriptors;
    std::string workingDirectory;
    bool dieWithParent = false;
    int error = 0;  // why the start failed
    std::promise<pid_t> started;
};

#if !defined(__linux__)
bool closeOnExec(int fd)
{
    return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}
#endif

// Every descriptor the child is to get, and any other the child needs, is moved above the
// range it goes to, so no dup2 has equal ends (which would leave the close-on-exec mark in
// place) and none lands on another before it is used.
constexpr int kAbove = 16;

UniqueFd above(int fd)
{
    return UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, kAbove));
}

// What a forked child needs, prepared before the fork: between fork and exec it may only
// make async-signal-safe calls.
struct ChildSetup
{
    const char* program;
    char* const* argv;
    const char* workingDirectory;
    const int* sources;
    int count;
    int report;  // the errno of what failed goes here
    pid_t parent;
    bool dieWithParent;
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
    if (s.dieWithParent) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before the request took.
        if (getppid() != s.parent)
            _exit(127);
    }
#endif
    for (int i = 0; i < s.count; ++i) {
        if (dup2(s.sources[i], i) < 0)
            failChild(s.report);
    }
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

pid_t forkNow(StartRequest& request, const std::vector<UniqueFd>& sources, std::vector<char*>& argv)
{
    UniqueFd reportRead, reportEnd;
    if (!ProcessLauncher::makePipe(reportRead, reportEnd)) {
        request.error = errno;
        return -1;
    }
    UniqueFd reportWrite = above(reportEnd.get());
    reportEnd.reset();
    if (!reportWrite.valid()) {
        request.error = errno;
        return -1;
    }
    std::vector<int> numbers;
    for (const UniqueFd& source : sources)
        numbers.push_back(source.get());
    const ChildSetup setup{request.program.c_str(),
                           argv.data(),
                           request.workingDirectory.c_str(),
                           numbers.data(),
                           int(numbers.size()),
                           reportWrite.get(),
                           getpid(),
                           request.dieWithParent};
    const pid_t pid = fork();
    if (pid == 0)
        runChild(setup);
    if (pid < 0) {
        request.error = errno;
        return -1;
    }
    reportWrite.reset();
    // The report pipe closes unread when the exec succeeded.
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(reportRead.get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    if (got == ssize_t(sizeof childError)) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        request.error = childError;
        return -1;
    }
    return pid;
}

pid_t spawnNow(StartRequest& request, const std::vector<UniqueFd>& sources,
               std::vector<char*>& argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (size_t i = 0; i < sources.size(); ++i)
        posix_spawn_file_actions_adddup2(&actions, sources[i].get(), int(i));
#if QRVN_SPAWN_CHDIR
    if (!request.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory.c_str());
#endif
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#if defined(__APPLE__)
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
    posix_spawnattr_setflags(&attributes, flags);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    request.error = failed;
    return failed ? -1 : pid;
}

// posix_spawn where it can do what is asked: it does not copy this process's page tables,
// which a fork of a large engine would; a fork where the child must ask for the death
// signal itself (or change folder where posix_spawn cannot).
pid_t launchNow(StartRequest& request)
{
    UniqueFd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
    std::vector<UniqueFd> sources;
    for (const int fd : request.descriptors) {
        sources.push_back(above(fd >= 0 ? fd : devNull.get()));
        if (!sources.back().valid()) {
            request.error = errno;
            return -1;
        }
    }
    std::vector<char*> argv;
    for (std::string& argument : request.arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    bool fork = !QRVN_SPAWN_CHDIR && !request.workingDirectory.empty();
#if defined(__linux__)
    fork = fork || request.dieWithParent;
#endif
    return fork ? forkNow(request, sources, argv) : spawnNow(request, sources, argv);
}

// The one thread that starts children. Made on first use and never ended: it must outlive
// every child, and it waits without cost.
class LauncherThread
{
public:
    LauncherThread() : m_thread([this] { serve(); }) { m_thread.detach(); }

    pid_t start(StartRequest& request)
    {
        std::future<pid_t> started = request.started.get_future();
        {
            const std::lock_guard lock(m_lock);
            m_queue.push_back(&request);
        }
        m_wake.notify_one();
        return started.get();
    }

private:
    void serve()
    {
        for (;;) {
            StartRequest* request = nullptr;
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [this] { return !m_queue.empty(); });
                request = m_queue.front();
                m_queue.pop_front();
            }
            request->started.set_value(launchNow(*request));
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<StartRequest*> m_queue;
    std::thread m_thread;
};

LauncherThread& launcher()
{
    static LauncherThread* const thread = new LauncherThread;
    return *thread;
}

}  // namespace

qint64 ProcessLauncher::start(const QString& program, const QStringList& arguments,
                              const std::vector<int>& descriptors, const LaunchOptions& options,
                              int* error)
{
    StartRequest request;
    request.program = QFile::encodeName(program).toStdString();
    request.arguments.push_back(request.program);
    for (const QString& argument : arguments)
        request.arguments.push_back(argument.toLocal8Bit().toStdString());
    request.descriptors = descriptors;
    request.workingDirectory = QFile::encodeName(options.workingDirectory).toStdString();
    request.dieWithParent = options.dieWithParent;
    const pid_t pid = launcher().start(request);
    if (error)
        *error = pid > 0 ? 0 : request.error;
    return pid;
}

bool ProcessLauncher::makePipe(UniqueFd& readEnd, UniqueFd& writeEnd)
{
    int fds[2];
#if defined(__linux__)
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return true;
#else
    if (pipe(fds) != 0)
        return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return closeOnExec(fds[0]) && closeOnExec(fds[1]);
#endif
}

bool ProcessLauncher::makeSocketPair(UniqueFd& one, UniqueFd& other)
{
    int fds[2];
#if defined(__linux__)
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    one.reset(fds[0]);
    other.reset(fds[1]);
    return true;
#else
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    one.reset(fds[0]);
    other.reset(fds[1]);
#if defined(SO_NOSIGPIPE)
    const int on = 1;
    setsockopt(fds[0], SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
    setsockopt(fds[1], SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    return closeOnExec(fds[0]) && closeOnExec(fds[1]);
#endif
}

}  // namespace qrvn::platform
