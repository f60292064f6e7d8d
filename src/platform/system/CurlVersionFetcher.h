#pragma once

#include "platform/system/VersionFetcher.h"

namespace qrvn::platform {

// The version file over libcurl: HTTPS only, redirects followed only to HTTPS addresses (at
// most five), the peer's certificate and host name checked, the whole transfer bounded by
// `timeoutMs` and the body by `maxBytes` (a longer body fails the transfer). Proxies come
// from the environment as libcurl reads them. Any thread; each call has its own transfer.
class CurlVersionFetcher : public VersionFetcher
{
public:
    static constexpr long DefaultTimeoutMs = 10000;
    static constexpr qsizetype DefaultMaxBytes = 1024;

    explicit CurlVersionFetcher(long timeoutMs = DefaultTimeoutMs,
                                qsizetype maxBytes = DefaultMaxBytes)
        : m_timeoutMs(timeoutMs), m_maxBytes(maxBytes)
    {
    }
    FetchReply fetch(const QUrl& url) override;

private:
    long m_timeoutMs;
    qsizetype m_maxBytes;
};

}  // namespace qrvn::platform
