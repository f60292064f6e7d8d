/*
 * Confines the calling process in a fixed order: inherited descriptors are closed, the ties to the
 * parent's life are set up, and the address space is limited last. The lifeline watcher keeps
 * running after enter() returns, so the descriptor must stay open from then on.
 */
#include "platform/system/ProcessConfinement.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QRVN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QRVN_ADDRESS_SANITIZER 1
#endif
#endif

namespace qrvn::platform {

namespace {

void closeAbove(int keepUpTo)
{
#if defined(__linux__)
    if (close_range(unsigned(keepUpTo) + 1, ~0U, 0) == 0)
        return;
#endif
    const long open = sysconf(_SC_OPEN_MAX);
    // An unknown or huge limit is cut to 65536 to keep the loop short; a limit of 1024 with
    // keepUpTo 2 closes 3 to 1023.
    const int last = open > 0 && open < 65536 ? int(open) : 65536;
    for (int fd = keepUpTo + 1; fd < last; ++fd)
        close(fd);
}

}  // namespace

bool ProcessConfinement::limitsMemory()
{
#if defined(QRVN_ADDRESS_SANITIZER)
    return false;
#else
    return true;
#endif
}

bool ProcessConfinement::enter(int keepUpTo, qint64 memoryBytes, int lifeline)
{
    closeAbove(keepUpTo);
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    // `lifeline` must not be above keepUpTo, or closeAbove() has already closed it. Bytes that
    // arrive are ignored; only end of file or a real error ends the wait.
    std::thread([lifeline] {
        char byte;
        for (;;) {
            const ssize_t n = read(lifeline, &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
        }
        // _exit() skips exit handlers and static destructors, which could clash with threads still
        // at work.
        _exit(0);
    }).detach();
    if (memoryBytes <= 0 || !limitsMemory())
        return true;
    const struct rlimit limit
    {
        // The hard limit equals the soft one, so an unprivileged process cannot raise it again.
        rlim_t(memoryBytes), rlim_t(memoryBytes)
    };
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace qrvn::platform
