/*
 * Fetches one HTTPS address into memory, with a libcurl handle made for the call. fetch() turns
 * away other schemes before it touches libcurl, then blocks in curl_easy_perform() while
 * takeBytes() gathers the body in a Sink on the stack. The body reaches the reply only when the
 * transfer succeeds; otherwise the reply carries an error text.
 */
#include "platform/system/CurlVersionFetcher.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace qrvn::platform {

namespace {

struct Sink
{
    QByteArray body;
    qsizetype maxBytes = 0;
    bool overflow = false;
};

size_t takeBytes(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    // Checked before appending, so the body never passes the limit: with 1000 of 1024 bytes held,
    // a chunk of 24 fits and one of 25 ends the transfer.
    if (sink->body.size() + qsizetype(bytes) > sink->maxBytes) {
        sink->overflow = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    sink->body.append(data, qsizetype(bytes));
    return bytes;
}

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

FetchReply CurlVersionFetcher::fetch(const QUrl& url)
{
    FetchReply reply;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        reply.error = QStringLiteral("only https addresses are fetched");
        return reply;
    }
    initialiseOnce();
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   &curl_easy_cleanup);
    if (!curl) {
        reply.error = QStringLiteral("libcurl could not start a transfer");
        return reply;
    }
    Sink sink;
    sink.maxBytes = m_maxBytes;
    const QByteArray address = url.toEncoded();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, m_timeoutMs);
    // Keeps libcurl from using signals for its timeouts, which would disturb other threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Refuses early when the server announces a larger size; takeBytes() catches a body whose size
    // was not announced.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &takeBytes);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    reply.status = int(status);
    if (code != CURLE_OK) {
        reply.error = sink.overflow
                          ? QStringLiteral("the reply is larger than %1 bytes").arg(m_maxBytes)
                          : QString::fromUtf8(curl_easy_strerror(code));
        return reply;
    }
    // ok means the transfer completed: a 404 answer also gets here, with 404 in status.
    reply.ok = true;
    reply.body = sink.body;
    return reply;
}

}  // namespace qrvn::platform
