/*
 * Holds a job's log text and error list behind one mutex, so threads can write and read them
 * concurrently; readers get copies.
 */
#include "engine/JobStatus.h"

#include <QMutexLocker>

namespace qrvn {

void JobStatus::addLine(const QString& line)
{
    QMutexLocker lock(&m_lock);
    // The newest line goes first: adding A, then B, gives B above A.
    m_texttoadd.prepend(line + QLatin1Char('\n'));
    ++m_textRevision;
}

QString JobStatus::texttoadd() const
{
    QMutexLocker lock(&m_lock);
    return m_texttoadd;
}

void JobStatus::setTexttoadd(const QString& text)
{
    QMutexLocker lock(&m_lock);
    m_texttoadd = text;
    ++m_textRevision;
}

void JobStatus::appendError(const QString& entry)
{
    QMutexLocker lock(&m_lock);
    m_errorlist += entry;
}

QString JobStatus::errorlist() const
{
    QMutexLocker lock(&m_lock);
    return m_errorlist;
}

void JobStatus::setErrorlist(const QString& text)
{
    QMutexLocker lock(&m_lock);
    m_errorlist = text;
}

}  // namespace qrvn
