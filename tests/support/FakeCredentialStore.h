#pragma once

#include "platform/system/CredentialStore.h"

#include <QHash>
#include <QStringList>

namespace qrvn::test {

// An in-memory credential store for tests (no Secret Service is reachable there), with
// switches that make its reads or writes fail as a locked or absent keyring does.
class FakeCredentialStore : public platform::CredentialStore
{
public:
    ReadResult read(const QString& key) override;
    bool write(const QString& key, const QString& text, QString& error) override;

    QHash<QString, QString> items;
    bool readsFail = false;
    bool writesFail = false;
    // Every key written, in order, successful or not.
    QStringList writes;
};

}  // namespace qrvn::test
