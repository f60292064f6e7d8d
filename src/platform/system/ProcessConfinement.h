#pragma once

#include <QtGlobal>

namespace qrvn::platform {

// What a helper process does first, before it reads anything it is given, to stay within
// what its parent allows and never outlive it.
class ProcessConfinement
{
public:
    // Closes every descriptor above `keepUpTo` (ones a parent's library opened without
    // close-on-exec), limits the address space to `memoryBytes` (RLIMIT_AS; 0 sets no limit;
    // skipped under AddressSanitizer, whose shadow memory alone is larger than any limit),
    // asks to be killed when the parent ends (Linux: PR_SET_PDEATHSIG), and ends the process
    // at once (exit code 0) when `lifeline` reports end of file: the read end of a pipe whose
    // only write end the parent holds, closed on every system when the parent exits or lets
    // the helper go, even while the helper is busy. False when the limit cannot be set.
    static bool enter(int keepUpTo, qint64 memoryBytes, int lifeline);

    // Whether enter() sets the memory limit in this build.
    static bool limitsMemory();
};

}  // namespace qrvn::platform
