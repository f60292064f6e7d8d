#pragma once

#include "jobs/JobStatus.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QThread;

namespace qrvn {

class ControlModel;
class RangeControl;
class TextControl;

// The log line of a run ended by an error that no step of the job expected.
QString unexpectedErrorLine(const QString& what);

// Runs the jobs of one page, one at a time, each on a fresh worker thread, and shows their
// status in the page's controls. Main thread only, except `status()`, which the worker
// reports through.
//
// The run protocol, the same for every job:
// - `start` clears the finished flag and the stop request, sets the named progress
//   control to 0 of the run's maximum, starts the 10 ms timer and the worker.
// - The worker runs the job. Whatever escapes it ends the run with `unexpectedErrorLine`;
//   then the worker sets `boliao` and clears `isrunning`, so a run never stays "running".
// - Each tick mirrors the lines added since the last tick into the named log control (the
//   first tick of a run shows the whole status log) and the row counter into the progress
//   control. Once the worker is finished, the tick waits for its thread, mirrors what is
//   left, runs the job's end step, puts its closing line on top of the log, stops the
//   timer and emits `runEnded`.
class JobHost : public QObject
{
    Q_OBJECT
public:
    // One run of a job.
    struct Run
    {
        // The job, on the worker thread. It reads only what it holds (its snapshot and job
        // table, by value or shared pointer) and reports through the status it is given.
        std::function<void(JobStatus&)> work;
        // The worker thread's name, for debuggers and logs.
        QString threadName;
        // The progress control's maximum during the run.
        qint64 progressMaximum = 0;
        // The job's own end steps, on the main thread once the worker has ended and its
        // last lines are shown; may write files and set controls. Optional.
        std::function<void()> endStep;
        // Put on top of the log after the end step, as prependLines puts a line; a null
        // text puts nothing.
        QString closingLine;
    };

    // `logControl` is a text control and `progressControl` a range control of `controls`,
    // or empty for a job that shows no progress (the run's maximum and rows then go nowhere).
    JobHost(ControlModel& controls, const QString& logControl, const QString& progressControl,
            QObject* parent = nullptr);
    // Asks a running worker to stop and waits for it; the end step does not run.
    ~JobHost() override;

    // Starts `run`, or does nothing and returns false while a run is active.
    bool start(Run run);
    // A run was started and has not reached its end steps yet.
    bool runActive() const { return m_active; }
    // "Stop": the job ends at its next stop test.
    void stop() { m_status.setPleasestop(true); }
    // Waits for the active run's worker, then ends the run as its last tick would; nothing
    // when no run is active.
    void waitForRun();
    // Shows at once what the status gained since the last tick, during a run or after it.
    void showStatus() { mirror(); }
    // On: whenever the log has changed, the log control gets the whole log (as setText),
    // so what was typed into it goes. Off (the default): the new lines go on top of it.
    void setShowsWholeLog(bool whole) { m_wholeLog = whole; }

    JobStatus& status() { return m_status; }
    const JobStatus& status() const { return m_status; }
    QTimer& updatetimer() { return m_updatetimer; }
    TextControl& logControl() const;
    RangeControl& progressControl() const;

    // The 10 ms tick. Public so tests can step it.
    void updatetimer_Action();

Q_SIGNALS:
    // The end steps of a run have run.
    void runEnded();

private:
    void mirror();

    ControlModel& m_controls;
    const QString m_logControl;
    const QString m_progressControl;
    JobStatus m_status;
    QTimer m_updatetimer;
    std::unique_ptr<QThread> m_thread;
    Run m_run;
    JobStatus::LogPosition m_shown;  // what the log control shows of the status log
    bool m_active = false;
    bool m_wholeLog = false;
};

}  // namespace qrvn
