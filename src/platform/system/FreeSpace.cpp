/*
 * Tells how much room a volume has and words the shortage when copies of a file would not fit.
 * roomShortage() asks bytesAvailable(), which prefers a query set for tests to the system's
 * answer. That query is shared by the process and guarded by one mutex.
 */
#include "platform/system/FreeSpace.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <mutex>

namespace qrvn::platform {

namespace {

std::mutex& queryLock()
{
    static std::mutex lock;
    return lock;
}

std::function<qint64(const QString&)>& testQuery()
{
    static std::function<qint64(const QString&)> query;
    return query;
}

qint64 wholeMegabytesUp(qint64 bytes)
{
    constexpr qint64 megabyte = 1000 * 1000;
    return (bytes + megabyte - 1) / megabyte;
}

}  // namespace

qint64 bytesAvailable(const QString& path)
{
    {
        // Held while the test query runs, so the query must not call bytesAvailable() itself.
        const std::lock_guard lock(queryLock());
        if (testQuery())
            return testQuery()(path);
    }
    const QFileInfo info(path);
    const QStorageInfo volume(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    return volume.isValid() && volume.isReady() ? volume.bytesAvailable() : -1;
}

void setBytesAvailableForTesting(std::function<qint64(const QString&)> query)
{
    const std::lock_guard lock(queryLock());
    testQuery() = std::move(query);
}

QString roomShortage(const QString& file, int copies)
{
    constexpr qint64 spare = qint64(4) << 20;
    const qint64 bytes = copies * QFileInfo(file).size() + spare;
    const qint64 available = bytesAvailable(file);
    // With 24194304 bytes needed and 24100000 available, the text says 25 MB against 24 MB.
    if (available < 0 || available >= bytes)
        return {};
    // Megabytes rounded so that the need never reads as the room there is.
    return QStringLiteral("updating it needs %1 MB free beside it, and its disk has %2 MB free")
        .arg(wholeMegabytesUp(bytes))
        .arg(available / (1000 * 1000));
}

}  // namespace qrvn::platform
