/*
 * Answers reads and writes from a hash, with the failure switches checked before the hash is
 * touched, so a failing write leaves earlier items intact.
 */
#include "support/FakeCredentialStore.h"

namespace qrvn::test {

platform::CredentialStore::ReadResult FakeCredentialStore::read(const QString& key)
{
    if (readsFail)
        return {ReadStatus::Failed, {}, QStringLiteral("the keyring is locked")};
    const auto item = items.constFind(key);
    if (item == items.cend())
        return {ReadStatus::NotFound, {}, {}};
    return {ReadStatus::Found, *item, {}};
}

bool FakeCredentialStore::write(const QString& key, const QString& text, QString& error)
{
    // Recorded before the failure check, so refused attempts are listed too.
    writes << key;
    if (writesFail) {
        error = QStringLiteral("the keyring is locked");
        return false;
    }
    items.insert(key, text);
    return true;
}

}  // namespace qrvn::test
