/*
 * Starts helpers ahead of need on a background thread and later hands them over in one batch.
 * launch() opens the reserve, adopt() can add to it while it is open, and take() or release()
 * closes it. The launching thread fills m_helpers without m_lock, so the other methods touch that
 * list only after joining the thread. The join may happen with m_lock held because the launching
 * thread never takes that lock.
 */
#include "platform/worker/HelperReserve.h"

#include "platform/worker/WorkerProcess.h"
#include "platform/worker/WorkerProgram.h"

#include <algorithm>

namespace qrvn::platform {

HelperReserve& HelperReserve::instance()
{
    static HelperReserve* const reserve = new HelperReserve;
    return *reserve;
}

void HelperReserve::launch(int count, const WorkerLimits& limits)
{
    const std::lock_guard lock(m_lock);
    const QString program = workerProgram();
    if (count < 1 || program.isEmpty() || m_open)
        return;
    // Stays set until take() or release() has joined the thread, so m_launcher is not joinable
    // when assigned below and m_limits does not change under the running thread.
    m_open = true;
    m_limits = limits;
    m_stop.store(false);
    m_launcher = std::thread([this, count, program] {
        for (int i = 0; i < count && !m_stop.load(); ++i) {
            auto helper = std::make_unique<WorkerProcess>(program, m_limits);
            if (!helper->launch())
                return;
            m_helpers.push_back(std::move(helper));
        }
    });
}

void HelperReserve::stopLaunching()
{
    m_stop.store(true);
    if (m_launcher.joinable())
        m_launcher.join();
}

void HelperReserve::adopt(std::unique_ptr<WorkerProcess> helper)
{
    {
        const std::lock_guard lock(m_lock);
        if (m_open && helper->limits() == m_limits) {
            m_adopted.push_back(std::move(helper));
            return;
        }
    }
    // Reached with the lock released, so ending this helper does not hold up other callers.
    helper.reset();
}

std::vector<std::unique_ptr<WorkerProcess>> HelperReserve::take(const WorkerLimits& limits,
                                                                int most)
{
    std::vector<std::unique_ptr<WorkerProcess>> helpers;
    bool sameLimits = false;
    {
        const std::lock_guard lock(m_lock);
        // m_stop is left alone here, unlike in release(), so the join waits for the full count
        // unless a launch fails.
        if (m_launcher.joinable())
            m_launcher.join();
        m_open = false;
        helpers.swap(m_adopted);
        for (auto& helper : m_helpers)
            helpers.push_back(std::move(helper));
        m_helpers.clear();
        sameLimits = limits == m_limits;
    }
    if (!sameLimits) {
        for (const auto& helper : helpers)
            helper->letGo();
        helpers.clear();
    }
    // A negative `most` counts as 0. With one adopted helper, four launched and `most` 3, the
    // adopted one and the first two launched are returned and the last two go to m_surplus.
    const size_t kept = size_t(std::max(0, most));
    if (helpers.size() > kept) {
        const std::lock_guard lock(m_lock);
        for (auto it = helpers.begin() + qsizetype(kept); it != helpers.end(); ++it) {
            (*it)->letGo();
            m_surplus.push_back(std::move(*it));
        }
        helpers.resize(kept);
    }
    return helpers;
}

void HelperReserve::release()
{
    std::vector<std::unique_ptr<WorkerProcess>> helpers;
    {
        const std::lock_guard lock(m_lock);
        stopLaunching();
        m_open = false;
        helpers.swap(m_adopted);
        for (auto& helper : m_helpers)
            helpers.push_back(std::move(helper));
        m_helpers.clear();
        for (auto& helper : m_surplus)
            helpers.push_back(std::move(helper));
        m_surplus.clear();
    }
    // Told to end first, so that they end together.
    for (const auto& helper : helpers)
        helper->letGo();
}

}  // namespace qrvn::platform
