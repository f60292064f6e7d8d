#include "platform/pdf/QpdfReadAhead.h"

#include <QThreadPool>

#include <atomic>

namespace qrvn::platform {

namespace {

QpdfReadAhead::Opened opened(const QString& path, const QString& password)
{
    QpdfReadAhead::Opened file;
    file.document = QpdfDocument::open(path, password, nullptr, &file.message);
    return file;
}

}  // namespace

// One opening: whichever of the pool's task and take() claims it first opens the file, so
// take() never waits for a task still queued behind others (or behind its own caller).
struct QpdfReadAhead::Opening
{
    std::atomic<bool> claimed{false};
    std::promise<Opened> result;
    std::future<Opened> future = result.get_future();
};

QpdfReadAhead::~QpdfReadAhead()
{
    for (auto& [key, opening] : m_opening) {
        if (opening->claimed.exchange(true))
            opening->future.wait();
    }
}

void QpdfReadAhead::start(qint64 key, const QString& path, const QString& password)
{
    if (m_opening.count(key) != 0)
        return;
    auto opening = std::make_shared<Opening>();
    m_opening.emplace(key, opening);
    QThreadPool::globalInstance()->start([opening, path, password] {
        if (!opening->claimed.exchange(true))
            opening->result.set_value(opened(path, password));
    });
}

QpdfReadAhead::Opened QpdfReadAhead::take(qint64 key, const QString& path, const QString& password)
{
    const auto found = m_opening.find(key);
    if (found == m_opening.end())
        return opened(path, password);
    const std::shared_ptr<Opening> opening = found->second;
    m_opening.erase(found);
    if (!opening->claimed.exchange(true))
        return opened(path, password);
    return opening->future.get();
}

}  // namespace qrvn::platform
