/*
 * Supplies the application's identity strings, the longer ones built from the shorter, and finds
 * the resources folder from an environment override or from the executable's place.
 */
#include "platform/system/AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qrvn::platform {

QString AppInfo::name()
{
    return QStringLiteral("Quorvane");
}

QString AppInfo::version()
{
    return QStringLiteral(QRVN_VERSION);
}

QString AppInfo::bundleIdentifier()
{
    return QStringLiteral("com.quorvane.app");
}

QString AppInfo::softwareText()
{
    return QStringLiteral("Quorvane v") + version();
}

QString AppInfo::copyrightNotice()
{
    return softwareText() + QStringLiteral(", copyright the Quorvane developers");
}

QString AppInfo::resourcesFolder()
{
    const QByteArray overridden = qgetenv("QRVN_RESOURCES_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(overridden));
    const QString appDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    // Without a QCoreApplication there is no executable path to search from, and the result is
    // empty.
    if (!appDir.isEmpty()) {
        const QString beside = appDir + QStringLiteral("/resources");
        if (QFileInfo(beside).isDir())
            return beside;
        // An executable in /opt/q/bin gives /opt/q/share/quorvane.
        const QString installed = QDir::cleanPath(appDir + QStringLiteral("/../share/quorvane"));
        if (QFileInfo(installed).isDir())
            return installed;
        // Neither folder exists: this path is returned unchecked, so a non-empty result does not
        // prove a folder.
        return beside;
    }
    return QString();
}

}  // namespace qrvn::platform
