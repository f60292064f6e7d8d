#pragma once

#include <QtGlobal>

namespace qrvn::platform {

// The machine's main memory in bytes, as the system reports it; 0 when it cannot tell.
// Any thread.
qint64 physicalMemoryBytes();

// What a job's pictures in memory may take at once by default: 1 GiB, or a quarter of the
// machine's memory where that is less. Any thread.
qint64 defaultWorkingMemory();

}  // namespace qrvn::platform
