/*
 * Takes both dates from one QFileInfo and converts them to local time; a missing file gives two
 * invalid dates.
 */
#include "platform/FileDates.h"

#include <QFileInfo>

namespace qrvn::platform {

FileDates FileDates::read(const QString& path)
{
    const QFileInfo info(path);
    FileDates dates;
    if (!info.exists())
        return dates;
    dates.created = info.birthTime().toLocalTime();
    dates.modified = info.lastModified().toLocalTime();
    return dates;
}

}  // namespace qrvn::platform
