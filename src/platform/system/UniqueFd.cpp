#include "platform/system/UniqueFd.h"

#include <unistd.h>

namespace qrvn::platform {

void UniqueFd::reset(int fd)
{
    // Linux and macOS release the descriptor even when close() is interrupted: never retry.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

}  // namespace qrvn::platform
