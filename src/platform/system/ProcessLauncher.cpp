#include "platform/system/ProcessLauncher.h"

#include <QFile>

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
#include <unistd.h>

extern char** environ;

namespace qrvn::platform {

namespace {

struct StartRequest
{
    std::string program;
    std::vector<std::string> arguments;  // argv[0] first
    std::vector<int> descriptors;
    std::promise<pid_t> started;
};

#if !defined(__linux__)
bool closeOnExec(int fd)
{
    return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}
#endif

pid_t spawnNow(const StartRequest& request)
{
    // Every source is moved above the range it goes to, so no dup2 has equal ends (which
    // would leave the close-on-exec mark in place on older C libraries).
    constexpr int kAbove = 16;
    UniqueFd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
    std::vector<UniqueFd> sources;
    for (const int fd : request.descriptors) {
        const int source = fd >= 0 ? fd : devNull.get();
        sources.emplace_back(fcntl(source, F_DUPFD_CLOEXEC, kAbove));
        if (!sources.back().valid())
            return -1;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (size_t i = 0; i < sources.size(); ++i)
        posix_spawn_file_actions_adddup2(&actions, sources[i].get(), int(i));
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

    std::vector<char*> argv;
    for (const std::string& argument : request.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// The one thread that starts helpers. Made on first use and never ended: it must outlive
// every helper, and it waits without cost.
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
            request->started.set_value(spawnNow(*request));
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
                              const std::vector<int>& descriptors)
{
    StartRequest request;
    request.program = QFile::encodeName(program).toStdString();
    request.arguments.push_back(request.program);
    for (const QString& argument : arguments)
        request.arguments.push_back(argument.toStdString());
    request.descriptors = descriptors;
    return launcher().start(request);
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
