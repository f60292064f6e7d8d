#pragma once

#include "inputlist/PasswordPrompt.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QVector>

namespace qrvn {

// A prompt that answers from passwords given beforehand, for the headless driver and the
// tests: each request for a file takes that file's next password (OK), and Cancel once its
// passwords are used up or it has none. Keeps every request it was asked, in order. Safe
// from any thread.
class ScriptedPasswordPrompt : public PasswordPrompt
{
public:
    // The passwords to give for the file at `path`, in turn.
    void setAnswers(const QString& path, const QStringList& passwords);
    PasswordAnswer askpassword(const PasswordRequest& request) override;
    QVector<PasswordRequest> requests() const;

private:
    mutable QMutex m_lock;
    QHash<QString, QStringList> m_answers;
    QVector<PasswordRequest> m_requests;
};

}  // namespace qrvn
