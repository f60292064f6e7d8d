/*
 * Derives the machine's memory from sysconf's page count and page size, and the default working
 * budget from that.
 */
#include "platform/system/PhysicalMemory.h"

#include <unistd.h>

#include <algorithm>

namespace qrvn::platform {

qint64 physicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return qint64(pages) * qint64(pageSize);
}

qint64 defaultWorkingMemory()
{
    constexpr qint64 oneGiB = qint64(1) << 30;
    const qint64 machine = physicalMemoryBytes();
    // 2 GiB of memory gives 512 MiB; 4 GiB or more, or an unknown size, gives 1 GiB.
    return machine > 0 ? std::min(oneGiB, machine / 4) : oneGiB;
}

}  // namespace qrvn::platform
