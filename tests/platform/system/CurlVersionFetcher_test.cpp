// The version fetcher refuses what is not HTTPS and gives up on a server that never
// answers; neither needs a network (the silent server listens on the loopback address and
// never says a word).
#include "platform/system/CurlVersionFetcher.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qrvn::platform {
namespace {

TEST(CurlVersionFetcher, RefusesPlainHttp)
{
    const FetchReply reply =
        CurlVersionFetcher().fetch(QUrl(QStringLiteral("http://127.0.0.1:9/v")));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, QStringLiteral("only https addresses are fetched"));
}

TEST(CurlVersionFetcher, AServerThatNeverAnswersTimesOut)
{
    // The kernel completes the connection from the listen queue; nobody ever reads it.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    const FetchReply reply = CurlVersionFetcher(300).fetch(
        QUrl(QStringLiteral("https://127.0.0.1:%1/ver/quorvane.txt").arg(port)));
    ::close(listener);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.body.isEmpty());
    EXPECT_FALSE(reply.error.isEmpty());
}

}  // namespace
}  // namespace qrvn::platform
