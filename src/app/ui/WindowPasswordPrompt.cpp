/*
 * Carries a password question from a worker to this object's thread and the answer back. The
 * worker queues the dialog call, then sleeps until its Pending is filled or shutdown() sets
 * m_ending. One mutex guards the flags and the answer.
 */
#include "app/ui/WindowPasswordPrompt.h"

#include "mainwindow/ui/DialogService.h"

#include <QThread>
#include <QWidget>

#include <memory>

namespace qrvn {

// Owned jointly by the waiting worker and the queued call: after a shutdown the worker may leave
// first, and a late answer still needs a place to go.
struct WindowPasswordPrompt::Pending
{
    bool done = false;
    PasswordAnswer answer;
};

WindowPasswordPrompt::WindowPasswordPrompt(DialogService& dialogs, QWidget* parent)
    : m_dialogs(dialogs), m_parent(parent)
{
}

WindowPasswordPrompt::~WindowPasswordPrompt()
{
    shutdown();
}

void WindowPasswordPrompt::shutdown()
{
    const QMutexLocker lock(&m_lock);
    m_ending = true;
    m_answered.wakeAll();
}

PasswordAnswer WindowPasswordPrompt::askpassword(const PasswordRequest& request)
{
    if (QThread::currentThread() == thread()) {
        {
            const QMutexLocker lock(&m_lock);
            if (m_ending)
                return {};
        }
        return m_dialogs.unlockPassword(m_parent, request);
    }
    auto pending = std::make_shared<Pending>();
    QMetaObject::invokeMethod(
        this,
        [this, pending, request] {
            {
                const QMutexLocker lock(&m_lock);
                if (m_ending)
                    return;
            }
            // The lock is not held while the dialog is open, so shutdown() can still take it and
            // release the workers.
            PasswordAnswer answer = m_dialogs.unlockPassword(m_parent, request);
            const QMutexLocker lock(&m_lock);
            pending->answer = std::move(answer);
            pending->done = true;
            m_answered.wakeAll();
        },
        Qt::QueuedConnection);
    QMutexLocker lock(&m_lock);
    // Workers share one condition, so a wake-up may be meant for another request; each checks its
    // own flag again.
    while (!pending->done && !m_ending)
        m_answered.wait(&m_lock);
    if (!pending->done)
        return {};
    // Handed over: this side keeps no copy.
    PasswordAnswer answer = std::move(pending->answer);
    pending->answer = {};
    return answer;
}

}  // namespace qrvn
