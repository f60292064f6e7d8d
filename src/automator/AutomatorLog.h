#pragma once

#include <QDateTime>
#include <QLocale>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

namespace qrvn {

// The automator's log: at most kMaxLines lines, newest first, each the date-time text, a
// blank and the message. Any thread may add lines; every member is guarded by one lock.
// The page shows text(), which the controller hands to "autostatus" on the main thread
// whenever generation() has moved.
class AutomatorLog
{
public:
    static constexpr qsizetype kMaxLines = 2000;

    // `statusupdate`: drops the oldest line when the log is full, then puts the new one
    // on top. A line break in the message shows as a blank, so a line stays one line.
    void statusupdate(const QString& message);
    void clear();
    // The lines joined by "\n", newest first.
    QString text() const;
    QStringList lines() const;
    // Counts the changes; a reader that saw generation g has seen everything up to g.
    quint64 generation() const;

    // For tests: the clock and the locale of the date-time text (now, the system's).
    void setClock(std::function<QDateTime()> clock);
    void setLocale(const QLocale& locale);

private:
    mutable QMutex m_lock;
    QStringList m_lines;  // newest first
    quint64 m_generation = 0;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    QLocale m_locale;
};

}  // namespace qrvn
