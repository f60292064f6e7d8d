#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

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

    // For the allocator, read inline on every call before the others: whether anything is
    // armed (claim() can give memory), and whether `pointer` lies where claimed memory may
    // (release() and sizeOf() can find it). Both are false for nearly every allocation.
    static bool anyArmed() { return s_armed.load(std::memory_order_relaxed) != nullptr; }
    static bool mayHold(const void* pointer)
    {
        const auto at = reinterpret_cast<std::uintptr_t>(pointer);
        return at >= s_lowest.load(std::memory_order_relaxed) &&
               at < s_highest.load(std::memory_order_relaxed);
    }

    // For the allocator: the armed memory when armed for `size` on this thread, else null.
    static void* claim(std::size_t size);
    // For the allocator: true when `pointer` is claimed memory, which is then not freed.
    static bool release(void* pointer);
    // For the allocator: the size of the claimed memory at `pointer`; 0 when not claimed.
    static std::size_t sizeOf(void* pointer);

private:
    // Plain globals: the allocator asks before anything is set up, and must never allocate.
    static inline std::atomic<void*> s_armed{nullptr};
    // Bounds around every held claim: most frees are of other memory and stop at them.
    static inline std::atomic<std::uintptr_t> s_lowest{UINTPTR_MAX};
    static inline std::atomic<std::uintptr_t> s_highest{0};
};

}  // namespace qrvn::platform
