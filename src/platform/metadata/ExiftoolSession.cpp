/*
 * Keeps one exiftool process fed with commands through its standard input and matches each answer
 * to its command. execute() links the command's folder into the session's working folder, turns
 * the arguments into lines, sends them and reads until the numbered ready marker arrives, then
 * cuts the status out of the output. The process starts on demand and is started anew after it
 * died, was killed or was asked to end. The public calls on a session's state take one lock, and
 * the private helpers rely on execute() holding it.
 */
#include "platform/metadata/ExiftoolSession.h"

#include "platform/system/PipedProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace qrvn::platform {

namespace {

// The link in exiftool's working folder that stands for the folder of the command in work.
const QString FolderLink = QStringLiteral("w");
const QByteArray StatusMarker = "{qrvn-status ";

// What exiftool's argument reading takes for an assignment: "-TAG=", "-TAG+=", "-TAG<=".
// It drops one blank after the "=".
const QRegularExpression& assignment()
{
    static const QRegularExpression form(QStringLiteral("^-[-:\\w]+#?\\s*[-+<]?="));
    return form;
}

// An assignment of a value, split as "-TAG" "+" "=": the operator is kept when the value
// moves to a file.
const QRegularExpression& valueAssignment()
{
    static const QRegularExpression form(QStringLiteral("^(-[-:\\w]+?#?)([-+]?)="));
    return form;
}

}  // namespace

ExiftoolSession::ExiftoolSession(QString program, int timeoutMs)
    : m_program(std::move(program)), m_timeoutMs(timeoutMs)
{
}

ExiftoolSession::~ExiftoolSession()
{
    end();
}

QString ExiftoolSession::inFolder(const QString& name)
{
    return FolderLink + QLatin1Char('/') + name;
}

// Shares the command lock, so a call made during a command waits until that command is over.
pid_t ExiftoolSession::processId() const
{
    const std::lock_guard lock(m_lock);
    return m_process && m_process->isRunning() ? m_process->processId() : -1;
}

bool ExiftoolSession::ensureFolder(Reply& reply)
{
    if (m_folder)
        return true;
    m_folder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qrvn-exiftool-XXXXXX"));
    if (m_folder->isValid())
        return true;
    // An invalid folder is not kept, so the next command tries again.
    m_folder.reset();
    reply.failure = QStringLiteral("cannot make a working folder for exiftool");
    return false;
}

bool ExiftoolSession::ensureRunning(Reply& reply)
{
    // A process that was asked to finish may still be running, but it takes no more commands; it
    // is dropped and a new one started.
    if (m_process && m_process->isRunning() && !m_ending)
        return true;
    m_process.reset();
    m_ending = false;
    auto process = std::make_unique<PipedProcess>();
    // exiftool starts in the session's folder because the names it is sent, such as "w/in.jpg" or
    // "value1", are relative to it.
    if (!process->start(m_program,
                        {QStringLiteral("-stay_open"), QStringLiteral("True"), QStringLiteral("-@"),
                         QStringLiteral("-")},
                        m_folder->path())) {
        reply.failure = process->errorString();
        return false;
    }
    m_process = std::move(process);
    return true;
}

QByteArray ExiftoolSession::lineFor(const QString& argument, int& valueFiles)
{
    if (argument.contains(QLatin1Char('\n')) || argument.contains(QLatin1Char('\r'))) {
        // A value with a line break is read from a file, whatever it holds.
        const QRegularExpressionMatch m = valueAssignment().match(argument);
        if (!m.hasMatch())
            return {};
        // The count goes up before the file is opened, so the clean-up in execute() also removes a
        // file whose writing failed. For "-Comment+=a", a line break and "b", the value goes to
        // value1 and the line becomes "-Comment+<=value1".
        const QString name = QStringLiteral("value%1").arg(++valueFiles);
        QFile file(QDir(m_folder->path()).filePath(name));
        const QByteArray value = argument.mid(m.capturedEnd()).toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(value) != value.size())
            return {};
        return (m.captured(1) + m.captured(2) + QStringLiteral("<=") + name).toUtf8() + '\n';
    }
    // exiftool skips blank lines and "#" comments and strips leading blanks.
    if (argument.isEmpty() || argument.front().isSpace() || argument.front() == QLatin1Char('#'))
        return {};
    QString line = argument;
    const QRegularExpressionMatch m = assignment().match(line);
    // One more blank makes up for the one exiftool drops: "-Title= x" is sent with two blanks
    // after the "=", and the value arrives as " x".
    if (m.hasMatch() && line.mid(m.capturedEnd(), 1) == QLatin1String(" "))
        line.insert(m.capturedEnd(), QLatin1Char(' '));
    return line.toUtf8() + '\n';
}

