#pragma once

#include <sys/types.h>

namespace qrvn::test {

// While it lives, the process's umask is `mask`; the previous one is restored when it is
// destroyed. The umask belongs to the whole process: use it only where no other thread
// creates files meanwhile.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

}  // namespace qrvn::test
