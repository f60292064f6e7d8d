/*
 * Runs one conversion at a time on a worker thread and mirrors its progress into the window's
 * controls. Start checks the input, freezes settings and file list into shared copies, and
 * launches either the PDF or the image driver. The worker reports only through the shared
 * JobStatus; a timer on the controller's side polls it, copies text and progress to the controls
 * and, once the status says the work is done, joins the thread, saves the error list and announces
 * the end.
 */
#include "engine/run/ConversionController.h"

#include "engine/run/ConversionDriver.h"
#include "inputlist/JobTable.h"
#include "mainwindow/ControlModel.h"
#include "pdf/modes/PdfOutputDriver.h"
#include "platform/system/AppInfo.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/ToolLocator.h"
#include "platform/system/WorkingFolder.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace qrvn {

ConversionController::ConversionController(ControlModel& controls, QObject* parent)
    : QObject(parent),
      m_controls(controls),
      m_snapshot(std::make_shared<ConversionSnapshot>()),
      m_filelist(std::make_shared<JobTable>())
{
    m_updatetimer.setInterval(10);
    m_updatetimer.setTimerType(Qt::PreciseTimer);
    connect(&m_updatetimer, &QTimer::timeout, this, &ConversionController::updatetimer_Action);
}

ConversionController::~ConversionController()
{
    // The worker holds a plain pointer to m_status, so it must end before the members are
    // destroyed. The image driver tests the stop flag at the start of each row, so this wait can
    // last for the rest of the current row.
    if (m_thread) {
        m_status.setPleasestop(true);
        m_thread->wait();
    }
}

bool ConversionController::runActive() const
{
    // The thread object is kept until a timer tick joins it, so a worker that has already finished
    // still counts as active for a moment.
    return m_thread != nullptr;
}

void ConversionController::setCaptionColour(int red, int green, int blue)
{
    m_textRed = red;
    m_textGreen = green;
    m_textBlue = blue;
}

void ConversionController::setRowStartObserver(std::function<void(qint64)> observer)
{
    m_rowStartObserver = std::move(observer);
}

void ConversionController::refuse(const QString& text, const QString& focus)
{
    Q_EMIT messageBox(text, focus);
    if (!focus.isEmpty())
        m_controls.setFocus(focus);
}

void ConversionController::dostart()
{
    if (runActive())
        return;
    if (m_controls.text(QStringLiteral("savein")).text().trimmed().isEmpty()) {
        refuse(QStringLiteral("Please Enter the Save In Folder Details Before Proceeding"),
               QStringLiteral("saveinbtn"));
        return;
    }
    const PopupControl& imageformat = m_controls.popup(QStringLiteral("imageformat"));
    if (imageformat.selectedText().contains(QLatin1String("Merge"), Qt::CaseInsensitive)
        && m_controls.text(QStringLiteral("combinefilename")).text().trimmed().isEmpty()) {
        refuse(QStringLiteral("Please Enter the MultiTIFF/PDF Filename Before Proceeding"),
               QStringLiteral("combinefilename"));
        return;
    }
    const ListControl& list = m_controls.list(QStringLiteral("Listbox1"));
    if (list.rowCount() == 0) {
        refuse(QStringLiteral("There is no file to process"), QString());
        return;
    }

    // Both are new objects for each run, built only after the checks above have passed. Editing
    // the controls or the list during the run does not reach the worker.
    m_snapshot = std::make_shared<const ConversionSnapshot>(populatesettings(m_controls));
    m_filelist = std::make_shared<const JobTable>(populatelist(list));
    auto env = std::make_shared<EngineEnvironment>();
    env->workingFolder = platform::WorkingFolder::path();
    env->softwareText = platform::AppInfo::softwareText();
    env->textRed = m_textRed;
    env->textGreen = m_textGreen;
    env->textBlue = m_textBlue;
    env->watermark = m_watermark;
    m_env = env;

    // Must come before the worker starts: a true value left by the previous run would make the
    // first tick close this one, and clearing it later could erase the worker's own signal.
    m_status.setBoliao(false);
    m_controls.control(QStringLiteral("ProgressWheel1")).setVisible(true);
    // The largest 64-bit value serves as "nothing shown yet", so the first tick refreshes the text
    // area even when the revision has not moved.
    m_shownRevision = ~quint64(0);
    m_updatetimer.start();
    RangeControl& bar = m_controls.range(QStringLiteral("ProgressBar1"));
    bar.setValue(0);
    bar.setMaximum(list.rowCount());

    // The worker owns shared references, so nothing it reads can change or vanish under it.
    const bool pdf = isPdfMode(m_snapshot->outputMode);
    auto snapshot = m_snapshot;
    auto table = m_filelist;
    auto observer = m_rowStartObserver;
    JobStatus* status = &m_status;
    const int threads = m_threadCount > 0 ? m_threadCount : QThread::idealThreadCount();
    m_thread.reset(QThread::create([pdf, snapshot, table, env, observer, status, threads] {
        if (pdf) {
            // An exception leaving the thread function would terminate the program, so it becomes
            // a status line here. The two flags set afterwards are then reached in either case,
            // and the timer can close the run.
            try {
                processallpdf(*snapshot, *table, *status, *env);
            } catch (const std::exception& e) {
                status->addLine(unexpectedErrorLine(QString::fromLocal8Bit(e.what())));
            } catch (...) {
                status->addLine(unexpectedErrorLine(QStringLiteral("unknown error")));
            }
            status->setBoliao(true);
            status->setIsrunning(false);
            return;
        }
        ConversionDriver driver(*snapshot, *table, *status, *env);
        driver.setThreadCount(threads);
        driver.setRowStartObserver(observer);
        driver.processall();
    }));
    m_thread->setObjectName(pdf ? QStringLiteral("processallpdfthread")
                                : QStringLiteral("processallthread"));
    m_thread->start();
}

