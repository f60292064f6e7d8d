#pragma once

#include "platform/system/UniqueFd.h"
#include "platform/worker/SharedBlockPool.h"
#include "platform/worker/WorkerChannel.h"
#include "platform/worker/WorkerLimits.h"
#include "platform/worker/WorkerMessage.h"

#include <QByteArray>
#include <QString>

#include <atomic>

#include <memory>
#include <optional>

namespace qrvn::platform {

// The engine's end of one qrvn-worker helper process, which reads untrusted documents so
// that a file that hangs, crashes or floods the library costs only that file.
//
// The helper starts on first use and then serves one request at a time for as long as
// this object lives: its open documents and loaded fonts stay warm from page to page and
// file to file. Each call waits for the answer within the time the caller gives. A helper
// that does not answer in time is killed; one that crashes (a signal, also the abort of
// running out of its memory limit), exits or breaks the protocol is reaped. Either way
// the call returns no answer, lastFailure() says why, and the next call starts a fresh
// helper, which knows nothing of what the old one had open (generation() tells).
//
// The helper never outlives this object, nor the program: it ends when its channel or its
// lifeline closes, is killed when it does not, and on Linux also dies with the program.
// What it writes to its error output is read while waiting and goes to the debug log
// (WorkerLog.h), never to the terminal. Passwords and other secrets go in requests only.
//
// Threads: used by one thread at a time (a conversion keeps one per worker thread).
class WorkerProcess
{
public:
    // Why the last call got no answer.
    enum class Failure {
        None,
        NotStarted,  // could not be started, or did not greet in time in this version
        TimedOut,    // gave no answer in time: killed
        Crashed,     // ended by a signal
        Exited,      // ended by itself while a request was open
        Malformed,   // answered what is not an answer to the request: killed
        Cancelled,   // the cancel flag was set while it worked: killed
    };

    // `program`: the helper's absolute path (ToolLocator::worker()). Starts nothing yet.
    explicit WorkerProcess(const QString& program,
                           const WorkerLimits& limits = WorkerLimits::fromEnvironment());
    // Lets the helper go (unless letGo() did) and reaps it: it ends at once, and is killed
    // when it has not within a second.
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Tells the helper to end without waiting for it, so that many end together; every call
    // after it fails at once. The destructor reaps it.
    void letGo();

    // A flag whose setting, from any thread, ends the request in work: the helper is killed
    // and the call returns no answer (Failure::Cancelled) within a few tens of
    // milliseconds; a request made while it is up ends the helper and fails the same way
    // without being sent. Null (the default): none. The flag must outlive this object.
    void setCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

    const QString& program() const { return m_program; }
    const WorkerLimits& limits() const { return m_limits; }

    // Starts a helper unless one is running (a helper found ended between requests is
    // reaped and replaced), and waits for its greeting. False when none can be started.
    bool ensureStarted();
    // Starts a helper unless one is running, without waiting for it to greet: the next call
    // waits for that, so that many helpers can start at once from one thread. False when
    // none can be started.
    bool launch();

    // Sends `request` to the helper (starting one first if needed) and waits up to
    // `timeoutMs` for its answer, which has the request's type. Without an answer the
    // helper is gone and lastFailure() says why.
    std::optional<WorkerMessage> call(const WorkerMessage& request, int timeoutMs);

    // A request sent ahead: post() sends it without waiting, so that the helper works on it
    // while this thread does something else, and collect() takes its answer later, within
    // `timeoutMs` of the post, as call() would have waited. At most one request is posted
    // at a time. Every other request first waits for the posted one and drops its answer
    // (settle()); a helper that fails on it meanwhile is replaced as after any failure,
    // and the request goes to the fresh one.
    //
    // post(): the posted request's number, or 0 when it was not sent: no helper could be
    // started (lastFailure() says why), or the running one had ended and a fresh one
    // started, which knows nothing of what the request is about.
    quint64 post(const WorkerMessage& request, int timeoutMs);
    // Whether request `ticket` is posted and its answer not taken yet.
    bool posted(quint64 ticket) const { return ticket != 0 && ticket == m_posted.ticket; }
    // The answer to the posted request; without one (none posted, or the helper failed on
    // it) nothing, and lastFailure() says why.
    std::optional<WorkerMessage> collect();
    // Waits for the posted request's answer, if any, and drops it.
    void settle();

    // How many helpers have been started; a document opened in an earlier one must be
    // opened again.
    quint64 generation() const { return m_generation; }
    // The running helper's process id, -1 when none runs.
    qint64 pid() const { return m_pid; }
    Failure lastFailure() const { return m_failure; }
    // The blocks this helper renders into (and the helpers after it).
    SharedBlockPool& blocks() { return *m_blocks; }

private:
    // Waits for the greeting of the helper launch() started.
    bool greet();
    // Reports that no helper could be started: warns once per process, then logs.
    bool refuse(const QString& why);
    std::optional<WorkerMessage> exchange(const WorkerMessage& request, int timeoutMs);
    // Waits up to `timeoutMs` for the answer to the open request of type `op`.
    std::optional<WorkerMessage> await(worker::Op op, int timeoutMs);
    // The helper closed its channel: waits for it to end, then reaps it.
    void ended();
    // Ends the helper for `failure`: kills it unless `graceMs` lets it end by itself, reaps
    // it, and logs what happened.
    void stop(Failure failure, int graceMs = 0);
    // True, the helper ended and the failure Cancelled, when the cancel flag is up.
    bool cancelled();
    // Moves the helper's error output into the debug log; with `toEnd`, until it closes.
    void drainErrors(bool toEnd);

    QString m_program;
    WorkerLimits m_limits;
    qint64 m_pid = -1;
    WorkerChannel m_channel;
    UniqueFd m_lifeline;  // the only write end of the helper's lifeline pipe
    UniqueFd m_errors;    // read end of the helper's error output
    QByteArray m_errorLine;
    quint64 m_generation = 0;
    Failure m_failure = Failure::None;
    bool m_letGo = false;
    const std::atomic<bool>* m_cancel = nullptr;
    bool m_greeting = false;  // launched: its greeting is still to be read
    QString m_request;        // what the open request was, for the log
    struct Posted
    {
        quint64 ticket = 0;  // 0: none
        worker::Op op = worker::Op::Refused;
        qint64 deadline = 0;  // QDeadlineTimer::deadline() of its answer
        QString request;
    };
    Posted m_posted;
    quint64 m_lastTicket = 0;
    std::shared_ptr<SharedBlockPool> m_blocks;
};

}  // namespace qrvn::platform
