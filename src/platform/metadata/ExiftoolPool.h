#pragma once

#include "platform/metadata/ExiftoolSession.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace qrvn::platform {

// The exiftool sessions of one run, lent out one command at a time: a thread that runs a
// command takes an idle session (a new one when none is idle) and gives it back when the
// command has ended. So no session serves two threads at once, there are never more
// sessions than threads using them at the same time, and a run whose commands come one
// after the other pays exiftool's start once, whichever worker runs them.
//
// Thread-safe. The destructor ends every session, all at once, and waits for them; it must
// run after the last command has ended.
class ExiftoolPool
{
public:
    explicit ExiftoolPool(QString program, int timeoutMs = ExiftoolSession::DefaultTimeoutMs);
    ~ExiftoolPool();
    ExiftoolPool(const ExiftoolPool&) = delete;
    ExiftoolPool& operator=(const ExiftoolPool&) = delete;

    // exiftool's path; empty when the tool is missing.
    const QString& program() const { return m_program; }

    // Runs one command (see ExiftoolSession::execute) in a session of the pool.
    ExiftoolSession::Reply execute(const QString& folder, const QStringList& arguments);

    // Sessions made so far; for tests.
    int sessionCount() const;

private:
    const QString m_program;
    const int m_timeoutMs;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<ExiftoolSession>> m_idle;
    int m_sessions = 0;
};

}  // namespace qrvn::platform
