#include "platform/pdf/QpdfReadAhead.h"

#include <QThreadPool>

namespace qrvn::platform {

namespace {

QpdfReadAhead::Opened opened(const QString& path, const QString& password)
{
    QpdfReadAhead::Opened file;
    file.document = QpdfDocument::open(path, password, nullptr, &file.message);
    return file;
}

}  // namespace

QpdfReadAhead::~QpdfReadAhead()
{
    for (auto& [key, opening] : m_opening)
        opening.wait();
}

void QpdfReadAhead::start(qint64 key, const QString& path, const QString& password)
{
    if (m_opening.count(key) != 0)
        return;
    auto task = std::make_shared<std::packaged_task<Opened()>>(
        [path, password] { return opened(path, password); });
    m_opening.emplace(key, task->get_future());
    QThreadPool::globalInstance()->start([task] { (*task)(); });
}

QpdfReadAhead::Opened QpdfReadAhead::take(qint64 key, const QString& path, const QString& password)
{
    const auto found = m_opening.find(key);
    if (found == m_opening.end())
        return opened(path, password);
    Opened file = found->second.get();
    m_opening.erase(found);
    return file;
}

}  // namespace qrvn::platform
