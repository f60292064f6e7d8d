/*
 * Hands out prepared passwords per file path and logs each request, with one mutex guarding both.
 */
#include "inputlist/ScriptedPasswordPrompt.h"

#include <QMutexLocker>

namespace qrvn {

void ScriptedPasswordPrompt::setAnswers(const QString& path, const QStringList& passwords)
{
    const QMutexLocker lock(&m_lock);
    m_answers.insert(path, passwords);
}

PasswordAnswer ScriptedPasswordPrompt::askpassword(const PasswordRequest& request)
{
    const QMutexLocker lock(&m_lock);
    m_requests.append(request);
    // A reference into the hash, so takeFirst() uses the password up; an unknown path gets an
    // empty list and cancels.
    QStringList& left = m_answers[request.filePath];
    if (left.isEmpty())
        return {};
    return {false, left.takeFirst()};
}

QVector<PasswordRequest> ScriptedPasswordPrompt::requests() const
{
    const QMutexLocker lock(&m_lock);
    return m_requests;
}

}  // namespace qrvn
