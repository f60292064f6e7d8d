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
    // `input`, never in `arguments`.
    static Result run(const QString& program, const QStringList& arguments,
                      const QByteArray& input = {}, int timeoutMs = 120000,
                      const QString& workingDirectory = {});

    // Launches `program` and returns at once; nothing waits for it or reads its output.
    // Returns false when it could not be launched (callers may ignore that).
    static bool startDetached(const QString& program, const QStringList& arguments);
};

}  // namespace qrvn::platform
