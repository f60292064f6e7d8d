/*
 * Runs one helper process from launch to reaping and carries requests to it over a socket. call()
 * settles a request posted ahead, makes sure of a greeted helper, sends, and waits in await(),
 * which looks at the channel, the deadline, the cancel flag and the error pipe in turn. A failed
 * exchange ends in stop(), directly or through ended(): the process is reaped, its descriptors are
 * closed and m_pid becomes -1, so that the next request launches another unless letGo() forbids
 * it. post() and collect() split the same path in two, with m_posted holding what lies between.
 */
#include "platform/worker/WorkerProcess.h"

#include "platform/system/ProcessLauncher.h"
#include "platform/worker/WorkerLog.h"

#include <QDeadlineTimer>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qrvn::platform {

namespace {

constexpr int kExitGraceMs = 1000;
constexpr qsizetype kLongestLogLine = 4096;
constexpr int kCancelPollMs = 25;

QString describe(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("crashed (signal %1)").arg(WTERMSIG(status));
    if (WIFEXITED(status))
        return QStringLiteral("exited with code %1").arg(WEXITSTATUS(status));
    return QStringLiteral("ended");
}

// Gives poll() its timeout: -1, wait without end, for a deadline that never expires, and otherwise
// the time left, cut to what an int holds.
int remainingMs(const QDeadlineTimer& deadline)
{
    const qint64 left = deadline.remainingTime();
    return left < 0 ? -1 : int(std::min<qint64>(left, INT_MAX));
}

}  // namespace

WorkerProcess::WorkerProcess(const QString& program, const WorkerLimits& limits)
    : m_program(program), m_limits(limits),
      m_blocks(SharedBlockPool::create(limits.keptBlockBytes()))
{
}

WorkerProcess::~WorkerProcess()
{
    // Closing the channel and the lifeline first is what makes the helper end by itself within the
    // grace time.
    letGo();
    stop(Failure::None, kExitGraceMs);
}

void WorkerProcess::letGo()
{
    // Forgotten, so that nothing waits for its answer any more. The process id and the error pipe
    // stay, because stop() needs them to reap the helper and log its last words.
    m_posted = {};
    m_letGo = true;
    m_channel.close();
    m_lifeline.reset();
}

bool WorkerProcess::ensureStarted()
{
    if (m_letGo) {
        m_failure = Failure::NotStarted;
        return false;
    }
    // launch() has sent our greeting but nobody has read the helper's. It must be taken off the
    // channel before a request's answer can be read.
    if (m_pid > 0 && m_greeting)
        return greet();
    if (m_pid > 0) {
        int status = 0;
        // WNOHANG makes this a mere look: it returns 0 while the helper runs, and its id once it
        // has ended.
        if (waitpid(pid_t(m_pid), &status, WNOHANG) != pid_t(m_pid))
            return true;
        // Ended while idle (killed from outside): reaped, and replaced below.
        qCDebug(workerLog).noquote() << QStringLiteral("qrvn-worker %1 %2 between requests")
                                            .arg(m_pid)
                                            .arg(describe(status));
        m_pid = -1;
        drainErrors(true);
        m_channel.close();
        m_lifeline.reset();
        m_errors.reset();
    }
    return launch() && greet();
}

bool WorkerProcess::refuse(const QString& why)
{
    m_failure = Failure::NotStarted;
    // Shared by all WorkerProcess objects, so that many threads missing the same helper give one
    // warning; exchange() lets exactly one of them see false.
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
        qCWarning(workerLog).noquote() << m_program << why;
    else
        qCDebug(workerLog).noquote() << m_program << why;
    return false;
}

