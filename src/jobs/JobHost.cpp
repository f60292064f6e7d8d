#include "jobs/JobHost.h"

#include "mainwindow/ControlModel.h"

#include <QThread>

#include <exception>
#include <utility>

namespace qrvn {

QString unexpectedErrorLine(const QString& what)
{
    return QStringLiteral("The run was ended by an unexpected error: ") + what;
}

JobHost::JobHost(ControlModel& controls, const QString& logControl, const QString& progressControl,
                 QObject* parent)
    : QObject(parent), m_controls(controls), m_logControl(logControl),
      m_progressControl(progressControl)
{
    m_updatetimer.setInterval(10);
    m_updatetimer.setTimerType(Qt::PreciseTimer);
    connect(&m_updatetimer, &QTimer::timeout, this, &JobHost::updatetimer_Action);
}

JobHost::~JobHost()
{
    if (m_thread) {
        m_status.setPleasestop(true);
        m_thread->wait();
    }
}

TextControl& JobHost::logControl() const
{
    return m_controls.text(m_logControl);
}

RangeControl& JobHost::progressControl() const
{
    return m_controls.range(m_progressControl);
}

bool JobHost::start(Run run)
{
    if (m_active)
        return false;
    m_active = true;
    m_run = std::move(run);
    m_status.setBoliao(false);
    m_status.setPleasestop(false);
    m_status.setIsrunning(true);
    // The first tick shows the whole status log, replacing the last run's closing lines.
    m_shown = JobStatus::LogPosition();
    if (!m_progressControl.isEmpty()) {
        RangeControl& bar = progressControl();
        bar.setValue(0);
        bar.setMaximum(m_run.progressMaximum);
    }
    m_updatetimer.start();

    JobStatus* status = &m_status;
    m_thread.reset(QThread::create([work = m_run.work, status] {
        try {
            work(*status);
        } catch (const std::exception& e) {
            status->addLine(unexpectedErrorLine(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            status->addLine(unexpectedErrorLine(QStringLiteral("unknown error")));
        }
        status->setBoliao(true);
        status->setIsrunning(false);
    }));
    m_thread->setObjectName(m_run.threadName);
    m_thread->start();
    return true;
}

void JobHost::mirror()
{
    const JobStatus::LogChanges changes = m_status.logSince(m_shown);
    TextControl& log = logControl();
    if (m_wholeLog) {
        // Lines added since the read above come along; the next tick sets the same text.
        if (changes.replaced || !changes.lines.isEmpty())
            log.setText(m_status.texttoadd());
    } else {
        if (changes.replaced)
            log.setText(changes.base);
        log.prependLines(changes.lines);
    }
    m_shown = changes.position;
    if (!m_progressControl.isEmpty())
        progressControl().setValue(m_status.nowvalue());
}

void JobHost::waitForRun()
{
    if (!m_active)
        return;
    m_thread->wait();
    updatetimer_Action();
}

void JobHost::updatetimer_Action()
{
    if (!m_active)
        return;
    mirror();
    if (!m_status.boliao())
        return;

    // The worker sets boliao as its last step but one; let it finish before the run is
    // over, so the next start never meets a thread still winding down.
    m_thread->wait();
    m_thread.reset();
    // The worker may have added lines after the first read of this tick.
    mirror();
    const Run run = std::exchange(m_run, Run());
    if (run.endStep)
        run.endStep();
    if (!run.closingLine.isNull())
        logControl().prependLines({run.closingLine});
    m_status.setIsrunning(false);
    m_updatetimer.stop();
    m_active = false;
    Q_EMIT runEnded();
}

}  // namespace qrvn
