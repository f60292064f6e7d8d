#pragma once

#include <QString>

namespace qrvn::platform {

// The qrvn-worker helper program that reads PDF files and recognises text
// (ToolLocator::worker()), or "" when it is missing. Then the callers read in this process,
// and the first call of the process warns once (debug log category qrvn.worker) that they do.
// Any thread.
QString workerProgram();

}  // namespace qrvn::platform
