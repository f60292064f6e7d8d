#include "platform/system/ProcessEnvironment.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qrvn::platform {

namespace {

std::string executablePath()
{
#if defined(__APPLE__)
    char buffer[4096];
    uint32_t size = sizeof buffer;
    if (_NSGetExecutablePath(buffer, &size) == 0)
        return buffer;
    return {};
#else
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
#endif
}

}  // namespace

void limitLibraryThreads(int argc, char** argv)
{
    if (std::getenv("OMP_THREAD_LIMIT") || argc < 1)
        return;
    const std::string self = executablePath();
    if (self.empty() || setenv("OMP_THREAD_LIMIT", "1", 1) != 0)
        return;
    execv(self.c_str(), argv);
    // Still here: the restart failed; run on as we are.
}

void setLibraryThreadLimit()
{
    // A limit the user set is kept, as limitLibraryThreads() keeps it.
    setenv("OMP_THREAD_LIMIT", "1", 0);
}

std::string siblingProgram(const char* name)
{
    const std::string self = executablePath();
    const std::string::size_type slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash + 1) + name;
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
