/*
 * Turns a dropped or chosen folder into the text a folder field holds, and keeps a chosen folder's
 * path in a small file in the working folder. Drop and button both go through withSlash, so a
 * field's text has one form whichever way it was filled.
 */
#include "inputlist/FolderField.h"

#include "mainwindow/ControlModel.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/WorkingFolder.h"

#include <QDir>
#include <QFileInfo>

namespace qrvn::folderfield {

namespace {

QString withSlash(const QString& folder)
{
    // cleanPath takes a trailing slash off everything but the root, so "/a/b/" and "/a/b" both end
    // as "/a/b/" and "/" stays "/".
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

}  // namespace

QString droppedText(const QString& path)
{
    const QFileInfo info(path);
    const bool bundle =
        info.isDir() && (info.suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0 ||
                         info.suffix().compare(QLatin1String("bundle"), Qt::CaseInsensitive) == 0);
    if (info.isDir() && !bundle)
        return withSlash(info.absoluteFilePath());
    // For a bundle this is the folder around it: "/Apps/X.app" gives "/Apps/".
    return withSlash(info.absolutePath());
}

void choose(ControlModel& controls, const QString& field, const QString& folder, bool bookmark)
{
    controls.text(field).setText(withSlash(folder));
    if (bookmark)
        keepBookmark(QStringLiteral("scopedbatesfolder.sf"), folder);
}

void keepBookmark(const QString& fileName, const QString& folder)
{
    const QString working = platform::WorkingFolder::path();
    if (working.isEmpty() || !QDir().mkpath(working))
        return;
    // No security-scoped bookmarks here: the folder's path is its persistent reference.
    platform::AtomicReplace file(QDir(working).filePath(fileName));
    const QByteArray path = QFile::encodeName(QFileInfo(folder).absoluteFilePath());
    // A short write skips the commit, so a truncated path never replaces the kept one.
    if (file.open() && file.file().write(path) == path.size())
        file.commit();
}

}  // namespace qrvn::folderfield
