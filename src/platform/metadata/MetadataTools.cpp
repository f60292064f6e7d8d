/*
 * Turns folder and name pairs into paths, tries the in-process tag copy before exiftool where a
 * copy is wanted, and reduces each result to one bool.
 */
#include "platform/metadata/MetadataTools.h"

#include "platform/metadata/TagBlockCopy.h"

#include <QDir>

namespace qrvn::platform {

bool copyexif(const QString& sourceName, const QString& sourceFolder, const QString& targetName,
              const QString& targetFolder, const Exiftool& exiftool)
{
    // QDir::filePath returns an absolute name unchanged, so the folder then has no effect.
    const QString source = QDir(sourceFolder).filePath(sourceName);
    const QString target = QDir(targetFolder).filePath(targetName);
    // The in-process copy stands for exiftool's: without exiftool nothing is copied.
    if (!exiftool.isAvailable())
        return false;
    switch (TagBlockCopy::copy(source, target).outcome) {
    case TagBlockCopy::Outcome::Copied:
        return true;
    // A refusal is final: falling through to exiftool here would write a target the in-process
    // copy turned down.
    case TagBlockCopy::Outcome::Refused:
        return false;
    default:
        return exiftool.copyTags(source, target).written();
    }
}

bool copyexifInto(const QString& sourceName, const QString& sourceFolder, QByteArray& jpeg,
                  const Exiftool& exiftool)
{
    // Refused and not handled in process both give false here, so callers cannot tell them apart.
    return exiftool.isAvailable() &&
           TagBlockCopy::copyInto(QDir(sourceFolder).filePath(sourceName), jpeg).outcome ==
               TagBlockCopy::Outcome::Copied;
}

bool removeexif(const QString& path, const Exiftool& exiftool)
{
    return exiftool.removeAllTags(path).written();
}

}  // namespace qrvn::platform
