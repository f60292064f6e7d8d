#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <sys/types.h>

class QTemporaryDir;

namespace qrvn::platform {

class PipedProcess;

// One exiftool kept running ("exiftool -stay_open True -@ -") and given one command at a
// time as argument lines on its standard input, so that its start (a quarter of a second)
// is paid once for many commands. Arguments never pass through a shell or a command line.
//
// Each argument reaches exiftool exactly as given, as one line: one whose text exiftool's
// argument reading would change (leading blanks it strips, the blank after "=" it drops,
// a "#" it takes for a comment) is written so that it comes out unchanged, and an
// assignment "-TAG=value" whose value holds a line break takes its value from a file of
// the session ("-TAG<=FILE"), so that no value can split a line or add an argument. An
// argument that cannot be passed so (any other one holding a line break) fails the
// command before it is sent.
//
// File names in a command are names in the folder given with it, written as
// inFolder(name): exiftool reads and writes them through a link of the session's own
// working folder, so no part of the folder's path is read as a name pattern ("%d", "%f").
//
// A command that has not ended after the session's timeout kills the process; a process
// that has died, or was killed, is replaced by a new one at the next command (which goes
// to the new one when the old ended without taking it). end() (and
// the destructor) asks exiftool to finish and waits for it; one that does not is killed.
// The process never outlives this one (see PipedProcess).
//
// Thread-safe: a command runs under the session's lock, so one thread at a time uses it.
class ExiftoolSession
{
public:
    static constexpr int DefaultTimeoutMs = 120000;

    struct Reply
    {
        bool started = false;   // the command reached a running exiftool
        bool timedOut = false;  // it had not ended after the timeout: the process was killed
        int status = -1;        // exiftool's status for the command: 0 success, 1 error
        QByteArray output;      // what it printed, without the session's own markers
        QByteArray errorOutput;
        QString failure;  // why the command did not run through, when it did not
        bool ok() const { return started && !timedOut && status == 0; }
    };

    // `program` is exiftool's path; nothing starts before the first command.
    explicit ExiftoolSession(QString program, int timeoutMs = DefaultTimeoutMs);
    ~ExiftoolSession();
    ExiftoolSession(const ExiftoolSession&) = delete;
    ExiftoolSession& operator=(const ExiftoolSession&) = delete;

    // `name` in the folder of a command, as its arguments name it.
    static QString inFolder(const QString& name);

    // Runs one command whose file names refer to `folder`, starting exiftool first when
    // none runs. Blocks until exiftool has answered, the timeout or its end.
    Reply execute(const QString& folder, const QStringList& arguments);

    // Asks exiftool to finish without waiting for it, so several sessions end together.
    void requestEnd();
    // Ends exiftool: asks it to finish and waits up to `graceMs`, then kills it. True when
    // it finished by itself with status 0 (or none was running). The session can be used
    // again; the next command starts a new exiftool.
    bool end(int graceMs = 10000);

    // The running exiftool's process id, or -1; for tests and logs.
    pid_t processId() const;

private:
    bool ensureFolder(Reply& reply);
    bool ensureRunning(Reply& reply);
    // The line that carries `argument`, or an empty array when it cannot be passed.
    QByteArray lineFor(const QString& argument, int& valueFiles);

    const QString m_program;
    const int m_timeoutMs;
    mutable std::mutex m_lock;
    std::unique_ptr<QTemporaryDir> m_folder;  // exiftool's working folder
    std::unique_ptr<PipedProcess> m_process;
    bool m_ending = false;  // "-stay_open False" has been sent
    quint64 m_sequence = 0;
};

}  // namespace qrvn::platform
