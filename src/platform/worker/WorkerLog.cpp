/*
 * Defines the helpers' log category, silent below warnings by default.
 */
#include "platform/worker/WorkerLog.h"

namespace qrvn::platform {

Q_LOGGING_CATEGORY(workerLog, "qrvn.worker", QtWarningMsg)

}  // namespace qrvn::platform