void ConversionController::startengine()
{
    const QString exiftool = platform::ToolLocator::exiftool();
    // Started detached, so the caller neither waits for the tool nor reads its answer.
    if (!exiftool.isEmpty())
        platform::ProcessRunner::startDetached(exiftool, {QStringLiteral("-ver")});
}

QString ConversionController::errorListFileName(const QDateTime& when)
{
    return QStringLiteral("QRVN Error List ") + when.toString(QStringLiteral("yyyy-MM-dd HHmmss"))
           + QStringLiteral(".txt");
}

void ConversionController::writeErrorList()
{
    TextControl& log = m_controls.text(QStringLiteral("statustext"));
    const QString folder = m_snapshot->msavein;
    const QString name = errorListFileName(QDateTime::currentDateTime());
    const QString content = m_status.errorlist() + QLatin1Char('\n');

    // Never replace an earlier list: two runs ending in the same second get "(2)", "(3)", ...
    QString path;
    bool written = false;
    for (int n = 1; n < 1000 && !written; ++n) {
        // chopped(4) takes off ".txt" before the number goes in: for n = 2, "List.txt" becomes
        // "List (2).txt".
        const QString candidate =
            n == 1 ? name : name.chopped(4) + QStringLiteral(" (%1).txt").arg(n);
        path = QDir(folder).absoluteFilePath(candidate);
        QFile file(path);
        // NewOnly makes the open fail when the name is taken, so checking and creating are one
        // step. If the file exists after a failure, the next number is tried; otherwise the folder
        // itself is the likely obstacle and more names would not help.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            break;
        }
        const QByteArray bytes = content.toUtf8();
        // The flush brings out errors that buffering would hide, such as a full disk, while the
        // partial file can still be removed.
        written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (!written) {
            file.remove();
            break;
        }
    }
    if (!written) {
        log.setText(QStringLiteral("The list of files which cannot be processed could not be saved in ")
                    + folder + QLatin1Char('\n') + log.text());
        return;
    }
    // Emptied only once the file holds the entries, so the next run does not list them again.
    m_status.setErrorlist(QString());
    log.setText(QStringLiteral("There are some files which cannot be processed. You can find the list at ")
                + QFileInfo(path).absoluteFilePath() + QLatin1Char('\n') + log.text());
}

void ConversionController::updatetimer_Action()
{
    TextControl& log = m_controls.text(QStringLiteral("statustext"));
    // The revision is read before the text. A line added between the two reads is then shown under
    // the older number, and the next tick refreshes again; in the opposite order that line could
    // be missed.
    const quint64 revision = m_status.textRevision();
    if (revision != m_shownRevision) {
        log.setText(m_status.texttoadd());
        m_shownRevision = revision;
    }
    RangeControl& bar = m_controls.range(QStringLiteral("ProgressBar1"));
    bar.setValue(m_status.nowvalue());
    if (!m_status.boliao())
        return;

    // The worker sets boliao as its last step but one; let it finish before we call the
    // run over, so the next Start never meets a thread still winding down.
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    // The worker may have added lines after the first read of this tick.
    if (m_status.textRevision() != m_shownRevision) {
        log.setText(m_status.texttoadd());
        m_shownRevision = m_status.textRevision();
    }
    // Runs after the join, when the worker can add no more entries. Messages are put above the
    // existing text, so "All Done" ends up over the note about the list.
    if (!m_status.errorlist().trimmed().isEmpty())
        writeErrorList();
    log.setText(QStringLiteral("\nAll Done\n") + log.text());
    bar.setValue(bar.maximum());
    m_controls.control(QStringLiteral("ProgressWheel1")).setVisible(false);
    m_status.setIsrunning(false);
    m_updatetimer.stop();
    // The closing lines live only in the text area: the next run's first tick replaces them.
    m_shownRevision = ~quint64(0);
    // Comes last, with the thread gone and the timer stopped, so a directly connected slot may
    // call dostart() at once.
    Q_EMIT runEnded();
}

}  // namespace qrvn
