/*
 * Reads contents, names and permissions directly from disk, reporting failure through the return
 * value.
 */
#include "support/FileChecks.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace qrvn::test {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList folderEntries(const QString& folder)
{
    // System also brings in sockets, FIFOs and broken links.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

int fileMode(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type: 0100644 becomes 0644.
    return static_cast<int>(info.st_mode & 07777);
}

}  // namespace qrvn::test
