// The update check's reading of a reply: only a version number sent with status 200 is
// ever offered, and versions compare as numbers.
#include "app/UpdateCheck.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;
using Outcome = UpdateCheck::Outcome;

// A failed fetch gets no body whatever was passed, so those cases rest on `ok` and the status
// alone.
platform::FetchReply reply(const QByteArray& body, int status = 200, bool ok = true)
{
    platform::FetchReply r;
    r.ok = ok;
    r.status = status;
    r.body = ok ? body : QByteArray();
    return r;
}

TEST(UpdateCheck, RepliesAgainstTheLocalVersion)
{
    const struct
    {
        const char* name;
        platform::FetchReply reply;
        Outcome outcome;
        const char* offered;
    } cases[] = {
        {"newer", reply("5.2.0"), Outcome::Newer, "5.2.0"},
        {"newer by a two-digit part", reply("5.1.10"), Outcome::Newer, "5.1.10"},
        {"newer major alone", reply("6"), Outcome::Newer, "6"},
        {"same, with a line break", reply("5.1.9\n"), Outcome::UpToDate, ""},
        {"same with a zero part", reply("5.1.9.0"), Outcome::UpToDate, ""},
        {"older", reply("5.1.8"), Outcome::UpToDate, ""},
        {"older though longer as text", reply("5.0.99"), Outcome::UpToDate, ""},
        {"error page", reply("9.9.9", 404), Outcome::Unreachable, ""},
        {"error page body", reply("<html>Not Found</html>"), Outcome::Unreachable, ""},
        {"timeout", reply("", 0, false), Outcome::Unreachable, ""},
        {"oversize", reply("", 200, false), Outcome::Unreachable, ""},
        {"empty", reply(""), Outcome::Unreachable, ""},
        {"text after the number", reply("6.0 beta"), Outcome::Unreachable, ""},
        {"five parts", reply("6.0.0.0.1"), Outcome::Unreachable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateCheck::Result r = UpdateCheck::evaluate(u"5.1.9"_s, c.reply);
        EXPECT_EQ(r.outcome, c.outcome);
        // The version is filled for a newer one only; the other outcomes leave it empty.
        EXPECT_EQ(r.version, QString::fromLatin1(c.offered));
    }
}

TEST(UpdateCheck, TheLocalVersionIsCutBeforeItsThirdDot)
{
    EXPECT_EQ(UpdateCheck::cutVersion(u"5.1.9.789"_s), u"5.1.9"_s);
    EXPECT_EQ(UpdateCheck::cutVersion(u"5.1.9"_s), u"5.1.9"_s);
    EXPECT_EQ(UpdateCheck::evaluate(u"5.1.9.789"_s, reply("5.1.9")).outcome, Outcome::UpToDate);
}

TEST(UpdateCheck, AddressesAreHttps)
{
    // Only the addresses are built here, nothing is fetched. The flag chooses between the arm64
    // image and the other one.
    for (const QUrl& url : {UpdateCheck::versionFileUrl(), UpdateCheck::downloadUrl(true),
                            UpdateCheck::downloadUrl(false)})
        EXPECT_EQ(url.scheme(), u"https"_s) << url.toString().toStdString();
    EXPECT_TRUE(UpdateCheck::versionFileUrl().path().endsWith(u"/ver/quorvane.txt"_s));
    EXPECT_TRUE(UpdateCheck::downloadUrl(true).path().endsWith(u"/download/quorvane-arm64.dmg"_s));
    EXPECT_TRUE(UpdateCheck::downloadUrl(false).path().endsWith(u"/download/quorvane.dmg"_s));
}

}  // namespace
}  // namespace qrvn
