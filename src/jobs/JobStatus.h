#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

namespace qrvn {

// The polled status of a running job: written by the worker thread, read by the page's
// 10 ms timer on the main thread, and the stop request going the other way. Every member
// is safe to use from any thread; the log and the error list change under the lock.
class JobStatus
{
public:
    JobStatus() = default;
    // A journal records every log and error-list change in order instead of keeping
    // only the combined text, so that work done ahead on another thread can be replayed
    // into the run's status later, exactly as if it had happened then.
    enum class Mode { Live, Journal };
    explicit JobStatus(Mode mode) : m_journaling(mode == Mode::Journal) {}

    // A journal's own log keeps no lines: they reach a log only by replay.
    // Applies this journal's entries, in order, to `target`, and empties the journal.
    void replayInto(JobStatus& target);

    // The log is the text it was last replaced with (empty at first) under the lines added
    // since, newest line first. Adding a line costs the line, never a copy of the log.
    // A line stays one line whatever names it holds: a line feed in it shows as "\n", any
    // other C0 control character and DEL as "\x" and two upper-case hex digits ("\x0D"),
    // a C1 control and the Unicode line and paragraph separators as "\u" and four
    // ("\u2028"). A backslash shows as itself: a name that holds the text "\n" then reads
    // like one that holds a line feed, but no log is read back by the program, and every
    // line without control characters stays as it was.
    void addLine(const QString& line);
    // The whole log as one text: the lines, each followed by "\n", newest first, then the
    // replaced text. Builds the text, so it costs the log's length.
    QString texttoadd() const;
    // Replaces the whole log ("Clear List"). The text is the program's own and is kept as
    // given, line breaks included.
    void setTexttoadd(const QString& text);

    // Caps the log: its text (texttoadd) keeps its newest `lines` lines, the replaced text's
    // lines counting as the oldest (the empty text as one empty line). Beyond the cap the
    // oldest line goes, and once the replaced text is gone the oldest line left takes its
    // place; to a reader that is a replacement of the log. 0 (the default): no cap.
    void setMaxLines(qsizetype lines);

    // Where a reader of the log stands: the replacement it has seen (`generation`) and how
    // many lines added since it has seen (`sequence`). The default position has seen nothing.
    struct LogPosition
    {
        quint64 generation = ~quint64(0);
        qsizetype sequence = 0;
    };
    // What the log gained after `from`. When it was replaced since (or `from` has seen
    // nothing), `replaced` is set and `base` holds the replacing text; `lines` are the lines
    // after `from` (all lines since the replacement when replaced), oldest first.
    struct LogChanges
    {
        bool replaced = false;
        QString base;
        QStringList lines;
        LogPosition position;  // where the next read starts
    };
    LogChanges logSince(const LogPosition& from) const;

    // Rows finished.
    qint64 nowvalue() const { return m_nowvalue.load(); }
    void setNowvalue(qint64 value) { m_nowvalue.store(value); }

    // The run-finished flag; the worker sets it just before isrunning goes false.
    bool boliao() const { return m_boliao.load(); }
    void setBoliao(bool value) { m_boliao.store(value); }

    bool isrunning() const { return m_isrunning.load(); }
    void setIsrunning(bool value) { m_isrunning.store(value); }

    // The stop request: set by "Stop" on the main thread, tested by the worker.
    bool pleasestop() const { return m_pleasestop.load(); }
    void setPleasestop(bool value) { m_pleasestop.store(value); }
    // The stop request itself, for code that takes a flag to poll (a helper's cancel flag).
    const std::atomic<bool>& pleasestopFlag() const { return m_pleasestop; }

    // The inputs which cannot be processed (not loaded, or with an unreadable page), each
    // entry a line end followed by folder + "/" + name. Control characters in the path show
    // escaped as in log lines, so a file's name can never add an entry of its own.
    void appendError(const QString& entry);
    // Adds `entry` unless the error list already ends with it, so an input whose pages fail
    // one after another is listed once.
    void appendErrorOnce(const QString& entry);
    QString errorlist() const;
    void setErrorlist(const QString& text);

private:
    // Adds a line addLine has escaped already (a journal's entries are).
    void appendLine(const QString& line);
    // Drops the oldest lines beyond the cap; the caller holds m_lock.
    void trimToCap();

    struct Entry
    {
        enum class Kind { Line, Replace, Error, ErrorOnce, SetErrors } kind;
        QString text;
    };

    mutable QMutex m_lock;
    const bool m_journaling = false;
    std::vector<Entry> m_journal;
    QString m_base;             // what the log was last replaced with
    qsizetype m_baseLines = 1;  // the lines of m_base
    qsizetype m_maxLines = 0;
    QStringList m_lines;       // lines added since, oldest first
    quint64 m_generation = 0;  // replacements so far
    QString m_errorlist;
    std::atomic<qint64> m_nowvalue{0};
    std::atomic<bool> m_boliao{false};
    std::atomic<bool> m_isrunning{false};
    std::atomic<bool> m_pleasestop{false};
};

}  // namespace qrvn
