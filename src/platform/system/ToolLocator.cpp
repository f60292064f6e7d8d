/*
 * Looks for each tool along a short ordered list of fixed places, where the first usable file
 * wins. The public lookups only build their lists; firstExecutable() does the checking and skips
 * empty entries.
 */
#include "platform/system/ToolLocator.h"

#include "platform/system/AppInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace qrvn::platform {

QString ToolLocator::firstExecutable(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty())
            continue;
        const QFileInfo info(candidate);
        // Folders usually carry the execute bit as well, hence the test for a file.
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QString();
}

QString ToolLocator::exiftool()
{
    // Without a resources folder the entry stays empty and is skipped; appending to "" would give
    // "/exiftool/exiftool" at the root.
    const QString res = AppInfo::resourcesFolder();
    return firstExecutable({res.isEmpty() ? QString() : res + QStringLiteral("/exiftool/exiftool"),
                            QStringLiteral("/usr/bin/exiftool")});
}

QString ToolLocator::qpdf()
{
    const QString res = AppInfo::resourcesFolder();
    return firstExecutable({res.isEmpty() ? QString() : res + QStringLiteral("/qpdf"),
                            QStringLiteral("/usr/bin/qpdf")});
}

QString ToolLocator::perl()
{
    return firstExecutable({QStringLiteral("/usr/bin/perl")});
}

QString ToolLocator::worker()
{
    // applicationDirPath() needs an application object, so without one only the resources folder
    // is searched.
    const QString beside = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() +
                                                              QStringLiteral("/qrvn-worker")
                                                        : QString();
    const QString res = AppInfo::resourcesFolder();
    return firstExecutable(
        {beside, res.isEmpty() ? QString() : res + QStringLiteral("/qrvn-worker")});
}

}  // namespace qrvn::platform
