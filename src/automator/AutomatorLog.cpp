#include "automator/AutomatorLog.h"

#include "platform/system/LocaleDateTime.h"

#include <QMutexLocker>

namespace qrvn {

void AutomatorLog::statusupdate(const QString& message)
{
    QString oneLine = message;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    QMutexLocker locker(&m_lock);
    if (m_lines.size() >= kMaxLines)
        m_lines.removeLast();
    m_lines.prepend(platform::localeDateTimeText(m_clock(), m_locale) + u' ' + oneLine);
    ++m_generation;
}

void AutomatorLog::clear()
{
    QMutexLocker locker(&m_lock);
    m_lines.clear();
    ++m_generation;
}

QString AutomatorLog::text() const
{
    QMutexLocker locker(&m_lock);
    return m_lines.join(u'\n');
}

QStringList AutomatorLog::lines() const
{
    QMutexLocker locker(&m_lock);
    return m_lines;
}

quint64 AutomatorLog::generation() const
{
    QMutexLocker locker(&m_lock);
    return m_generation;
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
