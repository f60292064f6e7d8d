#include "automator/AutomatorController.h"

#include "automator/HotFolderWorker.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/Controls.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

namespace qrvn {

namespace cn = controlname;

namespace {

// The folder a path names, with links, "//" and "/./" resolved where it exists, else the
// cleaned path itself.
QString realFolder(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

}  // namespace

AutomatorController::AutomatorController(ControlModel& controls, QObject* parent)
    : QObject(parent), m_controls(controls)
{
    m_logTimer.setInterval(50);
    connect(&m_logTimer, &QTimer::timeout, this, &AutomatorController::showLog);
}

AutomatorController::~AutomatorController()
{
    m_stop.store(true);
    waitForWorker();
}

bool AutomatorController::workerRunning() const
{
    return m_thread && m_thread->isRunning();
}

void AutomatorController::waitForWorker()
{
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}

AutomatorSnapshot AutomatorController::snapshot() const
{
    QMutexLocker locker(&m_snapshotLock);
    return m_snapshot;
}

void AutomatorController::showLog()
{
    const quint64 generation = m_log.generation();
    if (generation == m_shownGeneration)
        return;
    m_shownGeneration = generation;
    m_controls.text(cn::autostatus).setText(m_log.text());
    if (!m_autostart && !workerRunning())
        m_logTimer.stop();
}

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
    m_autostart = false;
    Q_EMIT buttonCaptionChanged(buttonCaption());
    m_log.statusupdate(QStringLiteral("Stopping Engine ...."));
    m_stop.store(true);
    m_controls.control(cn::autostartwheel).setVisible(false);
    showLog();
}

void AutomatorController::startEngine()
{
    // The last worker may still be finishing its page.
    waitForWorker();
    m_autostart = true;
    m_stop.store(false);
    m_log.clear();
    m_log.statusupdate(QStringLiteral("Starting Engine ...."));
    Q_EMIT buttonCaptionChanged(buttonCaption());
    m_controls.control(cn::autostartwheel).setVisible(true);
    const int threads = m_threadCount;
    const qint64 budget = m_memoryBudget;
    m_thread.reset(QThread::create([this, threads, budget, profile = m_profile] {
        HotFolderWorker worker([this] { return snapshot(); }, m_log, m_stop, profile);
        worker.setThreadCount(threads);
        if (budget > 0)
            worker.setMemoryBudget(budget);
        try {
            worker.AutoHotProcess();
        } catch (const std::exception& e) {
            m_log.statusupdate(QStringLiteral("The engine was ended by an unexpected error: ") +
                               QString::fromLocal8Bit(e.what()));
        }
    }));
    m_thread->setObjectName(QStringLiteral("autothread"));
    m_thread->start();
    showLog();
    m_logTimer.start();
}

}  // namespace qrvn
