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
};

}  // namespace qrvn::platform
