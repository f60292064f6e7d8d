#include "jobs/OrderedPipeline.h"

#include <algorithm>
#include <utility>

namespace qrvn {

OrderedPipeline::OrderedPipeline(int workers, qint64 budget)
    : m_workers(std::max(1, workers)), m_budget(std::max<qint64>(1, budget))
{
    m_pool.setMaxThreadCount(m_workers);
}

OrderedPipeline::~OrderedPipeline()
{
    m_pool.waitForDone();
}

void OrderedPipeline::release()
{
    // Given to the pool while the lock is held, so the pool takes them in start order.
    while (!m_held.empty() && !m_aloneRunning) {
        Held& next = m_held.front();
        if (next.alone) {
            if (m_running > 0)
                return;
            m_aloneRunning = true;
        }
        ++m_running;
        m_pool.start(std::move(next.task), next.priority);
        m_held.pop_front();
    }
}

void OrderedPipeline::finished(bool alone)
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_events;
        --m_running;
        if (alone)
            m_aloneRunning = false;
        // From this worker while it still counts as active, so the destructor's wait
        // includes what it starts.
        release();
    }
    m_wake.notify_all();
}

void OrderedPipeline::start(std::function<void()> task, int priority, qint64 cost)
{
    const bool alone = cost > m_budget;
    auto run = [this, alone, task = std::move(task)] {
        try {
            task();
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
        }
        finished(alone);
    };
    const std::lock_guard lock(m_mutex);
    m_held.push_back(Held{std::move(run), priority, alone});
    release();
}

std::shared_ptr<const OrderedPipeline::Ticket>
OrderedPipeline::startInOrder(std::function<void()> task, std::function<void()> commit,
                              int priority, qint64 cost)
{
    auto ticket = std::make_shared<Ticket>();
    ticket->m_commit = std::move(commit);
    m_inOrder.push_back(ticket);
    start(
        [ticket, task = std::move(task)] {
            // The flag is set even when the task throws, so its commit is never waited for in vain.
            struct Done
            {
                Ticket& ticket;
                ~Done() { ticket.m_done = true; }
            } done{*ticket};
            task();
        },
        priority, cost);
    return ticket;
}

void OrderedPipeline::commitInOrder(std::function<void()> commit)
{
    auto ticket = std::make_shared<Ticket>();
    ticket->m_commit = std::move(commit);
    ticket->m_done = true;
    m_inOrder.push_back(std::move(ticket));
    commitDone();
}

void OrderedPipeline::commitDone()
{
    while (!m_inOrder.empty() && m_inOrder.front()->done()) {
        const std::shared_ptr<Ticket> ticket = m_inOrder.front();
        m_inOrder.pop_front();
        // The ticket may be kept by the driver: let go of what the commit holds.
        const std::function<void()> commit = std::exchange(ticket->m_commit, nullptr);
        if (commit)
            commit();
    }
}

void OrderedPipeline::commitAll()
{
    while (!m_inOrder.empty()) {
        waitFor([&] { return m_inOrder.empty() || m_inOrder.front()->done(); });
        commitDone();
    }
}

void OrderedPipeline::waitFor(const std::function<bool()>& ready)
{
    for (;;) {
        quint64 seen;
        {
            const std::lock_guard lock(m_mutex);
            if (m_failure)
                std::rethrow_exception(std::exchange(m_failure, nullptr));
            seen = m_events;
        }
        commitDone();
        if (m_pump)
            m_pump();
        if (ready())
            return;
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return m_events != seen; });
    }
}

}  // namespace qrvn
