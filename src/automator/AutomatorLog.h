#pragma once

#include <QDateTime>
#include <QLocale>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qrvn {

class JobStatus;

// The automator's log: at most kMaxLines lines, newest first, each the date-time text, a
// blank and the message, kept in a JobStatus capped at kMaxLines (the page's job status,
// which its JobHost shows in "autostatus", or a status of the log's own). Any thread may
// add lines.
class AutomatorLog
{
public:
    static constexpr qsizetype kMaxLines = 2000;

    // A log in a status of its own.
    AutomatorLog();
    // A log in `status`, which it caps; the status outlives the log.
    explicit AutomatorLog(JobStatus& status);
    ~AutomatorLog();
    AutomatorLog(const AutomatorLog&) = delete;
    AutomatorLog& operator=(const AutomatorLog&) = delete;

    // `statusupdate`: puts the line of `message` on top, the oldest line going when the log
    // is full. A line break in the message shows as a blank, so a line stays one line; other
    // control characters show escaped as in every job's log.
    void statusupdate(const QString& message);
    // Empties the log and makes the line of `message` its only line.
    void restart(const QString& message);
    // The lines joined by "\n", newest first.
    QString text() const;
    QStringList lines() const;

    // For tests: the clock and the locale of the date-time text (now, the system's).
    void setClock(std::function<QDateTime()> clock);
    void setLocale(const QLocale& locale);

private:
    // The date-time text, a blank and `message` on one line.
    QString lineOf(const QString& message) const;

    std::unique_ptr<JobStatus> m_own;
    JobStatus& m_status;
    mutable QMutex m_lock;  // guards the clock and the locale
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    QLocale m_locale;
};

}  // namespace qrvn
