/*
 * Names the application's folder under the user's data location and creates it on demand; path()
 * and file() never touch the disk.
 */
#include "platform/system/WorkingFolder.h"

#include "platform/system/AppInfo.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <mutex>

namespace qrvn::platform {

QString WorkingFolder::path()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(base + QLatin1Char('/') + AppInfo::bundleIdentifier());
}

QString WorkingFolder::ensure()
{
    // Keeps a second thread from getting the folder between its creation and the narrowing of its
    // permissions below. A folder that exists already keeps the permissions it has.
    static std::mutex creating;
    const std::lock_guard lock(creating);
    const QString folder = path();
    QDir dir(folder);
    if (dir.exists())
        return folder;
    if (!QDir().mkpath(folder))
        return QString();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

QString WorkingFolder::file(const QString& name)
{
    return path() + QLatin1Char('/') + name;
}

}  // namespace qrvn::platform
