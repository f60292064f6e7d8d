/*
 * Lowers the process's file size limit for a scope, ignoring the signal before the limit applies
 * and restoring both in reverse order.
 */
#include "support/FileSizeLimit.h"

#include <cerrno>
#include <csignal>
#include <system_error>

namespace qrvn::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limit = m_old;
    // The hard limit stays, so the destructor may raise the soft one again.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

QString FileSizeLimit::reason()
{
    return QString::fromStdString(std::generic_category().message(EFBIG));
}

}  // namespace qrvn::test
