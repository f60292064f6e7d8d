/*
 * Sessions move between the idle list and the thread running a command; the lock guards just the
 * list and the count, so commands run side by side.
 */
#include "platform/metadata/ExiftoolPool.h"

namespace qrvn::platform {

ExiftoolPool::ExiftoolPool(QString program, int timeoutMs)
    : m_program(std::move(program)), m_timeoutMs(timeoutMs)
{
}

ExiftoolPool::~ExiftoolPool()
{
    // Every exiftool is asked first, so they finish side by side.
    for (const auto& session : m_idle)
        session->requestEnd();
    for (const auto& session : m_idle)
        session->end();
}

int ExiftoolPool::sessionCount() const
{
    const std::lock_guard lock(m_lock);
    return m_sessions;
}

ExiftoolSession::Reply ExiftoolPool::execute(const QString& folder, const QStringList& arguments)
{
    std::unique_ptr<ExiftoolSession> session;
    {
        const std::lock_guard lock(m_lock);
        if (!m_idle.empty()) {
            session = std::move(m_idle.back());
            m_idle.pop_back();
        } else {
            // Only the count is taken under the lock; the session is made after its release.
            ++m_sessions;
        }
    }
    if (!session)
        session = std::make_unique<ExiftoolSession>(m_program, m_timeoutMs);
    ExiftoolSession::Reply reply = session->execute(folder, arguments);
    const std::lock_guard lock(m_lock);
    // A session goes back even after a failed command, since it replaces a dead process itself.
    m_idle.push_back(std::move(session));
    return reply;
}

}  // namespace qrvn::platform
