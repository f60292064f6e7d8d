/*
 * Asks ToolLocator on each call and passes the path through unchanged; an empty one also logs a
 * warning.
 */
#include "platform/worker/WorkerProgram.h"

#include "platform/system/ToolLocator.h"
#include "platform/worker/WorkerLog.h"

#include <mutex>

namespace qrvn::platform {

QString workerProgram()
{
    const QString program = ToolLocator::worker();
    // An empty lookup spends the flag, so a successful call leaves the warning still available.
    static std::once_flag warned;
    if (program.isEmpty()) {
        std::call_once(
            warned, [] {
                qCWarning(workerLog)
                    << "qrvn-worker not found beside the program: PDF files and text recognition"
                       " are read inside it";
            });
    }
    return program;
}

}  // namespace qrvn::platform
