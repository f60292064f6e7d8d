#pragma once

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace qrvn {

// Work done ahead on a pool of workers and committed in order on the driver's thread, the
// one thread that creates the pipeline and calls every member. The driver loads inputs
// ahead and computes items on the workers within a bounded window, and commits their
// results itself in its own order, so what a user sees is that of a one-item-at-a-time run.
//
// The window is a budget of costs: an item is admitted while the costs of the items alive
// (started and not yet committed) and its own fit the budget; one item is always admitted
// when none is alive, so a single item dearer than the budget still runs. Counting items
// is a cost of 1 each against `countBudget`. The task of an item dearer than the budget
// runs alone (see start()), so what the items beside it hold is only what they finished.
//
// Tasks must not touch what the driver reads unguarded; they report by setting their own
// atomic flags, which the driver polls from `waitFor`. The destructor waits for every task
// started, so whatever the tasks use and is declared before the pipeline outlives them.
class OrderedPipeline
{
public:
    // `workers` threads (at least 1), `budget` cost units alive at once.
    OrderedPipeline(int workers, qint64 budget);
    ~OrderedPipeline();

    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    // The count-based window: every worker busy and two items ready for the next.
    static qint64 countBudget(int workers) { return qint64(workers) + 2; }

    int workers() const { return m_workers; }
    qint64 budget() const { return m_budget; }

    // The window: whether an item of `cost` may start now, and the costs taken by items
    // started and given back when they are committed or dropped.
    bool admits(qint64 cost = 1) const { return m_alive == 0 || m_alive + cost <= m_budget; }
    void take(qint64 cost = 1) { m_alive += cost; }
    void give(qint64 cost = 1) { m_alive -= cost; }
    qint64 alive() const { return m_alive; }

    // Runs `task` on a worker. An exception escaping it is rethrown by the next waitFor.
    // Tasks waiting for a worker run by `priority`, higher first, in start order among equals.
    // `cost`: that of the item the task works on. A task of an item dearer than the budget
    // runs alone: it waits until every task started before it has ended, and every task
    // started after it waits until it has ended.
    void start(std::function<void()> task, int priority = 0, qint64 cost = 0);

    // The state of a task started in order; its flag is set once the task has ended.
    class Ticket
    {
    public:
        bool done() const { return m_done.load(); }

    private:
        friend class OrderedPipeline;
        std::atomic<bool> m_done{false};
        std::function<void()> m_commit;
    };
    // Runs `task` on a worker and queues `commit`, which runs on the driver's thread (in
    // commitDone, commitAll or waitFor) once `task` has ended and every commit queued
    // before it has run. An exception from `commit` reaches the caller of the call that
    // ran it; that commit is not run again. `priority` and `cost`: as start()'s.
    std::shared_ptr<const Ticket> startInOrder(std::function<void()> task,
                                               std::function<void()> commit, int priority = 0,
                                               qint64 cost = 0);
    // Queues `commit` behind every commit queued before it, with no task of its own: it runs
    // at once when none waits, else when the one before it has run. So what the driver
    // reports between tasks keeps its place among their commits.
    void commitInOrder(std::function<void()> commit);
    // Runs, in order, the queued commits whose tasks have ended, up to the first task
    // still running.
    void commitDone();
    // Waits for every queued task and runs all their commits.
    void commitAll();

    // The driver's step that hands out work (loads, items); waitFor calls it whenever a
    // task may have ended.
    void setPump(std::function<void()> pump) { m_pump = std::move(pump); }
    // Waits until `ready` holds. Each time round, and whenever a task ends, it runs the
    // finished commits and then the pump, so work keeps flowing while the driver waits.
    void waitFor(const std::function<bool()>& ready);

private:
    struct Held
    {
        std::function<void()> task;
        int priority = 0;
        bool alone = false;
    };
    // Gives the pool the tasks of `m_held`, in start order, as far as a task that runs
    // alone allows; the caller holds m_mutex.
    void release();
    void finished(bool alone);

    const int m_workers;
    const qint64 m_budget;
    qint64 m_alive = 0;
    std::function<void()> m_pump;
    std::deque<std::shared_ptr<Ticket>> m_inOrder;  // in start order, commits not yet run
    std::mutex m_mutex;
    std::condition_variable m_wake;
    quint64 m_events = 0;  // tasks ended, guarded by m_mutex
    // Guarded by m_mutex: tasks not yet given to the pool, those given and not yet ended,
    // and whether the one running is one that runs alone.
    std::deque<Held> m_held;
    int m_running = 0;
    bool m_aloneRunning = false;
    std::exception_ptr m_failure;  // the first exception escaping a task, guarded by m_mutex
    QThreadPool m_pool;            // last: stopped before anything else goes
};

}  // namespace qrvn