bool WorkerProcess::launch()
{
    if (m_letGo) {
        m_failure = Failure::NotStarted;
        return false;
    }
    if (m_pid > 0)
        return true;
    // The helper's ends close when this function returns. If this process kept them open, it would
    // not see the channel or the error pipe close when the helper ends.
    UniqueFd ours, theirs, lifeRead, lifeWrite, errorRead, errorWrite;
    if (!ProcessLauncher::makeSocketPair(ours, theirs) ||
        !ProcessLauncher::makePipe(lifeRead, lifeWrite) ||
        !ProcessLauncher::makePipe(errorRead, errorWrite))
        return refuse(QStringLiteral("cannot be started: no descriptors left"));
    const qint64 pid = ProcessLauncher::start(
        m_program,
        {QStringLiteral("--serve"), QStringLiteral("--memory-limit"),
         QString::number(m_limits.memoryBytes)},
        {-1, errorWrite.get(), errorWrite.get(), theirs.get(), lifeRead.get()});
    if (pid <= 0)
        return refuse(QStringLiteral("cannot be started"));
    // drainErrors() reads until the pipe is empty; on a blocking descriptor that last read would
    // hang while the helper is silent.
    fcntl(errorRead.get(), F_SETFL, fcntl(errorRead.get(), F_GETFL) | O_NONBLOCK);
    m_pid = pid;
    m_channel = WorkerChannel(std::move(ours));
    m_lifeline = std::move(lifeWrite);
    m_errors = std::move(errorRead);
    m_errorLine.clear();

    // The greeting fits the socket's buffer: sending it never waits for the helper.
    m_request = QStringLiteral("hello");
    if (!m_channel.send(
            {worker::Op::Hello, worker::pack(worker::kHelloMagic, worker::kProtocolVersion), {}})) {
        ended();
        return refuse(QStringLiteral("did not start"));
    }
    m_greeting = true;
    return true;
}

bool WorkerProcess::greet()
{
    m_greeting = false;
    m_request = QStringLiteral("hello");
    const std::optional<WorkerMessage> hello = await(worker::Op::Hello, m_limits.startMs());
    quint32 magic = 0, version = 0;
    qint64 helperPid = 0;
    // await() has already stopped the helper. A cancelled start keeps its own failure and gives no
    // warning; any other becomes NotStarted in refuse().
    if (!hello)
        return m_failure == Failure::Cancelled ? false : refuse(QStringLiteral("did not start"));
    if (!worker::unpack(hello->body, magic, version, helperPid) || magic != worker::kHelloMagic ||
        version != worker::kProtocolVersion) {
        stop(Failure::NotStarted);
        return refuse(QStringLiteral("speaks another protocol version (%1, not %2)")
                          .arg(version)
                          .arg(worker::kProtocolVersion));
    }
    // Counted only after a valid greeting, so a helper that was launched but never greeted leaves
    // the number as it was.
    ++m_generation;
    qCDebug(workerLog).noquote() << QStringLiteral("qrvn-worker %1 started").arg(m_pid);
    return true;
}

bool WorkerProcess::cancelled()
{
    if (!m_cancel || !m_cancel->load())
        return false;
    // A request made once the flag is up ends the helper as one in work would.
    stop(Failure::Cancelled);
    // Set here as well because stop() returns early, leaving m_failure alone, when no helper runs.
    m_failure = Failure::Cancelled;
    return true;
}

std::optional<WorkerMessage> WorkerProcess::call(const WorkerMessage& request, int timeoutMs)
{
    // An answer left unread would be taken for this request's. It comes before the reset below
    // because collect() sets m_failure for the posted request.
    settle();
    m_failure = Failure::None;
    if (cancelled() || !ensureStarted())
        return std::nullopt;
    // Named only now, since greet() sets m_request to its own name while starting a helper.
    m_request = QStringLiteral("request %1").arg(int(request.op));
    return exchange(request, timeoutMs);
}

quint64 WorkerProcess::post(const WorkerMessage& request, int timeoutMs)
{
    settle();
    m_failure = Failure::None;
    // Only to the helper the caller prepared: one started now knows nothing of it.
    const quint64 generation = m_generation;
    // The number also rises when a launched helper is greeted only here, so that one counts as
    // fresh too and nothing is sent.
    if (cancelled() || !ensureStarted() || m_generation != generation)
        return 0;
    m_request = QStringLiteral("request %1 ahead").arg(int(request.op));
    const QDeadlineTimer deadline(timeoutMs);
    if (!m_channel.send(request)) {
        ended();
        return 0;
    }
    // Tickets start at 1, leaving 0 for none. The deadline is kept as a point in time, so the time
    // until collect() counts against the request.
    m_posted = {++m_lastTicket, request.op, deadline.deadline(), m_request};
    return m_posted.ticket;
}

