// The desktop's credential store where there is none, as on a build machine: every call
// fails, and a failed read is never taken for "no such item".
#include "platform/system/KeychainCredentialStore.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

TEST(KeychainCredentialStore, WithoutASecretServiceEveryCallFails)
{
    const test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS",
                                      "unix:path=/nonexistent/qrvn-test-bus");
    KeychainCredentialStore store;
    const CredentialStore::ReadResult read = store.read(QStringLiteral("pdfuserpassword"));
    EXPECT_EQ(read.status, CredentialStore::ReadStatus::Failed);
    EXPECT_FALSE(read.error.isEmpty());
    EXPECT_TRUE(read.text.isEmpty());
    QString error;
    EXPECT_FALSE(store.write(QStringLiteral("pdfuserpassword"), QStringLiteral("secret"), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(QStringLiteral("secret")));
}

}  // namespace
}  // namespace qrvn::platform
