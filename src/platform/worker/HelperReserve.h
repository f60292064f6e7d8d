#pragma once

#include "platform/worker/WorkerLimits.h"

#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qrvn::platform {

class WorkerProcess;

// Helpers launched before a run knows that it needs them, so that they have started by the
// time its first pages want them: qrvn-run launches them while it counts the pages of its
// list, and the run's WorkerResources takes them instead of launching its own. Each is only
// launched here; its greeting is read by the thread that uses it.
//
// Process-wide and never destroyed; any thread. A program that launches helpers calls
// release() before it exits.
class HelperReserve
{
public:
    static HelperReserve& instance();

    // Launches `count` helpers with `limits` on a thread of its own, one after another
    // (a launch takes a few milliseconds: the helpers start in parallel), unless release()
    // stops it. Nothing without the helper program (workerProgram()) or while helpers are
    // reserved already; a helper that cannot be launched ends the launching.
    void launch(int count, const WorkerLimits& limits);
    // Keeps a helper that has served already (the list's page count lends its helpers),
    // to be handed over before the launched ones: it has started and its libraries are
    // warm. Only between launch() and take() and with the launched helpers' limits;
    // otherwise `helper` is let go and reaped.
    void adopt(std::unique_ptr<WorkerProcess> helper);
    // The adopted helpers, then the launched ones once every launch is done, when they have
    // `limits`, at most `most` of them; helpers with other limits are let go and reaped.
    // Those beyond `most` are let go at once, so that they do not idle through the run, and
    // reaped by release(). Empty when none were launched.
    std::vector<std::unique_ptr<WorkerProcess>> take(const WorkerLimits& limits,
                                                     int most = INT_MAX);
    // Stops launching, lets every reserved helper go and reaps them.
    void release();

private:
    HelperReserve() = default;
    // Stops the launching thread and waits for it; the helpers are then in m_helpers.
    void stopLaunching();

    std::mutex m_lock;  // guards the calls and all below but m_helpers
    std::atomic<bool> m_stop{false};
    bool m_open = false;  // launch() was called, take() or release() not yet
    std::thread m_launcher;
    WorkerLimits m_limits;
    std::vector<std::unique_ptr<WorkerProcess>> m_adopted;
    std::vector<std::unique_ptr<WorkerProcess>> m_helpers;  // the launcher's until it stops
    std::vector<std::unique_ptr<WorkerProcess>> m_surplus;  // let go by take(), to be reaped
};

}  // namespace qrvn::platform
