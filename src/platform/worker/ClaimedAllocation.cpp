/*
 * Lets one chosen allocation land at an address picked beforehand. arm() offers the address, the
 * next claim() of exactly that size on the same thread takes it, and disarm() tells what became of
 * it. Claims stay in a fixed table until release(), while s_lowest and s_highest bound the
 * addresses held.
 */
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
// Once eight claims are held, arm() returns false until one is released.
constexpr int kClaims = 8;
Claim claims[kClaims];  // memory that allocations hold

std::atomic<std::size_t> armedSize{0};
std::atomic<int> armedSlot{-1};
std::atomic<bool> claimedNow{false};
pthread_t armingThread;

// The claim holding `pointer`, or null.
Claim* holding(void* pointer)
{
    if (!ClaimedAllocation::mayHold(pointer))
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
    // Offering memory that is still held would give two allocations the same bytes.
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
    // Set last, because claim() looks at it first and then relies on the size, slot and thread
    // stored above.
    s_armed = address;
    return true;
}

ClaimedAllocation::Outcome ClaimedAllocation::disarm()
{
    s_armed = nullptr;
    if (!claimedNow.load())
        return Outcome::Unused;
    // The slot was filled by the claim, so an empty one means that the allocation has been freed
    // since.
    return claims[armedSlot.load()].address.load() ? Outcome::Held : Outcome::Released;
}

void* ClaimedAllocation::claim(std::size_t size)
{
    void* address = s_armed.load(std::memory_order_relaxed);
    if (!address || size != armedSize.load() || !pthread_equal(armingThread, pthread_self()))
        return nullptr;
    // One arm() serves one allocation; a second of the same size gets null.
    s_armed = nullptr;
    Claim& claim = claims[armedSlot.load()];
    claim.size = size;
    claim.address = address;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    // The bounds only widen here: 0x200 bytes at 0x1000 stretch them to include 0x1000 and 0x1200.
    s_lowest = std::min(s_lowest.load(), at);
    s_highest = std::max(s_highest.load(), at + size);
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
    // The bounds are reset only when the table is empty, since they must still cover the other
    // claims.
    if (!any) {
        s_lowest = UINTPTR_MAX;
        s_highest = 0;
    }
    return true;
}

std::size_t ClaimedAllocation::sizeOf(void* pointer)
{
    const Claim* claim = holding(pointer);
    // 0 means that no claim holds this pointer.
    return claim ? claim->size.load() : 0;
}

}  // namespace qrvn::platform
