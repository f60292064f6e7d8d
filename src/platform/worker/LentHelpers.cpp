/*
 * Keeps idle helpers in a locked stack between short jobs. take() pops one or makes a new one,
 * give() pushes it back up to a limit, and end() empties the stack into the HelperReserve. A
 * helper out on loan belongs to the job alone and is not tracked here.
 */
#include "platform/worker/LentHelpers.h"

#include "platform/worker/HelperReserve.h"
#include "platform/worker/WorkerProcess.h"
#include "platform/worker/WorkerProgram.h"

#include <QString>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

namespace qrvn::platform {

struct LentHelpers::State
{
    std::mutex lock;
    std::vector<std::unique_ptr<WorkerProcess>> idle;  // guarded by lock
};

LentHelpers::LentHelpers() : m_state(std::make_unique<State>()) {}

LentHelpers& LentHelpers::instance()
{
    static LentHelpers* const helpers = new LentHelpers;
    return *helpers;
}

std::unique_ptr<WorkerProcess> LentHelpers::take()
{
    {
        const std::lock_guard lock(m_state->lock);
        if (!m_state->idle.empty()) {
            // The helper given back last goes out first.
            std::unique_ptr<WorkerProcess> helper = std::move(m_state->idle.back());
            m_state->idle.pop_back();
            return helper;
        }
    }
    const QString program = workerProgram();
    // Made outside the lock and only constructed here: this method does not call launch() on it.
    return program.isEmpty() ? nullptr : std::make_unique<WorkerProcess>(program);
}

void LentHelpers::give(std::unique_ptr<WorkerProcess> helper)
{
    // A drop counts its files on the thread pool, so up to one a core is kept: fewer would
    // start a helper for nearly every file.
    const size_t kept = size_t(std::max(2, QThread::idealThreadCount()));
    {
        const std::lock_guard lock(m_state->lock);
        if (m_state->idle.size() < kept) {
            m_state->idle.push_back(std::move(helper));
            return;
        }
    }
    // With eight threads reported, a ninth idle helper ends here; with one thread, a third does.
    // The lock is already released, so other jobs can take and give meanwhile.
    helper.reset();
}

void LentHelpers::end()
{
    std::vector<std::unique_ptr<WorkerProcess>> idle;
    {
        const std::lock_guard lock(m_state->lock);
        idle.swap(m_state->idle);
    }
    // adopt() decides each helper's fate: kept while a reserve with the same limits is open,
    // otherwise destroyed. Later jobs can still call take(), which then starts from an empty
    // stack.
    for (auto& helper : idle)
        HelperReserve::instance().adopt(std::move(helper));
}

}  // namespace qrvn::platform
