/*
 * Keeps a job's log and error list under one mutex, so a worker can add to them while another
 * thread reads. Single lines and error entries are escaped first, then stored under the lock. A
 * reader hands logSince its last position and gets only the newer lines, or the whole log once the
 * generation has moved on. In journal mode changes are also recorded as entries, which replayInto
 * applies to another status in the same order.
 */
#include "jobs/JobStatus.h"

#include <QMutexLocker>

#include <algorithm>

namespace qrvn {

namespace {

// Characters that end a line, or steer a terminal, for a reader of the log.
bool breaksLine(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

// `line` with the characters breaksLine names escaped, as addLine describes.
QString oneLine(const QString& line)
{
    if (std::none_of(line.cbegin(), line.cend(), breaksLine))
        return line;
    QString shown;
    shown.reserve(line.size() + 8);
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (!breaksLine(c))
            shown += c;
        else if (u == u'\n')
            shown += QLatin1String("\\n");
        else if (u < 0x80)
            shown +=
                QLatin1String("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        else
            shown +=
                QLatin1String("\\u") + QString::number(u, 16).toUpper().rightJustified(4, u'0');
    }
    return shown;
}

// An error-list entry: its leading line end, then the file's path as one line.
QString oneEntry(const QString& entry)
{
    if (!entry.startsWith(QLatin1Char('\n')))
        return oneLine(entry);
    return QLatin1Char('\n') + oneLine(entry.mid(1));
}

}  // namespace

void JobStatus::replayInto(JobStatus& target)
{
    // Swapped out under this journal's lock but applied after its release, so the two statuses'
    // locks are never held together.
    std::vector<Entry> entries;
    {
        QMutexLocker lock(&m_lock);
        entries.swap(m_journal);
    }
    // Entries were escaped when recorded. Lines therefore bypass addLine, and the second escaping
    // in appendError finds nothing left to change.
    for (const Entry& entry : entries) {
        switch (entry.kind) {
        case Entry::Kind::Line:
            target.appendLine(entry.text);
            break;
        case Entry::Kind::Replace:
            target.setTexttoadd(entry.text);
            break;
        case Entry::Kind::Error:
            target.appendError(entry.text);
            break;
        case Entry::Kind::ErrorOnce:
            target.appendErrorOnce(entry.text);
            break;
        case Entry::Kind::SetErrors:
            target.setErrorlist(entry.text);
            break;
        }
    }
}

void JobStatus::addLine(const QString& line)
{
    appendLine(oneLine(line));
}

void JobStatus::appendLine(const QString& line)
{
    QMutexLocker lock(&m_lock);
    // A journal only records the line, while replacements and errors also change its own text.
    if (m_journaling) {
        m_journal.push_back({Entry::Kind::Line, line});
        return;
    }
    m_lines.append(line);
    trimToCap();
}

void JobStatus::setMaxLines(qsizetype lines)
{
    QMutexLocker lock(&m_lock);
    m_maxLines = lines;
    trimToCap();
}

void JobStatus::trimToCap()
{
    if (m_maxLines <= 0 || m_lines.size() + m_baseLines <= m_maxLines)
        return;
    // With a cap of 3, an empty base and lines a, b, c, the count is 4: the base becomes a,
    // leaving b and c. A base of several lines first loses its last line, the oldest.
    while (m_lines.size() + m_baseLines > m_maxLines) {
        if (m_baseLines > 1) {
            m_base.truncate(m_base.lastIndexOf(QLatin1Char('\n')));
            --m_baseLines;
        } else {
            m_base = m_lines.takeFirst();
        }
    }
    // Positions count from the front of m_lines, which may have shifted, so readers must start
    // over.
    ++m_generation;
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
    m_baseLines = text.count(QLatin1Char('\n')) + 1;
    m_lines.clear();
    ++m_generation;
    trimToCap();
}

JobStatus::LogChanges JobStatus::logSince(const LogPosition& from) const
{
    QMutexLocker lock(&m_lock);
    LogChanges changes;
    changes.replaced = from.generation != m_generation;
    if (changes.replaced)
        changes.base = m_base;
    // A sequence means nothing across generations, hence the restart at 0. Within one, a reader at
    // 2 of 5 lines gets the last three.
    const qsizetype first =
        changes.replaced ? 0 : qBound(qsizetype(0), from.sequence, m_lines.size());
    // A copy of the new lines only: sharing the whole list would make the next line copy it.
    changes.lines = QStringList(m_lines.cbegin() + first, m_lines.cend());
    changes.position = {m_generation, m_lines.size()};
    return changes;
}

void JobStatus::appendError(const QString& given)
{
    const QString entry = oneEntry(given);
    QMutexLocker lock(&m_lock);
    if (m_journaling)
        m_journal.push_back({Entry::Kind::Error, entry});
    m_errorlist += entry;
}

void JobStatus::appendErrorOnce(const QString& given)
{
    const QString entry = oneEntry(given);
    QMutexLocker lock(&m_lock);
    if (m_journaling)
        m_journal.push_back({Entry::Kind::ErrorOnce, entry});
    // Only the end is compared: A, A is listed once, but A, B, A keeps both.
    if (!m_errorlist.endsWith(entry))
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
