#include "platform/worker/ClaimedAllocation.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include <pthread.h>

namespace qrvn::platform {

namespace {

// Plain globals: the allocator asks before anything is set up, and must never allocate.
struct Claim
{
    std::atomic<void*> address{nullptr};
    std::atomic<std::size_t> size{0};
};
constexpr int kClaims = 8;
Claim claims[kClaims];  // memory that allocations hold

// Bounds around every held claim: most frees are of other memory and stop at them.
std::atomic<std::uintptr_t> lowest{UINTPTR_MAX};
std::atomic<std::uintptr_t> highest{0};

std::atomic<void*> armed{nullptr};
std::atomic<std::size_t> armedSize{0};
std::atomic<int> armedSlot{-1};
std::atomic<bool> claimedNow{false};
pthread_t armingThread;

Claim* holding(void* pointer)
{
    const auto at = reinterpret_cast<std::uintptr_t>(pointer);
    if (at < lowest.load(std::memory_order_relaxed) ||
        at >= highest.load(std::memory_order_relaxed))
        return nullptr;
    for (Claim& claim : claims) {
        if (pointer && claim.address.load(std::memory_order_relaxed) == pointer)
            return &claim;
    }
    return nullptr;
}

}  // namespace

bool ClaimedAllocation::arm(void* address, std::size_t size)
{
    if (holding(address))
        return false;
    int slot = -1;
    for (int i = 0; i < kClaims && slot < 0; ++i) {
        if (!claims[i].address.load())
            slot = i;
    }
    if (slot < 0)
        return false;
    armingThread = pthread_self();
    armedSize = size;
    armedSlot = slot;
    claimedNow = false;
    armed = address;
    return true;
}

ClaimedAllocation::Outcome ClaimedAllocation::disarm()
{
    armed = nullptr;
    if (!claimedNow.load())
        return Outcome::Unused;
    return claims[armedSlot.load()].address.load() ? Outcome::Held : Outcome::Released;
}

void* ClaimedAllocation::claim(std::size_t size)
{
    void* address = armed.load(std::memory_order_relaxed);
    if (!address || size != armedSize.load() || !pthread_equal(armingThread, pthread_self()))
        return nullptr;
    armed = nullptr;
    Claim& claim = claims[armedSlot.load()];
    claim.size = size;
    claim.address = address;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    lowest = std::min(lowest.load(), at);
    highest = std::max(highest.load(), at + size);
    claimedNow = true;
    return address;
}

bool ClaimedAllocation::release(void* pointer)
{
    Claim* claim = holding(pointer);
    if (!claim)
        return false;
    claim->address = nullptr;
    // With no claim held, no free needs to look further.
    bool any = false;
    for (const Claim& other : claims)
        any = any || other.address.load() != nullptr;
    if (!any) {
        lowest = UINTPTR_MAX;
        highest = 0;
    }
    return true;
}

std::size_t ClaimedAllocation::sizeOf(void* pointer)
{
    const Claim* claim = holding(pointer);
    return claim ? claim->size.load() : 0;
}

}  // namespace qrvn::platform
