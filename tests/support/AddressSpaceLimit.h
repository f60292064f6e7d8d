#pragma once

#include <sys/resource.h>

#include <cstddef>

namespace qrvn::test {

// While it lives, this process's address space may grow by at most `headroom` bytes beyond
// what it holds when the limit is set: a larger allocation fails (malloc returns null, new
// throws std::bad_alloc) instead of growing until the system runs out. The limit covers
// every thread of the process, so set it only in a process of its own, such as a death
// test's child ("threadsafe" style). The old limit is restored when it is destroyed.
class AddressSpaceLimit
{
public:
    // False where such a limit means nothing: under AddressSanitizer, which reserves its
    // memory up front and ends the program when an allocation fails.
    static constexpr bool available()
    {
#ifdef __SANITIZE_ADDRESS__
        return false;
#else
        return true;
#endif
    }

    explicit AddressSpaceLimit(std::size_t headroom);
    ~AddressSpaceLimit();
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit m_old{};
};

}  // namespace qrvn::test
