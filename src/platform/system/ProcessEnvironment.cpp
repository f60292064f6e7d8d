#include "platform/system/ProcessEnvironment.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qrvn::platform {

void setLibraryThreadLimit()
{
    setenv("OMP_THREAD_LIMIT", "1", 0);
}

void keepPageBuffers()
{
#if defined(__GLIBC__) && defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD) &&                \
    !defined(__SANITIZE_ADDRESS__)
    // The C library refuses a mapping threshold above 32 MiB on 64-bit systems.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace qrvn::platform
