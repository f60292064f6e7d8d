#pragma once

#include <memory>

namespace qrvn::platform {

class WorkerProcess;

// Helpers lent to short jobs outside a run (the list's page counts, the window's previews),
// one job at a time each: a job takes one, uses it on its thread and gives it back, so the
// next job finds it started and its libraries warm. Process-wide and never destroyed: the
// helpers it keeps end with the process (their lifeline), so nothing waits for them at its
// exit. Any thread.
class LentHelpers
{
public:
    static LentHelpers& instance();

    // A kept helper, or a new one; null without the helper program (workerProgram()).
    std::unique_ptr<WorkerProcess> take();
    // Keeps `helper` for the next job, unless one a core is kept already. Give back only
    // what nothing uses any more (a PdfDocument opened in it is destroyed first).
    void give(std::unique_ptr<WorkerProcess> helper);
    // Hands the kept helpers to a run that is about to start (HelperReserve), or ends
    // them, each reaped before this returns.
    void end();

private:
    LentHelpers();
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace qrvn::platform
