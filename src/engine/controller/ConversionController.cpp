/*
 * Checks a start request, copies the settings and the input list, and hands JobHost a job that
 * runs either the PDF driver or a ConversionDriver on those copies. Control goes from dostart()
 * through conversionStartAllowed() to the host's start(), and returns through the run's end step
 * to endOfRun(), which saves the error list and drops the passwords. The job captures its inputs
 * by value instead of reaching back into the controller, so the controls and setters may change
 * during a run without affecting it.
 */
#include "engine/controller/ConversionController.h"

#include "engine/context/ConversionChoices.h"
#include "engine/run/ConversionDriver.h"
#include "inputlist/JobTable.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "platform/system/AppInfo.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/ToolLocator.h"
#include "platform/system/WorkingFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace qrvn {

// The snapshot and table start as empty objects, not null, because snapshot() and filelist()
// dereference them even before the first run.
ConversionController::ConversionController(ControlModel& controls, QObject* parent)
    : QObject(parent), m_controls(controls),
      m_host(controls, controlname::statustext, controlname::ProgressBar1),
      m_snapshot(std::make_shared<ConversionSnapshot>()), m_filelist(std::make_shared<JobTable>())
{
    connect(&m_host, &JobHost::runEnded, this, &ConversionController::runEnded);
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

bool conversionStartAllowed(ControlModel& controls, const StartRefusal& refuse,
                            ConversionStarter starter)
{
    // The starter decides the order as well as the wording: with no rows and a blank save-in
    // field, the toolbar reports the list, the controller the folder.
    const bool toolbar = starter == ConversionStarter::Toolbar;
    if (toolbar && !listHasRows(controls, controlname::Listbox1, refuse))
        return false;
    const QString saveInText = controls.text(controlname::savein).text();
    if (saveInText.trimmed().isEmpty()) {
        if (toolbar)
            refuse(QStringLiteral("Please Enter the Save In Folder Details before proceeding"),
                   controlname::savein);
        else
            refuse(QStringLiteral("Please Enter the Save In Folder Details Before Proceeding"),
                   controlname::saveinbtn);
        return false;
    }
    // Every output would fail in it one by one, with the system's bare "Not a directory".
    const QFileInfo saveIn(QDir::cleanPath(saveInText));
    // A path that does not exist passes; only an existing non-folder is refused.
    if (saveIn.exists() && !saveIn.isDir()) {
        refuse(QStringLiteral("The Save In Folder ") +
                   QDir::toNativeSeparators(saveIn.absoluteFilePath()) +
                   QStringLiteral(" is a File, not a Folder. Please Choose a Folder Before "
                                  "Proceeding"),
               controlname::saveinbtn);
        return false;
    }
    const OutputMode mode = outputModeOf(controls.popup(controlname::imageformat).selectedText());
    // Other modes ignore the merged-file name, so it may be blank there. A name of spaces alone
    // counts as blank.
    if ((mode == OutputMode::MergeMultipageTiff || mode == OutputMode::MergePdf) &&
        controls.text(controlname::combinefilename).text().trimmed().isEmpty()) {
        refuse(QStringLiteral("Please Enter the MultiTIFF/PDF Filename Before Proceeding"),
               controlname::combinefilename);
        return false;
    }
    if (!toolbar && controls.list(controlname::Listbox1).rowCount() == 0) {
        refuse(QStringLiteral("There is no file to process"), QString());
        return false;
    }
    return true;
}

void ConversionController::dostart()
{
    if (runActive())
        return;
    // Must come before any control is read, since the callback may still change the fields.
    if (m_beforeStart)
        m_beforeStart();
    const StartRefusal refusal = [this](const QString& text, const QString& focus) {
        refuse(text, focus);
    };
    if (!conversionStartAllowed(m_controls, refusal, ConversionStarter::Controller))
        return;
    const OutputMode mode = outputModeOf(m_controls.popup(controlname::imageformat).selectedText());
    const ListControl& list = m_controls.list(controlname::Listbox1);
    // A controller without the PDF driver refuses those modes rather than run nothing.
    const bool pdf = isPdfMode(mode);
    if (pdf && !m_pdfJob) {
        refuse(QStringLiteral("The PDF output modes are not available yet. Please choose "
                              "another output mode"),
               controlname::imageformat);
        return;
    }

    // Each run gets new objects instead of changes to the old ones, which an earlier job may still
    // share.
    m_snapshot = std::make_shared<const ConversionSnapshot>(populatesettings(m_controls));
    m_filelist = std::make_shared<const JobTable>(populatelist(list));
    auto env = std::make_shared<EngineEnvironment>();
    env->workingFolder = platform::WorkingFolder::path();
    env->softwareText = platform::AppInfo::softwareText();
    // The caption colour as it is when the run starts; a later pick reaches the next run.
    env->textRed = int(m_controls.range(controlname::mtextred).value());
    env->textGreen = int(m_controls.range(controlname::mtextgreen).value());
    env->textBlue = int(m_controls.range(controlname::mtextblue).value());
    // QImage is implicitly shared with copy on write, so a later setWatermark() leaves this run's
    // image as it was.
    env->watermark = m_watermark;

    // Shown only after the last possible refusal, because endOfRun() is what hides it again.
    m_controls.control(controlname::ProgressWheel1).setVisible(true);
    // The job holds shared references, so nothing it reads can change or vanish under it.
    std::shared_ptr<const ConversionSnapshot> snapshot = m_snapshot;
    // Local copies let the lambdas capture values, not `this`, so the worker thread reads no
    // members that the main thread may be setting.
    std::shared_ptr<const JobTable> table = m_filelist;
    std::shared_ptr<const EngineEnvironment> environment = env;
    std::function<void(qint64)> observer = m_rowStartObserver;
    const int threads = m_threadCount > 0 ? m_threadCount : QThread::idealThreadCount();
    const qint64 budget = m_memoryBudget;
    JobHost::Run run;
    if (pdf) {
        run.work = [snapshot, table, environment, threads, observer,
                    job = m_pdfJob](JobStatus& status) {
            job(*snapshot, *table, status, *environment, threads, observer);
        };
    } else {
        // The memory budget and the profile reach only this driver; a PdfJob has no parameters for
        // them.
        run.work = [snapshot, table, environment, observer, threads, budget,
                    profile = m_profile](JobStatus& status) {
            ConversionDriver driver(*snapshot, *table, status, *environment);
            driver.setProfile(profile);
            driver.setThreadCount(threads);
            driver.setMemoryBudget(budget);
            driver.setRowStartObserver(observer);
            driver.processall();
        };
    }
    run.threadName =
        pdf ? QStringLiteral("processallpdfthread") : QStringLiteral("processallthread");
    // One step per list row, counted now, so the bar's range stays that of this run.
    run.progressMaximum = list.rowCount();
    run.endStep = [this] { endOfRun(); };
    run.closingLine = QStringLiteral("\nAll Done");
    m_host.start(std::move(run));
}

void ConversionController::startengine()
{
    const QString exiftool = platform::ToolLocator::exiftool();
    if (!exiftool.isEmpty())
        platform::ProcessRunner::startUnwaited(exiftool, {QStringLiteral("-ver")});
}

QString ConversionController::errorListFileName(const QDateTime& when)
{
    // The time is written without colons, which Windows does not allow in file names: 14:07:09
    // becomes "140709".
    return QStringLiteral("QRVN Error List ") + when.toString(QStringLiteral("yyyy-MM-dd HHmmss")) +
           QStringLiteral(".txt");
}

void ConversionController::writeErrorList()
{
    TextControl& log = m_host.logControl();
    // Comes from the run's snapshot, so editing the save-in field during the run does not send the
    // list elsewhere.
    const QString folder = m_snapshot->msavein;
    const QString name = errorListFileName(m_clock());
    const QString content = status().errorlist() + QLatin1Char('\n');

    // Never replace an earlier list: two runs ending in the same second get "(2)", "(3)", ...
    QString path;
    bool written = false;
    for (int n = 1; n < 1000 && !written; ++n) {
        // chopped(4) takes off ".txt", so "X.txt" becomes "X (2).txt" at the second try.
        const QString candidate =
            n == 1 ? name : name.chopped(4) + QStringLiteral(" (%1).txt").arg(n);
        path = QDir(folder).absoluteFilePath(candidate);
        QFile file(path);
        // NewOnly makes the open itself fail when the file exists, which leaves no gap between a
        // check and the creation. An existing file leads to the next number; any other failure,
        // such as a missing folder, would recur under each name and ends the loop.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            break;
        }
        const QByteArray bytes = content.toUtf8();
        // Flushed before success is judged, since a full disk may show only when the buffer is
        // written out.
        written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (!written) {
            // Removes the partial file, so that no cut-off list is left to be taken for a whole
            // one.
            file.remove();
            break;
        }
    }
    if (!written) {
        log.prependLines(
            {QStringLiteral("The list of files which cannot be processed could not be saved in ") +
             folder});
        return;
    }
    // Cleared only once the file is written; after a failed save the list stays in the status.
    status().setErrorlist(QString());
    log.prependLines(
        {QStringLiteral(
             "There are some files which cannot be processed. You can find the list at ") +
         QFileInfo(path).absoluteFilePath()});
}

void ConversionController::endOfRun()
{
    if (!status().errorlist().trimmed().isEmpty())
        writeErrorList();
    // The run's passwords are not kept past it.
    auto table = std::make_shared<JobTable>(*m_filelist);
    table->clearPasswords();
    m_filelist = std::move(table);
    // "All Done" follows, as the run's closing line.
    RangeControl& bar = m_host.progressControl();
    // Set outright, whatever value the bar had reached.
    bar.setValue(bar.maximum());
    m_controls.control(controlname::ProgressWheel1).setVisible(false);
}

}  // namespace qrvn
