/*
 * Saves and sets in one call: umask() returns the mask it replaces.
 */
#include "support/ScopedUmask.h"

#include <sys/stat.h>

namespace qrvn::test {

ScopedUmask::ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}

ScopedUmask::~ScopedUmask()
{
    ::umask(m_old);
}

}  // namespace qrvn::test
