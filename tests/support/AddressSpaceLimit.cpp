#include "support/AddressSpaceLimit.h"

#include <unistd.h>

#include <fstream>

namespace qrvn::test {

namespace {

// The process's address space now, in bytes (the first field of /proc/self/statm).
std::size_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * std::size_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

AddressSpaceLimit::AddressSpaceLimit(std::size_t headroom)
{
    getrlimit(RLIMIT_AS, &m_old);
    rlimit limit = m_old;
    limit.rlim_cur = rlim_t(addressSpaceInUse() + headroom);
    setrlimit(RLIMIT_AS, &limit);
}

AddressSpaceLimit::~AddressSpaceLimit()
{
    setrlimit(RLIMIT_AS, &m_old);
}

}  // namespace qrvn::test
