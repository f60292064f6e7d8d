#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qrvn::platform {

// Runs an external program from an absolute path and an argument list: never a shell,
// never a PATH search. Usable from any thread (it blocks the calling thread only).
class ProcessRunner
{
public:
    struct Result
    {
        bool started = false;   // false: the program could not be launched
        bool timedOut = false;  // killed after the timeout
        int exitCode = -1;      // valid when started && !timedOut and it exited normally
        bool crashed = false;
        QByteArray standardOutput;
        QByteArray standardError;

        bool ok() const { return started && !timedOut && !crashed && exitCode == 0; }
    };

    // Runs `program` with `arguments`, feeds `input` to its standard input (then closes
    // it), and waits until it ends or `timeoutMs` passes (then kills it). Secrets go in
    // `input`, never in `arguments`. The input is written before the output is read, so it
    // is meant to be short (a child that writes more than a socket buffer before it has
    // read all of it times out). The child is started by ProcessLauncher and dies with
    // this process.
    static Result run(const QString& program, const QStringList& arguments,
                      const QByteArray& input = {}, int timeoutMs = 120000,
                      const QString& workingDirectory = {});

    // Starts `program` and returns at once; nothing reads its output or looks at how it
    // ends (it is reaped in the background), and it dies with this process. Returns false
    // when it could not be started (callers may ignore that).
    static bool startUnwaited(const QString& program, const QStringList& arguments);
};

}  // namespace qrvn::platform
