#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <vector>

namespace qrvn {

// The polled status of a running job: written by the worker thread, read by the page's
// 10 ms timer on the main thread, and the stop request going the other way. Every member
// is safe to use from any thread; texts are replaced or extended whole under the lock.
class JobStatus
{
public:
    JobStatus() = default;
    // A journal records every log and error-list change in order instead of keeping
    // only the combined text, so that work done ahead on another thread can be replayed
    // into the run's status later, exactly as if it had happened then.
    enum class Mode { Live, Journal };
    explicit JobStatus(Mode mode) : m_journaling(mode == Mode::Journal) {}

    // A journal's own log text stays empty: its lines reach a log only by replay.
    // Applies this journal's entries, in order, to `target`, and empties the journal.
    void replayInto(JobStatus& target);

    // The log, newest line first. A new line goes in front: text + "\n" + old text.
    void addLine(const QString& line);
    QString texttoadd() const;
    // Replaces the whole log (the text mode's "No Text Found", "Clear List").
    void setTexttoadd(const QString& text);
    // Grows by one each time the log changes, so a reader can skip copying an unchanged log.
    quint64 textRevision() const { return m_textRevision.load(); }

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

    // Inputs with unreadable pages, each entry a line end followed by folder + "/" + name.
    void appendError(const QString& entry);
    QString errorlist() const;
    void setErrorlist(const QString& text);

private:
    struct Entry
    {
        enum class Kind { Line, Replace, Error, SetErrors } kind;
        QString text;
    };

    mutable QMutex m_lock;
    const bool m_journaling = false;
    std::vector<Entry> m_journal;
    QString m_texttoadd;
    QString m_errorlist;
    std::atomic<quint64> m_textRevision{0};
    std::atomic<qint64> m_nowvalue{0};
    std::atomic<bool> m_boliao{false};
    std::atomic<bool> m_isrunning{false};
    std::atomic<bool> m_pleasestop{false};
};

}  // namespace qrvn
