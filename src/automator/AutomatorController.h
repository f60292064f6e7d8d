#pragma once

#include "automator/AutomatorLog.h"
#include "automator/AutomatorSnapshot.h"
#include "automator/HotFolderProfile.h"
#include "jobs/JobHost.h"

#include <QMutex>
#include <QObject>
#include <QTimer>

namespace qrvn {

class ControlModel;

// The "PDF to TIFF Automator" page's Start/Stop button without its widget, on the main
// thread. A press checks the folders, takes the snapshot and starts or stops the
// hot-folder worker (HotFolderWorker, a run of the page's JobHost), with the "Starting
// Engine ...." and "Stopping Engine ...." log lines. The log is the host's status, which
// its timer shows in "autostatus"; the engine shows no progress.
//
// Stop asks the worker to end and does not wait; it ends before its next PDF or page,
// leaving the PDF in hand where it was. A start while a stopped worker is still ending
// waits for it first, so two workers never share the folder. The destructor stops and
// waits.
class AutomatorController : public QObject
{
    Q_OBJECT
public:
    explicit AutomatorController(ControlModel& controls, QObject* parent = nullptr);
    ~AutomatorController() override;

    // `autoStartbtn_Pressed`. The checks, each with its message box: "The Hot Folder is not
    // set" (focus "ahotbtn"); with "Move Original", "The Move In Folder is not set" (focus
    // "amovebtn") and "The Hot Folder and the Move In Folder cannot be the same" (the texts
    // equal ignoring case, or both naming one folder once links, "//" and "/./" are
    // resolved). A failed check changes neither the state nor the snapshot.
    void autoStartbtn_Pressed();

    // The caption "autoStartbtn" shows: "Stop Process" while the engine is on, else
    // "Start Process". The control model keeps no button captions; the window binds this.
    QString buttonCaption() const
    {
        return m_autostart ? QStringLiteral("Stop Process") : QStringLiteral("Start Process");
    }
    // `autostart`: the engine is switched on.
    bool autostart() const { return m_autostart; }
    // The worker thread has not ended yet (it may still be finishing after a stop).
    bool workerRunning() const;
    // Waits until a stopped worker has ended.
    void waitForWorker();
    // Switches the engine off as the button's second press does, without its checks;
    // nothing when it is off.
    void stopEngine();

    AutomatorSnapshot snapshot() const;
    AutomatorLog& log() { return m_log; }
    // The host's timer that shows the log; it runs until the worker has ended.
    QTimer& updatetimer() { return m_host.updatetimer(); }
    // How many PDFs the worker converts at once; 0 (the default) is one per core.
    void setThreadCount(int threads) { m_threadCount = threads; }
    // The worker's memory budget in bytes; 0 (the default) is the engine's own.
    void setMemoryBudget(qint64 bytes) { m_memoryBudget = bytes; }
    // The form of the loop the next Start runs: the live one unless set (the alternative
    // loop is autoHotProcess1Profile()).
    void setProfile(const HotFolderProfile& profile) { m_profile = profile; }

    // Shows in "autostatus" what the log gained. Public so tests can step it.
    void showLog() { m_host.showStatus(); }

Q_SIGNALS:
    // A modal message; `focus` names the control that gets the focus ("" for none).
    void messageBox(const QString& text, const QString& focus);
    // The engine was switched on or off.
    void buttonCaptionChanged(const QString& caption);

private:
    bool checksPass();
    void startEngine();

    ControlModel& m_controls;
    JobHost m_host;
    AutomatorLog m_log;  // in m_host's status
    mutable QMutex m_snapshotLock;
    AutomatorSnapshot m_snapshot;  // guarded by m_snapshotLock
    bool m_autostart = false;
    int m_threadCount = 0;
    qint64 m_memoryBudget = 0;
    HotFolderProfile m_profile;
};

}  // namespace qrvn
