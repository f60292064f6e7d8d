#pragma once

#include "engine/context/ConversionContext.h"
#include "jobs/JobHost.h"
#include "jobs/StartRefusal.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace qrvn {

class ControlModel;

// The "Control Center" side of a conversion run, on the main thread: `dostart` checks the
// request, takes the snapshot and the job table and starts the conversion on the page's
// JobHost, which mirrors the status into "statustext" and "ProgressBar1" every 10 ms. The
// conversion's end of run: the error-list file, "All Done", the full progress bar and the
// progress wheel hidden.
class ConversionController : public QObject
{
    Q_OBJECT
public:
    explicit ConversionController(ControlModel& controls, QObject* parent = nullptr);

    // Starts a run, or refuses it with a message box. A call while a run is being
    // prepared or is running does nothing, so a worker is never started twice.
    void dostart();
    // Runs at every dostart that is not ignored, before the request is checked: the
    // window saves its settings there (with the typed fields followed first), so a run
    // and the stored settings see the same values. None by default.
    void setBeforeStart(std::function<void()> beforeStart)
    {
        m_beforeStart = std::move(beforeStart);
    }
    // Starts the bundled exiftool once with "-ver", without waiting for it.
    void startengine();
    // The toolbar's "Stop": the worker ends before its next row.
    void stop() { m_host.stop(); }

    // A run was started and has not reached its end-of-run steps yet.
    bool runActive() const { return m_host.runActive(); }

    JobStatus& status() { return m_host.status(); }
    const JobStatus& status() const { return m_host.status(); }
    QTimer& updatetimer() { return m_host.updatetimer(); }
    const ConversionSnapshot& snapshot() const { return *m_snapshot; }
    // The job table of the last run; once that run has ended its password cells are empty.
    const JobTable& filelist() const { return *m_filelist; }

    // The stored watermark, a long-lived value the workers read beside the snapshot. The
    // caption colour, the other one, is read from the controls mtextred, mtextgreen and
    // mtextblue when a run starts.
    void setWatermark(const QImage& watermark) { m_watermark = watermark; }

    // How many pages a run works on at once; 0 (the default) means one per core.
    void setThreadCount(int threads) { m_threadCount = threads; }
    // The bytes the pages in flight may take at once; 0 (the default) is the driver's own
    // budget (ConversionDriver::setMemoryBudget).
    void setMemoryBudget(qint64 bytes) { m_memoryBudget = bytes; }

    // The driver of the PDF output modes (`processallpdf`, which stands above the engine),
    // handed in by the window's owner; it runs on the run's worker thread with the run's
    // own copies, the run's worker count and the row-start observer (which may be empty).
    // Without one, Start refuses the PDF modes.
    using PdfJob = std::function<void(const ConversionSnapshot&, const JobTable&, JobStatus&,
                                      const EngineEnvironment&, int threads,
                                      const std::function<void(qint64)>& rowStart)>;
    void setPdfJob(PdfJob job) { m_pdfJob = std::move(job); }

    // The form of the conversion driver the non-PDF modes run (ConversionDriver::setProfile):
    // the live one unless set.
    void setConversionProfile(const ConversionProfile& profile) { m_profile = profile; }

    // See ConversionDriver::setRowStartObserver; called on the worker thread, by the PDF
    // driver too.
    void setRowStartObserver(std::function<void(qint64)> observer);

    // The 10 ms tick. Public so tests can step it.
    void updatetimer_Action() { m_host.updatetimer_Action(); }

    // "QRVN Error List " + YYYY-MM-DD HHMMSS + ".txt"
    static QString errorListFileName(const QDateTime& when);
    // The clock that dates the error list (the local time unless set).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    // A modal message of `dostart`; `focus` names the control that gets the focus ("" for none).
    void messageBox(const QString& text, const QString& focus);
    // The end-of-run steps have run.
    void runEnded();

private:
    void refuse(const QString& text, const QString& focus);
    void endOfRun();
    void writeErrorList();

    ControlModel& m_controls;
    JobHost m_host;
    std::shared_ptr<const ConversionSnapshot> m_snapshot;
    std::shared_ptr<const JobTable> m_filelist;
    std::function<void(qint64)> m_rowStartObserver;
    std::function<void()> m_beforeStart;
    PdfJob m_pdfJob;
    ConversionProfile m_profile;
    int m_threadCount = 0;
    qint64 m_memoryBudget = 0;
    QImage m_watermark;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
};

// Who asks for a "Control Center" run: the toolbar's Start, or `dostart` itself, which a
// caller without the toolbar's checks (qrvn-run) reaches directly. They word the blank save-in
// field and the empty list each their own way, and check the list first and last.
enum class ConversionStarter { Toolbar, Controller };

// The "Control Center" Start checks, shared by the toolbar and `dostart`: the list has rows,
// the save-in field is filled and names no file, and a merge mode has its file name. False
// after reporting the first that fails to `refuse`, in the texts of `starter`.
bool conversionStartAllowed(ControlModel& controls, const StartRefusal& refuse,
                            ConversionStarter starter);

}  // namespace qrvn
