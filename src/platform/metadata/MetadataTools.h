#pragma once

#include "platform/metadata/Exiftool.h"

#include <QByteArray>
#include <QString>

namespace qrvn::platform {

// Metadata copy and strip through exiftool. Both run on the calling worker thread and
// block until exiftool ends; neither touches shared state or reports to the user. The
// file changed is replaced only by exiftool's complete new version (see
// Exiftool): a failed run leaves it as it was, and no "_original" backup is
// made or removed. Without exiftool both do nothing. The result says whether the file
// was rewritten, for logs and tests.

// `copyexif`: copies every tag exiftool can write from the source (`sourceName` in the
// folder `sourceFolder`) into the target (`targetName` in `targetFolder`). Names and
// folders may hold blanks, quotes or "%": each reaches exiftool as one argument and a
// source name is never read as a name pattern. A missing source leaves the target as it
// was; a target that is a link is refused (false), and the file it points to is not
// touched. The conversion writers call it just before `updatenotesnew`, which then writes its
// own values over the copied ones. The common copies between JPEG files are made in this
// process with exiftool's result (TagBlockCopy); the rest goes to exiftool.
bool copyexif(const QString& sourceName, const QString& sourceFolder, const QString& targetName,
              const QString& targetFolder, const Exiftool& exiftool = Exiftool());

// The in-process part of `copyexif`, for a JPEG output still in memory (`jpeg`, the bytes
// about to be written): true when the source's tags are now in `jpeg`, so that the file
// needs no `copyexif` after it is written; false (with `jpeg` unchanged) when the copy is
// left to `copyexif`, or exiftool is missing.
bool copyexifInto(const QString& sourceName, const QString& sourceFolder, QByteArray& jpeg,
                  const Exiftool& exiftool = Exiftool());

// `removeexif`: deletes every tag of the file at `path` that exiftool can delete.
bool removeexif(const QString& path, const Exiftool& exiftool = Exiftool());

}  // namespace qrvn::platform
