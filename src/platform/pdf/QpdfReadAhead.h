#pragma once

#include "platform/pdf/QpdfDocument.h"

#include <QString>

#include <future>
#include <map>
#include <memory>

namespace qrvn::platform {

// PDF files opened on Qt's global thread pool before a job takes them, one by one, so that it
// waits only for the first: opening a file reads its whole page tree. Each document is
// opened on a pool thread and then used by the thread that takes it, never by both at once.
//
// One object is used by one thread at a time.
class QpdfReadAhead
{
public:
    struct Opened
    {
        std::shared_ptr<QpdfDocument> document;  // null when the file did not open
        QString message;                         // why, as QpdfDocument::open() says it
    };

    QpdfReadAhead() = default;
    // Waits for the openings still running; their documents are dropped.
    ~QpdfReadAhead();
    QpdfReadAhead(const QpdfReadAhead&) = delete;
    QpdfReadAhead& operator=(const QpdfReadAhead&) = delete;

    // Starts opening `path` with `password` for `key`, unless an opening for `key` waits.
    void start(qint64 key, const QString& path, const QString& password);
    // The file started for `key` once it is open, else (none started, or its opening still
    // waits for a thread) `path` opened now.
    Opened take(qint64 key, const QString& path, const QString& password);

private:
    struct Opening;
    std::map<qint64, std::shared_ptr<Opening>> m_opening;
};

}  // namespace qrvn::platform