std::optional<WorkerMessage> WorkerProcess::collect()
{
    // Taken out first, so that no request is posted any more whichever way this ends, and a second
    // collect() finds none.
    const Posted posted = std::exchange(m_posted, {});
    m_failure = Failure::None;
    if (posted.ticket == 0 || m_pid <= 0) {
        // Without a helper the posted request died with it; with one running, nothing was posted.
        m_failure = m_pid <= 0 ? Failure::Exited : Failure::Malformed;
        return std::nullopt;
    }
    m_request = posted.request;
    QDeadlineTimer deadline;
    deadline.setDeadline(posted.deadline);
    // What is left of its time; none left still takes an answer that has arrived.
    return await(posted.op, remainingMs(deadline));
}

void WorkerProcess::settle()
{
    if (m_posted.ticket != 0)
        collect();
}

std::optional<WorkerMessage> WorkerProcess::exchange(const WorkerMessage& request, int timeoutMs)
{
    if (!m_channel.send(request)) {
        ended();
        return std::nullopt;
    }
    return await(request.op, timeoutMs);
}

std::optional<WorkerMessage> WorkerProcess::await(worker::Op op, int timeoutMs)
{
    // A negative timeout never expires. The deadline is fixed once, so wake-ups for error output,
    // signals or the cancel flag do not lengthen the wait.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        WorkerMessage reply;
        switch (m_channel.readAvailable(reply)) {
        case WorkerChannel::Read::Message:
            if (reply.op != op) {
                // An answer of another type means requests and answers are out of step, and later
                // ones could not be matched either, so the helper is given up.
                stop(Failure::Malformed);
                return std::nullopt;
            }
            return reply;
        case WorkerChannel::Read::Closed:
            ended();
            return std::nullopt;
        case WorkerChannel::Read::Malformed:
            stop(Failure::Malformed);
            return std::nullopt;
        case WorkerChannel::Read::Pending:
            break;
        }
        if (deadline.hasExpired()) {
            stop(Failure::TimedOut);
            return std::nullopt;
        }
        if (m_cancel && m_cancel->load()) {
            stop(Failure::Cancelled);
            return std::nullopt;
        }
        // The error pipe is watched too: a helper that filled it would block on writing and never
        // get to its answer.
        pollfd watched[2] = {{m_channel.fd(), POLLIN, 0}, {m_errors.get(), POLLIN, 0}};
        // With a cancel flag, wake often enough to see it.
        const int waitMs = remainingMs(deadline);
        // With a flag the sleep is at most 25 ms: 10 ms left waits 10, and no deadline waits 25.
        // Once the error pipe has closed only the channel is watched.
        const int n = poll(watched, m_errors.valid() ? 2 : 1,
                           m_cancel ? (waitMs < 0 ? kCancelPollMs : std::min(waitMs, kCancelPollMs))
                                    : waitMs);
        if (n < 0 && errno != EINTR) {
            stop(Failure::Malformed);
            return std::nullopt;
        }
        // Tests any event, not just POLLIN: a hang-up must reach drainErrors() too, which closes
        // the descriptor, or poll() would return at once every time round.
        if (n > 0 && m_errors.valid() && watched[1].revents != 0)
            drainErrors(false);
    }
}

void WorkerProcess::ended()
{
    // What it still had to say tells why; the channel closed as the process went.
    m_channel.close();
    // The grace time lets the helper's own exit status arrive, which tells a crash from an exit;
    // killing it at once would hide that.
    stop(Failure::Exited, kExitGraceMs);
}

