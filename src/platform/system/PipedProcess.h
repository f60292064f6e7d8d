#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace qrvn::platform {

// A child process that stays running while it is fed and read: its standard input and
// output are one socket, its standard error a pipe. It is started from an absolute path
// and an argument list (never a shell, never a PATH search) and gets this process's
// environment.
//
// The child cannot outlive this process: it is started from one thread that lasts as long
// as the process and is told to die with it, so a crash never leaves it behind. Writes to
// a child that has ended fail instead of raising SIGPIPE. No descriptor of it reaches
// another child.
//
// Not thread-safe: one thread at a time (any thread) uses an object. The destructor kills
// a child that is still running and reaps it.
class PipedProcess
{
public:
    PipedProcess() = default;
    ~PipedProcess();
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    // Starts `program` in `workingDirectory`. False when it could not be started (the
    // error says why); a started object cannot be started again.
    bool start(const QString& program, const QStringList& arguments,
               const QString& workingDirectory);
    // Whether the child is still running; reaps it once it has ended.
    bool isRunning();
    pid_t processId() const { return m_pid; }
    const QString& errorString() const { return m_errorString; }

    // Sends all of `bytes` to the child's input. False when the child no longer reads, or
    // has not taken them all by `deadline`.
    bool write(const QByteArray& bytes, QDeadlineTimer deadline);

    enum class Wait { Done, Ended, TimedOut };
    // Reads the child's output and error until `done(output)` holds for what has been read
    // (Done), the child closes its output (Ended) or `deadline` passes (TimedOut). Both
    // streams are read all along, so a child writing much error text never blocks.
    Wait readUntil(const std::function<bool(const QByteArray& output)>& done,
                   QDeadlineTimer deadline);
    // Reads whatever error text is waiting, without blocking.
    void readAvailableError();
    // What was read so far; taking it empties the buffer.
    QByteArray takeOutput();
    QByteArray takeError();

    // Closes the child's input, so it reads end of file.
    void closeInput();
    // Waits until the child has ended or `deadline` passes; true when it ended.
    bool waitForEnd(QDeadlineTimer deadline);
    // Ends the child at once (SIGKILL) and reaps it.
    void kill();
    // The child's exit code once it has ended normally; -1 while it runs or after a signal.
    int exitCode() const { return m_exitCode; }

private:
    void reap(int status);
    void closeDescriptors();

    pid_t m_pid = -1;
    bool m_running = false;
    int m_exitCode = -1;
    int m_ioFd = -1;     // the child's standard input and output
    int m_errorFd = -1;  // the child's standard error
    QByteArray m_output;
    QByteArray m_errorText;
    QString m_errorString;
};

}  // namespace qrvn::platform
