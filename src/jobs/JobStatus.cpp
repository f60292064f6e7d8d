#include "jobs/JobStatus.h"

#include <QMutexLocker>

namespace qrvn {

void JobStatus::replayInto(JobStatus& target)
{
    std::vector<Entry> entries;
    {
        QMutexLocker lock(&m_lock);
        entries.swap(m_journal);
    }
    for (const Entry& entry : entries) {
        switch (entry.kind) {
        case Entry::Kind::Line:
            target.addLine(entry.text);
            break;
        case Entry::Kind::Replace:
            target.setTexttoadd(entry.text);
            break;
        case Entry::Kind::Error:
            target.appendError(entry.text);
            break;
        case Entry::Kind::SetErrors:
            target.setErrorlist(entry.text);
            break;
        }
    }
}

void JobStatus::addLine(const QString& line)
{
    QMutexLocker lock(&m_lock);
    if (m_journaling) {
        // A journal is only replayed; building its text as well would copy it per line.
        m_journal.push_back({Entry::Kind::Line, line});
        return;
    }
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
    if (m_journaling)
        m_journal.push_back({Entry::Kind::Replace, text});
    m_texttoadd = text;
    ++m_textRevision;
}

void JobStatus::appendError(const QString& entry)
{
    QMutexLocker lock(&m_lock);
    if (m_journaling)
        m_journal.push_back({Entry::Kind::Error, entry});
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
    if (m_journaling)
        m_journal.push_back({Entry::Kind::SetErrors, text});
    m_errorlist = text;
}

}  // namespace qrvn
