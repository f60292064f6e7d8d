#pragma once

#include <cstddef>

namespace qrvn::platform {

// Places one large allocation of the helper in memory of our choosing: a rendering's bits
// straight in the engine's shared block, so the picture is never copied. The helper
// program's allocator (qrvn-worker) asks claim() first and release() before freeing;
// nothing else uses them, so in any other program arming changes nothing.
//
// Memory given to an allocation stays claimed until that allocation is freed: it is never
// armed again before, and its free never reaches the C library.
//
// Threads: arm() and disarm() on one thread; claims on any other thread are refused.
class ClaimedAllocation
{
public:
    enum class Outcome {
        Unused,    // no allocation of the size came: the memory is as it was
        Held,      // an allocation got the memory and is still alive
        Released,  // an allocation got the memory and has been freed
    };

    // The next allocation of exactly `size` bytes on this thread gets `address`. False (and
    // nothing armed) when an allocation still holds `address`, or too many do.
    static bool arm(void* address, std::size_t size);
    // Ends the arming; what came of it.
    static Outcome disarm();

    // For the allocator: the armed memory when armed for `size` on this thread, else null.
    static void* claim(std::size_t size);
    // For the allocator: true when `pointer` is claimed memory, which is then not freed.
    static bool release(void* pointer);
    // For the allocator: the size of the claimed memory at `pointer`; 0 when not claimed.
    static std::size_t sizeOf(void* pointer);
};

}  // namespace qrvn::platform
