/*
 * Renames files row by row inside their folders and puts each failure into words. The new name is
 * checked first, then the rename is tried through an open folder, and an outcome other than
 * success fills a reason string. That string alone decides at the end of the row whether it is
 * counted and logged, so a refused row does not stop the ones after it.
 */
#include "rename/RenameJob.h"

#include "jobs/JobStatus.h"
#include "platform/system/RenameFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>

namespace qrvn {

QString RenameJob::invalidNameReason(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("the new name is empty");
    if (name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return QStringLiteral("the new name \"%1\" is not a single file name").arg(name);
    // Measured in encoded bytes, not characters: 128 times "é" is 256 bytes in UTF-8 and is
    // refused.
    if (QFile::encodeName(name).size() > 255)
        return QStringLiteral("the new name is longer than 255 bytes");
    return QString();
}

QString RenameJob::closingLine(qint64 notRenamed)
{
    if (notRenamed == 0)
        return QStringLiteral("All Files have been renamed");
    if (notRenamed == 1)
        return QStringLiteral("1 File has not been renamed");
    return QStringLiteral("%1 Files have not been renamed").arg(notRenamed);
}

qint64 RenameJob::DoNameChange()
{
    qint64 notRenamed = 0;
    qint64 done = 0;
    QString openFolder;
    std::unique_ptr<platform::RenameFolder> folder;
    // Row order matters: with a to b listed before b to c in one folder, the first row is refused
    // because b still exists, while the other way round b is already free.
    for (const RenameJobRow& row : m_thelist) {
        const QFileInfo info(row.path);
        const QString oldName = info.fileName();
        QString reason = invalidNameReason(row.newName);
        if (reason.isEmpty() && row.newName != oldName) {
            // Consecutive rows of one folder share its descriptor.
            if (!folder || openFolder != info.path()) {
                openFolder = info.path();
                folder = std::make_unique<platform::RenameFolder>(QFile::encodeName(openFolder));
            }
            const QByteArray from = QFile::encodeName(oldName);
            const QByteArray to = QFile::encodeName(row.newName);
            qint64 before = 0;
            // Read before the rename, while the old name still exists. If the read fails, no date
            // is set back later.
            const bool dated = folder->modifiedTime(from, before);
            const platform::RenameOutcome outcome =
                folder->isOpen() ? folder->rename(from, to) : platform::RenameOutcome::Failed;
            // Copied at once, because later calls may overwrite errno before the Failed case reads
            // it.
            const int error = errno;
            qint64 after = 0;
            switch (outcome) {
            case platform::RenameOutcome::Renamed:
                // A true rename keeps the inode and its dates; a file system that does not
                // gets the modification date back.
                if (dated && folder->modifiedTime(to, after) && after != before)
                    folder->setModifiedTime(to, before);
                break;
            case platform::RenameOutcome::TargetExists:
                reason =
                    QStringLiteral("a file named %1 is already in its folder").arg(row.newName);
                break;
            case platform::RenameOutcome::Missing:
                reason = QStringLiteral("it is no longer in its folder");
                break;
            case platform::RenameOutcome::Failed:
                reason = folder->isOpen() ? QString::fromLocal8Bit(std::strerror(error))
                                          : QStringLiteral("its folder cannot be opened: ") +
                                                QString::fromLocal8Bit(std::strerror(error));
                break;
            }
        } else if (reason.isEmpty() && !QFileInfo::exists(row.path) && !info.isSymLink()) {
            // Reached only when the name stays the same. exists() follows links, so isSymLink
            // keeps a link whose target is gone from being reported as missing.
            reason = QStringLiteral("it is no longer in its folder");
        }
        if (!reason.isEmpty()) {
            ++notRenamed;
            m_status.addLine(row.path + QStringLiteral(" was not renamed: ") + reason);
        }
        // Rows that were not renamed advance it too, so the count ends at the number of rows.
        m_status.setNowvalue(++done);
    }
    return notRenamed;
}

}  // namespace qrvn
