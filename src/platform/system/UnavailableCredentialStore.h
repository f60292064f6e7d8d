#pragma once

#include "platform/system/CredentialStore.h"

namespace qrvn::platform {

// A credential store that keeps nothing: every read fails and every write is refused,
// with `reason`. For programs that must not reach the user's real store (the headless
// driver), so a save there says that the passwords were not kept instead of pretending.
class UnavailableCredentialStore : public CredentialStore
{
public:
    explicit UnavailableCredentialStore(const QString& reason) : m_reason(reason) {}

    ReadResult read(const QString&) override { return {ReadStatus::Failed, {}, m_reason}; }
    bool write(const QString&, const QString&, QString& error) override
    {
        error = m_reason;
        return false;
    }

private:
    QString m_reason;
};

}  // namespace qrvn::platform