ExiftoolSession::Reply ExiftoolSession::execute(const QString& folder, const QStringList& arguments)
{
    const std::lock_guard lock(m_lock);
    Reply reply;
    if (m_program.isEmpty()) {
        reply.failure = QStringLiteral("exiftool is not installed");
        return reply;
    }
    if (!ensureFolder(reply))
        return reply;

    const QString link = QDir(m_folder->path()).filePath(FolderLink);
    // QFile::link() does not overwrite, so a link left under this name would make it fail.
    QFile::remove(link);
    int valueFiles = 0;
    // Set up before the link and the value files are made, and holding valueFiles by reference, so
    // it removes what exists at whichever return is taken.
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(link);
        for (int i = 1; i <= valueFiles; ++i)
            QFile::remove(QDir(m_folder->path()).filePath(QStringLiteral("value%1").arg(i)));
    });
    if (!QFile::link(folder, link)) {
        reply.failure = QStringLiteral("cannot link %1 for exiftool").arg(folder);
        return reply;
    }
    // The lines are collected in full before anything is sent, so an argument that cannot be
    // passed leaves no half command in exiftool's input.
    QByteArray lines;
    for (const QString& argument : arguments) {
        const QByteArray line = lineFor(argument, valueFiles);
        if (line.isEmpty()) {
            reply.failure =
                QStringLiteral("the argument \"%1\" cannot be passed to exiftool").arg(argument);
            return reply;
        }
        lines += line;
    }
    // For sequence number 7, "-execute7" makes exiftool print "{ready7}" when it is done. A new
    // number per command keeps one command's end from being taken for another's.
    const QByteArray ready = "{ready" + QByteArray::number(++m_sequence) + "}\n";
    // exiftool prints -echo3 text after processing, with ${status} filled in, so a successful
    // command's output ends with "{qrvn-status 0}" and the ready line.
    lines +=
        "-echo3\n" + StatusMarker + "${status}}\n-execute" + QByteArray::number(m_sequence) + '\n';

    // One deadline covers writing and reading in both attempts, so a retry does not double the
    // timeout.
    const QDeadlineTimer deadline(m_timeoutMs);
    QByteArray output;
    PipedProcess::Wait wait = PipedProcess::Wait::Ended;
    // An exiftool that died since the last command can look alive until it is reaped: the
    // command goes once more to a new one when the old ended without a word.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ensureRunning(reply))
            return reply;
        // Reset for each attempt, so that a failed write counts as an ended process.
        wait = PipedProcess::Wait::Ended;
        if (m_process->write(lines, deadline)) {
            reply.started = true;
            wait = m_process->readUntil([&](const QByteArray& out) { return out.endsWith(ready); },
                                        deadline);
        }
        m_process->readAvailableError();
        output = m_process->takeOutput();
        reply.errorOutput = m_process->takeError();
        // Only a process that ended in complete silence gets a second attempt. Any output may mean
        // the command had begun, and sending it again could run it twice.
        if (wait != PipedProcess::Wait::Ended || !output.isEmpty() || !reply.errorOutput.isEmpty())
            break;
        m_process->kill();
    }
    if (wait == PipedProcess::Wait::TimedOut) {
        reply.timedOut = true;
        reply.failure =
            QStringLiteral("exiftool did not answer within %1 s").arg(m_timeoutMs / 1000.0);
        // The process must go: its late answer would otherwise turn up in the next command's
        // output.
        m_process->kill();
        return reply;
    }
    if (wait == PipedProcess::Wait::Ended) {
        reply.failure = reply.started ? QStringLiteral("exiftool ended unexpectedly")
                                      : QStringLiteral("exiftool could not be started");
        m_process->kill();
        return reply;
    }
    output.chop(ready.size());
    // The last marker counts, because the command's own output may hold the same text earlier.
    const qsizetype marker = output.lastIndexOf(StatusMarker);
    if (marker >= 0) {
        const qsizetype close = output.indexOf('}', marker);
        bool ok = false;
        const int status =
            output.mid(marker + StatusMarker.size(), close - marker - StatusMarker.size())
                .toInt(&ok);
        // Text that is not a number counts as an error, so an unreadable status cannot pass for
        // success.
        reply.status = ok ? status : 1;
        output.truncate(marker);
    } else {
        // exiftool gives no status for a command it refused to run.
        reply.status = 1;
    }
    reply.output = output;
    return reply;
}

void ExiftoolSession::requestEnd()
{
    const std::lock_guard lock(m_lock);
    if (!m_process || !m_process->isRunning() || m_ending)
        return;
    m_ending = true;
    // The second limits the writing of the request, not exiftool's finishing; end() does that
    // waiting.
    m_process->write("-stay_open\nFalse\n", QDeadlineTimer(1000));
}

bool ExiftoolSession::end(int graceMs)
{
    const std::lock_guard lock(m_lock);
    if (!m_process || !m_process->isRunning()) {
        m_process.reset();
        m_ending = false;
        return true;
    }
    // A request already sent by requestEnd() is not repeated; only the wait remains.
    if (!m_ending)
        m_process->write("-stay_open\nFalse\n", QDeadlineTimer(graceMs));
    bool finished = m_process->waitForEnd(QDeadlineTimer(graceMs));
    if (!finished)
        m_process->kill();
    // The exit code is asked only of a process that finished by itself; a killed one gives false.
    finished = finished && m_process->exitCode() == 0;
    m_process.reset();
    m_ending = false;
    return finished;
}

}  // namespace qrvn::platform
