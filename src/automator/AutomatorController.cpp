/*
 * Turns presses of one button into starts and stops of the hot-folder worker. A press checks the
 * folders, copies the page's settings into the snapshot and then switches the engine; the worker
 * fetches that snapshot through a callback, under a lock, and writes to the shared log. Because
 * the worker uses members of this object, a new start and the destructor both wait for the old run
 * to end.
 */
#include "automator/AutomatorController.h"

#include "automator/HotFolderWorker.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/Controls.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace qrvn {

namespace cn = controlname;

namespace {

// The folder a path names, with links, "//" and "/./" resolved where it exists, else the
// cleaned path itself.
QString realFolder(const QString& path)
{
    // The canonical path is empty for a path that does not exist, hence the fallback to cleaning
    // the text.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

}  // namespace

AutomatorController::AutomatorController(ControlModel& controls, QObject* parent)
    : QObject(parent), m_controls(controls), m_host(controls, cn::autostatus, QString()),
      m_log(m_host.status())
{
    // Each change of the log replaces the page's status text, whatever was typed into it.
    m_host.setShowsWholeLog(true);
}

AutomatorController::~AutomatorController()
{
    // The worker reads the snapshot and the log, which go before the host.
    m_host.stop();
    waitForWorker();
}

bool AutomatorController::workerRunning() const
{
    return m_host.status().isrunning();
}

void AutomatorController::waitForWorker()
{
    m_host.waitForRun();
}

AutomatorSnapshot AutomatorController::snapshot() const
{
    QMutexLocker locker(&m_snapshotLock);
    return m_snapshot;
}

// The checks do not stop at the first failure, so one press can bring up several messages.
bool AutomatorController::checksPass()
{
    bool passed = true;
    const QString hot = m_controls.text(cn::AutoHotFolder).text().trimmed();
    if (hot.isEmpty()) {
        Q_EMIT messageBox(QStringLiteral("The Hot Folder is not set"), cn::ahotbtn);
        passed = false;
    }
    if (m_controls.popup(cn::AutoAfterProcessing).selectedIndex() == 1) {
        const QString move = m_controls.text(cn::autoMovetoFolder).text().trimmed();
        if (move.isEmpty()) {
            Q_EMIT messageBox(QStringLiteral("The Move In Folder is not set"), cn::amovebtn);
            passed = false;
        }
        // "/in/" and "/in/./" differ as text but name one folder after realFolder. Moving a PDF
        // into the hot folder itself would offer it for conversion again.
        if (hot.compare(move, Qt::CaseInsensitive) == 0 ||
            (!hot.isEmpty() && !move.isEmpty() && realFolder(hot) == realFolder(move))) {
            Q_EMIT messageBox(
                QStringLiteral("The Hot Folder and the Move In Folder cannot be the same"), {});
            passed = false;
        }
    }
    return passed;
}

void AutomatorController::autoStartbtn_Pressed()
{
    if (!checksPass())
        return;
    {
        // The lock ends with this block, before startEngine waits for the old worker: that worker
        // may be asking for the snapshot, and waiting with the lock held would block both.
        QMutexLocker locker(&m_snapshotLock);
        m_snapshot = AutomatorSnapshot::fromControls(m_controls);
    }
    if (m_autostart)
        stopEngine();
    else
        startEngine();
}

void AutomatorController::stopEngine()
{
    if (!m_autostart)
        return;
    // The flag changes before the signal, since buttonCaption() is derived from it.
    m_autostart = false;
    Q_EMIT buttonCaptionChanged(buttonCaption());
    m_log.statusupdate(QStringLiteral("Stopping Engine ...."));
    m_host.stop();
    m_controls.control(cn::autostartwheel).setVisible(false);
    showLog();
}

void AutomatorController::startEngine()
{
    // The last worker may still be finishing its page.
    waitForWorker();
    m_autostart = true;
    // The log is emptied after the wait, so late lines of the old worker cannot land in the new
    // log.
    m_log.restart(QStringLiteral("Starting Engine ...."));
    Q_EMIT buttonCaptionChanged(buttonCaption());
    m_controls.control(cn::autostartwheel).setVisible(true);
    JobHost::Run run;
    run.threadName = QStringLiteral("autothread");
    // Thread count, budget and profile are copied here; setting them later affects the next start,
    // not this run.
    run.work = [this, threads = m_threadCount, budget = m_memoryBudget,
                profile = m_profile](JobStatus& status) {
        HotFolderWorker worker([this] { return snapshot(); }, m_log, status.pleasestopFlag(),
                               profile);
        worker.setThreadCount(threads);
        if (budget > 0)
            worker.setMemoryBudget(budget);
        // A standard exception becomes a log line and does not leave the run's function.
        try {
            worker.AutoHotProcess();
        } catch (const std::exception& e) {
            m_log.statusupdate(QStringLiteral("The engine was ended by an unexpected error: ") +
                               QString::fromLocal8Bit(e.what()));
        }
    };
    m_host.start(std::move(run));
    showLog();
}

}  // namespace qrvn
