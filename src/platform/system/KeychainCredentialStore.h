#pragma once

#include "platform/system/CredentialStore.h"

namespace qrvn::platform {

// The credential store of the desktop (the Secret Service, KWallet, the macOS keychain),
// through QtKeychain, under the application's bundle identifier as the service name.
// Never falls back to a plain file: where no such store exists, every call fails.
// Each call starts one QtKeychain job and runs a local event loop until it has finished,
// so it completes before the window opens or the program ends; events of the window are
// delivered meanwhile.
class KeychainCredentialStore : public CredentialStore
{
public:
    ReadResult read(const QString& key) override;
    bool write(const QString& key, const QString& text, QString& error) override;
};

}  // namespace qrvn::platform
