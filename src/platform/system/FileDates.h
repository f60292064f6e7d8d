#pragma once

#include <QDateTime>
#include <QString>

namespace qrvn::platform {

// A file's creation and modification dates, in local time. The creation date is the
// file system's birth time where it records one (statx on Linux, st_birthtime on macOS);
// elsewhere it is invalid.
struct FileDates
{
    QDateTime created;
    QDateTime modified;

    static FileDates read(const QString& path);

    // Set the file's modification or access time (to the millisecond; the other time is
    // left alone). False when the file is missing, the date is invalid or the system
    // refuses. Safe from any thread.
    static bool setModified(const QString& path, const QDateTime& modified);
    static bool setAccessed(const QString& path, const QDateTime& accessed);

    // Linux offers no call that sets a file's birth time: this always returns false and
    // changes nothing. Callers that keep a source's dates keep only its modification date.
    static bool setCreated(const QString& path, const QDateTime& created);
};

}  // namespace qrvn::platform
