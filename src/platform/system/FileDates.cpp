/*
 * Reads a file's dates through QFileInfo and sets its modification or access time through
 * utimensat(). Both setters go through setTime(), which changes one time and leaves the other.
 * Nothing is kept between calls.
 */
#include "platform/system/FileDates.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace qrvn::platform {

namespace {

enum class Which { Modified, Accessed };

bool setTime(const QString& path, const QDateTime& when, Which which)
{
    if (!when.isValid() || path.isEmpty())
        return false;
    const qint64 ms = when.toMSecsSinceEpoch();
    timespec stamp{};
    stamp.tv_sec = static_cast<time_t>(ms / 1000);
    stamp.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // Division truncates toward zero, so a time before 1970 can leave negative nanoseconds, which
    // utimensat() refuses. For -1 ms, 0 s and -1000000 ns become -1 s and 999000000 ns.
    if (stamp.tv_nsec < 0) {
        stamp.tv_sec -= 1;
        stamp.tv_nsec += 1000000000L;
    }
    timespec omit{};
    omit.tv_nsec = UTIME_OMIT;
    // times[0] is the access time, times[1] the modification time.
    const timespec times[2] = {which == Which::Accessed ? stamp : omit,
                               which == Which::Modified ? stamp : omit};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

}  // namespace

FileDates FileDates::read(const QString& path)
{
    const QFileInfo info(path);
    FileDates dates;
    // A missing file gives two invalid dates.
    if (!info.exists())
        return dates;
    dates.created = info.birthTime().toLocalTime();
    dates.modified = info.lastModified().toLocalTime();
    return dates;
}

bool FileDates::setModified(const QString& path, const QDateTime& modified)
{
    return setTime(path, modified, Which::Modified);
}

bool FileDates::setAccessed(const QString& path, const QDateTime& accessed)
{
    return setTime(path, accessed, Which::Accessed);
}

// A constant false tells callers that the date was not kept.
bool FileDates::setCreated(const QString& path, const QDateTime& created)
{
    return false;
}

}  // namespace qrvn::platform
