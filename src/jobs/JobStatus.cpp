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
        m_journal.push_back({Entry::Kind::Line, line});
        return;
    }
    m_lines.append(line);
}

QString JobStatus::texttoadd() const
{
    QMutexLocker lock(&m_lock);
    // Newest line first, each followed by a line end, over the replaced text.
    QStringList parts(m_lines.crbegin(), m_lines.crend());
    parts.append(m_base);
    return parts.join(QLatin1Char('\n'));
}

void JobStatus::setTexttoadd(const QString& text)
{
    QMutexLocker lock(&m_lock);
    if (m_journaling)
        m_journal.push_back({Entry::Kind::Replace, text});
    m_base = text;
    m_lines.clear();
    ++m_generation;
}

JobStatus::LogChanges JobStatus::logSince(const LogPosition& from) const
{
    QMutexLocker lock(&m_lock);
    LogChanges changes;
    changes.replaced = from.generation != m_generation;
    if (changes.replaced)
        changes.base = m_base;
    const qsizetype first =
        changes.replaced ? 0 : qBound(qsizetype(0), from.sequence, m_lines.size());
    // A copy of the new lines only: sharing the whole list would make the next line copy it.
    changes.lines = QStringList(m_lines.cbegin() + first, m_lines.cend());
    changes.position = {m_generation, m_lines.size()};
    return changes;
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
