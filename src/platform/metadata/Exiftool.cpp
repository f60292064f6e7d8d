#include "platform/metadata/Exiftool.h"

#include "platform/system/AtomicReplace.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/ToolLocator.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace qrvn::platform {

namespace {

constexpr int ExiftoolTimeoutMs = 120000;

Exiftool::Result failure(const QString& message)
{
    return {Exiftool::Outcome::Failed, message};
}

}  // namespace

Exiftool::Exiftool() : m_program(ToolLocator::exiftool()) {}

Exiftool::Exiftool(QString program) : m_program(std::move(program)) {}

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

    const QString targetPath = QFileInfo(target).absoluteFilePath();
    const QFileInfo targetInfo(targetPath);
    if (targetInfo.isSymLink())
        return {Outcome::Refused, QStringLiteral("%1 is a link: it is not rewritten").arg(target)};
    if (!targetInfo.isFile())
        return failure(QStringLiteral("%1 does not exist").arg(target));

    QTemporaryDir work(QFileInfo(targetPath).absolutePath() +
                       QStringLiteral("/.qrvn-exiftool-XXXXXX"));
    if (!work.isValid())
        return failure(QStringLiteral("cannot make a working folder beside %1").arg(target));

    QStringList arguments;
    if (!source.isEmpty()) {
        const QString sourcePath = QFileInfo(source).canonicalFilePath();
        if (sourcePath.isEmpty() || !QFileInfo(sourcePath).isFile())
            return failure(QStringLiteral("%1 does not exist").arg(source));
        const QString alias = QStringLiteral("source") + plainSuffix(sourcePath);
        if (!QFile::link(sourcePath, work.filePath(alias)))
            return failure(QStringLiteral("cannot link %1").arg(source));
        arguments << QStringLiteral("-TagsFromFile") << alias;
    }
    // exiftool picks the kind of file it writes from the output name's extension.
    const QString outName = QStringLiteral("out") + plainSuffix(targetPath);
    arguments << options << QStringLiteral("-o") << outName << QStringLiteral("--") << targetPath;

    const ProcessRunner::Result run =
        ProcessRunner::run(m_program, arguments, {}, ExiftoolTimeoutMs, work.path());
    const QString output = work.filePath(outName);
    const QFileInfo written(output);
    if (!run.ok() || !written.isFile() || written.size() == 0) {
        QString why = QString::fromLocal8Bit(run.standardError).trimmed();
        if (why.isEmpty())
            why = run.started ? QStringLiteral("exiftool wrote nothing")
                              : QStringLiteral("exiftool could not be started");
        return failure(why);
    }

    if (!replaceFile(output, targetPath))
        return failure(QStringLiteral("cannot replace %1").arg(target));
    return {Outcome::Written, QString()};
}

}  // namespace qrvn::platform
