#pragma once

#include <QString>

#include <functional>

namespace qrvn::platform {

// Bytes this user may still write on the volume that holds `path` (a folder, or a file
// in it), as QStorageInfo tells; -1 when the system does not say. Any thread.
qint64 bytesAvailable(const QString& path);

// For tests: bytesAvailable() answers with `query` while one is set; an empty function
// gives the system's answer back. Any thread.
void setBytesAvailableForTesting(std::function<qint64(const QString& path)> query);

// "" when `copies` full copies of `file` (with a few MiB to spare, for what an update
// adds) fit on its volume beside it; otherwise the reason, for a log line: "updating it
// needs N MB free beside it, and its disk has M MB free". A volume that does not say
// counts as having room: the write then reports its own failure.
QString roomShortage(const QString& file, int copies);

}  // namespace qrvn::platform
