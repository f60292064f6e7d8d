#pragma once

#include <functional>

namespace qrvn {

// The seam through which a tool page's job plugs into the toolbar's Start: whether a run
// of it is under way, and its start method, called once Start's checks have passed (it
// takes its snapshot and job table and starts its worker). A job left unset refuses with
// a message that it is not built yet. Both are called on the main thread.
struct PageJob
{
    std::function<bool()> running;
    std::function<void()> start;

    bool isSet() const { return bool(start); }
    bool isRunning() const { return running && running(); }
};

}  // namespace qrvn