void WorkerProcess::stop(Failure failure, int graceMs)
{
    if (m_pid <= 0)
        return;
    const pid_t pid = pid_t(m_pid);
    int status = 0;
    bool reaped = false;
    // With no grace the loop looks once, so a helper that has already ended is still reaped with
    // its own status, and then goes on to the kill.
    const QDeadlineTimer grace(graceMs);
    while (!reaped) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // An error other than an interruption means there is no such child to wait for; it counts
        // as reaped, so that neither this loop nor the kill goes after it.
        reaped = r == pid || (r < 0 && errno != EINTR);
        if (reaped || grace.hasExpired())
            break;
        // Its error output closes as it ends: wait on that rather than on a fixed sleep.
        pollfd watched{m_errors.get(), POLLIN, 0};
        // Waits in steps of at most 10 ms, because the process may end without this pipe showing
        // it, and then asks for its status again.
        if (m_errors.valid() && poll(&watched, 1, std::min(10, remainingMs(grace))) > 0)
            drainErrors(false);
        else if (!m_errors.valid())
            usleep(1000);
    }
    const bool killed = !reaped;
    if (killed) {
        kill(pid, SIGKILL);
        // SIGKILL cannot be caught or ignored, so this wait needs no time limit; only an
        // interrupted call is repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // After the reaping, so that the helper's last lines are in the pipe, and before m_pid is
    // cleared, since the log lines carry it.
    drainErrors(true);
    m_channel.close();
    m_lifeline.reset();
    m_errors.reset();
    m_pid = -1;
    m_greeting = false;

    QString what;
    if (failure == Failure::TimedOut)
        what = QStringLiteral("gave no answer in time: killed");
    else if (failure == Failure::Malformed)
        what = QStringLiteral("broke the protocol: killed");
    else if (failure == Failure::NotStarted)
        what = QStringLiteral("did not greet: killed");
    else if (failure == Failure::Cancelled)
        what = QStringLiteral("cancelled: killed");
    else if (killed)
        what = failure == Failure::None ? QStringLiteral("did not end: killed")
                                        : QStringLiteral("closed its channel: killed");
    else
        what = describe(status);
    // A closed channel is sorted by how the process went: still alive after the grace time is
    // Malformed, ended by a signal is Crashed, and ended by itself stays Exited.
    if (failure == Failure::Exited) {
        failure = killed                ? Failure::Malformed
                  : WIFSIGNALED(status) ? Failure::Crashed
                                        : Failure::Exited;
    }
    m_failure = failure;
    if (failure == Failure::None)
        qCDebug(workerLog).noquote() << QStringLiteral("qrvn-worker %1 %2").arg(pid).arg(what);
    else
        qCDebug(workerLog).noquote()
            << QStringLiteral("qrvn-worker %1 %2 (%3)").arg(pid).arg(what, m_request);
}

void WorkerProcess::drainErrors(bool toEnd)
{
    if (!m_errors.valid())
        return;
    // With logging off the pipe is still read and the bytes dropped, so that the helper does not
    // block on a full pipe.
    const bool logging = workerLog().isDebugEnabled();
    char bytes[4096];
    for (;;) {
        const ssize_t n = read(m_errors.get(), bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && toEnd) {
            // The helper has ended; nothing more comes once its writers are gone.
            break;
        }
        if (n <= 0) {
            // End of file: every writer has closed. Resetting the descriptor takes it out of the
            // polls in await() and stop().
            if (n == 0)
                m_errors.reset();
            break;
        }
        if (!logging)
            continue;
        m_errorLine.append(bytes, qsizetype(n));
        qsizetype end;
        // Logs whole lines and keeps an unfinished one for the next read, unless it grows past the
        // limit: 5000 bytes without a newline log 4096 and keep 904. A newline is removed with its
        // line, while a cut at the limit loses nothing.
        while ((end = m_errorLine.indexOf('\n')) >= 0 || m_errorLine.size() > kLongestLogLine) {
            const qsizetype cut = end >= 0 ? end : kLongestLogLine;
            qCDebug(workerLog).noquote() << QStringLiteral("qrvn-worker %1: %2")
                                                .arg(m_pid)
                                                .arg(QString::fromUtf8(m_errorLine.left(cut)));
            m_errorLine.remove(0, end >= 0 ? cut + 1 : cut);
        }
    }
    // A last line without a newline would otherwise be lost, as nothing can complete it now.
    if (toEnd && logging && !m_errorLine.isEmpty()) {
        qCDebug(workerLog).noquote()
            << QStringLiteral("qrvn-worker %1: %2").arg(m_pid).arg(QString::fromUtf8(m_errorLine));
        m_errorLine.clear();
    }
}

}  // namespace qrvn::platform
