#include "automator/AutomatorLog.h"

#include "jobs/JobStatus.h"
#include "platform/system/LocaleDateTime.h"

#include <QMutexLocker>

namespace qrvn {

AutomatorLog::AutomatorLog() : m_own(std::make_unique<JobStatus>()), m_status(*m_own)
{
    m_status.setMaxLines(kMaxLines);
}

AutomatorLog::AutomatorLog(JobStatus& status) : m_status(status)
{
    m_status.setMaxLines(kMaxLines);
}

AutomatorLog::~AutomatorLog() = default;

QString AutomatorLog::lineOf(const QString& message) const
{
    QString oneLine = message;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    QMutexLocker locker(&m_lock);
    return platform::localeDateTimeText(m_clock(), m_locale) + u' ' + oneLine;
}

void AutomatorLog::statusupdate(const QString& message)
{
    m_status.addLine(lineOf(message));
}

void AutomatorLog::restart(const QString& message)
{
    // The line as the log's replaced text: the lines after it join it with no line end
    // below the oldest.
    m_status.setTexttoadd(lineOf(message));
}

QStringList AutomatorLog::lines() const
{
    QStringList lines = m_status.texttoadd().split(u'\n');
    // The status's text ends in its replaced text, empty until restart(): no line.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString AutomatorLog::text() const
{
    return lines().join(u'\n');
}

void AutomatorLog::setClock(std::function<QDateTime()> clock)
{
    QMutexLocker locker(&m_lock);
    m_clock = std::move(clock);
}

void AutomatorLog::setLocale(const QLocale& locale)
{
    QMutexLocker locker(&m_lock);
    m_locale = locale;
}

}  // namespace qrvn
