/*
 * Copies or strips a file's metadata tags through the given Exiftool, reporting only whether the
 * file was written.
 */
#include "pdf/finishing/MetadataTools.h"

#include <QDir>

namespace qrvn {

bool copyexif(const QString& sourceName, const QString& sourceFolder, const QString& targetName,
              const QString& targetFolder, const platform::Exiftool& exiftool)
{
    // QDir::filePath() returns an absolute name unchanged, ignoring the folder.
    return exiftool
        .copyTags(QDir(sourceFolder).filePath(sourceName), QDir(targetFolder).filePath(targetName))
        .written();
}

bool removeexif(const QString& path, const platform::Exiftool& exiftool)
{
    return exiftool.removeAllTags(path).written();
}

}  // namespace qrvn
