#pragma once

#include <QtGlobal>

namespace qrvn::platform {

// The machine's main memory in bytes, as the system reports it; 0 when it cannot tell.
// Any thread.
qint64 physicalMemoryBytes();

}  // namespace qrvn::platform
