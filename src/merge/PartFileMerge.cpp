/*
 * Grows one PDF by running an external program once per input file, each run joining the part so
 * far and the new file into a second file that then takes the part's place. isReady has to pass
 * before append is called, since append does not check the folder or the program itself. saveTo
 * ends the output, and the next append starts another. The two fixed paths are shared by these
 * calls, so calls on one object cannot overlap.
 */
#include "merge/PartFileMerge.h"

#include "platform/system/AtomicReplace.h"
#include "platform/system/PipedProcess.h"
#include "platform/system/ToolLocator.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

namespace qrvn {

namespace {

// The tool's last line of error text, for a log line.
QString lastErrorLine(const QByteArray& errorText)
{
    const QList<QByteArray> lines = errorText.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.last().trimmed());
}

}  // namespace

PartFileMerge::PartFileMerge(MergeTool tool, QString program, int timeoutMs)
    : m_tool(tool), m_program(platform::ToolLocator::firstExecutable({program})),
      m_timeoutMs(timeoutMs)
{
    // Without a folder both paths stay empty, which hasPart reads as no part.
    if (m_folder.isValid()) {
        m_partPath = m_folder.filePath(QStringLiteral("qvrpartfile.pdf"));
        m_mergedPath = m_folder.filePath(QStringLiteral("qvrtempmerge.pdf"));
    }
}

bool PartFileMerge::isReady(QString* reason) const
{
    if (!m_folder.isValid()) {
        *reason = QStringLiteral("no private temporary folder: ") + m_folder.errorString();
        return false;
    }
    if (m_program.isEmpty()) {
        *reason = m_tool == MergeTool::Qpdf
                      ? QStringLiteral("qpdf is missing")
                      : QStringLiteral("the system's PDF join tool is missing");
        return false;
    }
    return true;
}

bool PartFileMerge::hasPart() const
{
    return !m_partPath.isEmpty() && QFileInfo(m_partPath).isFile();
}

QStringList PartFileMerge::arguments(const QString& input, const QString& passwordArgument) const
{
    // The part comes first, so the pages merged so far precede the new file's.
    QStringList sources;
    if (hasPart())
        sources << m_partPath;
    sources << input;
    if (m_tool == MergeTool::JoinTool)
        return QStringList{QStringLiteral("-o"), m_mergedPath} + sources;
    // In a qpdf page list a password applies to the file named just before it, so the argument
    // file has to follow `input`. A second run reads: --empty --pages part input @file -- merged.
    QStringList args{QStringLiteral("--empty"), QStringLiteral("--pages")};
    args << sources;
    if (!passwordArgument.isEmpty())
        args << passwordArgument;
    args << QStringLiteral("--") << m_mergedPath;
    return args;
}

bool PartFileMerge::append(const QString& input, const QString& password, QString* error)
{
    // A result left by an earlier run would pass the isFile check below as this run's own.
    QFile::remove(m_mergedPath);
    // An absolute path names the same file whatever directory the tool runs in.
    const QString absolute = QFileInfo(input).absoluteFilePath();
    // qpdf reads "@FILE" as arguments, one a line: the password reaches it only that way.
    QString passwordArgument;
    QFile argumentFile(m_folder.filePath(QStringLiteral("password-arguments")));
    if (!password.isEmpty()) {
        if (m_tool != MergeTool::Qpdf) {
            *error = QStringLiteral("the system's PDF join tool cannot open locked files");
            return false;
        }
        // Each line of the argument file is one argument, so a line break would cut the password
        // short and pass its rest as another argument.
        if (password.contains(u'\n') || password.contains(u'\r')) {
            *error = QStringLiteral("a password with a line break cannot be handed to qpdf");
            return false;
        }
        // The owner-only permissions are set before the password is written, and the flush makes a
        // failed write show up here instead of in the tool.
        if (!argumentFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            !argumentFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            argumentFile.write(QByteArrayLiteral("--password=") + password.toUtf8() + '\n') < 0 ||
            !argumentFile.flush()) {
            *error = argumentFile.errorString();
            return false;
        }
        argumentFile.close();
        passwordArgument = u'@' + argumentFile.fileName();
    }

    platform::PipedProcess process;
    const bool started =
        process.start(m_program, arguments(absolute, passwordArgument), m_folder.path());
    bool ended = false;
    if (started) {
        process.closeInput();
        // One deadline covers both the reading and the wait for the exit, so together they cannot
        // take longer than m_timeoutMs.
        const QDeadlineTimer deadline(m_timeoutMs);
        // The tool's output is not needed; reading it keeps a talkative tool from blocking.
        if (process.readUntil([](const QByteArray&) { return false; }, deadline) ==
            platform::PipedProcess::Wait::Ended)
            ended = process.waitForEnd(deadline);
        if (!ended)
            process.kill();
    }
    // The tool has ended, been killed or never started by now, so the password file goes before
    // any of the returns below.
    if (!passwordArgument.isEmpty())
        argumentFile.remove();
    if (!started) {
        *error = process.errorString();
        return false;
    }
    if (!ended) {
        QFile::remove(m_mergedPath);
        *error = QStringLiteral("the merge did not end within %1 s").arg(m_timeoutMs / 1000);
        return false;
    }
    // qpdf ends with 3 when it wrote the file with warnings.
    const int code = process.exitCode();
    // The exit code alone is not enough: the result file must exist too. Code 3 counts as success
    // for qpdf only; from the join tool it is a failure.
    const bool written =
        (code == 0 || (m_tool == MergeTool::Qpdf && code == 3)) && QFileInfo(m_mergedPath).isFile();
    if (!written) {
        QFile::remove(m_mergedPath);
        const QString line = lastErrorLine(process.takeError());
        *error = line.isEmpty()
                     ? QStringLiteral("the merge gave no result (exit code %1)").arg(code)
                     : line;
        return false;
    }
    // QFile::rename does not overwrite an existing file, so the old part has to go first. Its
    // pages are already in the merged file.
    QFile::remove(m_partPath);
    if (!QFile::rename(m_mergedPath, m_partPath)) {
        *error = QStringLiteral("the merged pages cannot be kept");
        return false;
    }
    return true;
}

bool PartFileMerge::saveTo(const QString& target, QString* error)
{
    const bool saved = platform::replaceWithCopy(m_partPath, target, error);
    // With the part gone hasPart is false, so the next append passes its input alone and begins a
    // new output.
    QFile::remove(m_partPath);
    return saved;
}

}  // namespace qrvn
