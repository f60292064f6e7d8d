#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace qrvn::platform {

// What a fetch of the published version file gave.
struct FetchReply
{
    bool ok = false;  // the transfer completed within its limits
    int status = 0;   // the HTTP status of the final response (0 when none came)
    QByteArray body;  // at most the fetcher's cap; empty unless ok
    QString error;    // why the transfer failed, for the debug log
};

// Fetches one small text file over HTTPS. Implementations block the calling thread until
// the reply is in or the transfer failed; they are called off the main thread and must be
// safe to call from any thread. Tests answer through their own implementation, without a
// network.
class VersionFetcher
{
public:
    virtual ~VersionFetcher() = default;
    virtual FetchReply fetch(const QUrl& url) = 0;
};

}  // namespace qrvn::platform
