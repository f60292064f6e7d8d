/*
 * Write, copy and delete requests all funnel into rewrite(), which differs per request only in the
 * options and the source it gets. It checks the tool, the target and the disk room, makes a
 * working folder beside the target with links to the input files, and has a session write a new
 * file there. Replacing the target is the last step, so an earlier return leaves it as it was. The
 * working folder is a local object and goes away with its contents on return.
 */
#include "platform/metadata/Exiftool.h"

#include "platform/metadata/ExiftoolPool.h"
#include "platform/metadata/ExiftoolSession.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/FreeSpace.h"
#include "platform/system/ToolLocator.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace qrvn::platform {

namespace {

Exiftool::Result failure(const QString& message)
{
    return {Exiftool::Outcome::Failed, message};
}

}  // namespace

Exiftool::Exiftool() : m_program(ToolLocator::exiftool()) {}

Exiftool::Exiftool(QString program) : m_program(std::move(program)) {}

Exiftool::Exiftool(ExiftoolPool& pool) : m_program(pool.program()), m_pool(&pool) {}

Exiftool::Result Exiftool::writeTags(const QString& target, const QStringList& assignments) const
{
    return rewrite(target, assignments, QString());
}

Exiftool::Result Exiftool::copyTags(const QString& source, const QString& target) const
{
    return rewrite(target, {}, source);
}

Exiftool::Result Exiftool::removeAllTags(const QString& target) const
{
    return rewrite(target, {QStringLiteral("-all=")}, QString());
}

Exiftool::Result Exiftool::rewrite(const QString& target, const QStringList& options,
                                   const QString& source) const
{
    if (!isAvailable())
        return {Outcome::ToolMissing, QStringLiteral("exiftool is not installed")};

    // QFile::link() stores the path it is given, and a relative one would be resolved from the
    // working folder. absoluteFilePath() does not follow links, so the link check below still sees
    // the target itself.
    const QString targetPath = QFileInfo(target).absoluteFilePath();
    const QFileInfo targetInfo(targetPath);
    // This comes before isFile(), which follows links: a link to a regular file would pass it, and
    // a dangling one would be reported as not existing.
    if (targetInfo.isSymLink())
        return {Outcome::Refused, QStringLiteral("%1 is a link: it is not rewritten").arg(target)};
    if (!targetInfo.isFile())
        return failure(QStringLiteral("%1 does not exist").arg(target));
    // exiftool writes the whole file anew beside it.
    if (const QString shortage = roomShortage(targetPath, 1); !shortage.isEmpty())
        return failure(QStringLiteral("%1: %2").arg(target, shortage));

    QTemporaryDir work(targetInfo.absolutePath() + QStringLiteral("/.qrvn-exiftool-XXXXXX"));
    if (!work.isValid())
        return failure(QStringLiteral("cannot make a working folder beside %1").arg(target));

    // exiftool picks the kind of file it reads and writes from the names' extension.
    const QString suffix = plainSuffix(targetPath);
    const QString inName = QStringLiteral("in") + suffix;
    if (!QFile::link(targetPath, work.filePath(inName)))
        return failure(QStringLiteral("cannot link %1").arg(target));
    QStringList arguments;
    if (!source.isEmpty()) {
        // The canonical path resolves links and is empty for a file that does not exist. The alias
        // thus gets its suffix from the real file, not from a link that may be named differently.
        const QString sourcePath = QFileInfo(source).canonicalFilePath();
        if (sourcePath.isEmpty() || !QFileInfo(sourcePath).isFile())
            return failure(QStringLiteral("%1 does not exist").arg(source));
        const QString alias = QStringLiteral("source") + plainSuffix(sourcePath);
        if (!QFile::link(sourcePath, work.filePath(alias)))
            return failure(QStringLiteral("cannot link %1").arg(source));
        arguments << QStringLiteral("-TagsFromFile") << ExiftoolSession::inFolder(alias);
    }
    const QString outName = QStringLiteral("out") + suffix;
    arguments << options << QStringLiteral("-o") << ExiftoolSession::inFolder(outName)
              << ExiftoolSession::inFolder(inName);

    // Without a pool the session is a temporary: its destructor ends exiftool before the reply is
    // looked at.
    const ExiftoolSession::Reply reply =
        m_pool ? m_pool->execute(work.path(), arguments)
               : ExiftoolSession(m_program).execute(work.path(), arguments);
    const QString output = work.filePath(outName);
    const QFileInfo written(output);
    // Status 0 alone is not enough: a run that left no file, or an empty one, must not replace the
    // target. The message prefers exiftool's own words, then the session's reason.
    if (!reply.ok() || !written.isFile() || written.size() == 0) {
        QString why = QString::fromUtf8(reply.errorOutput).trimmed();
        if (why.isEmpty())
            why =
                !reply.failure.isEmpty() ? reply.failure : QStringLiteral("exiftool wrote nothing");
        return failure(why);
    }

    // The output lies in the working folder, so this must happen before `work` is destroyed.
    if (!replaceFile(output, targetPath))
        return failure(QStringLiteral("cannot replace %1").arg(target));
    return {Outcome::Written, QString()};
}

}  // namespace qrvn::platform
