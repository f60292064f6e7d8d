#include "app/StartAction.h"

#include "engine/run/ConversionController.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/WindowLayout.h"

namespace qrvn {

namespace {

namespace cn = controlname;
using namespace Qt::StringLiterals;

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

}  // namespace

StartAction::StartAction(ControlModel& controls, ConversionController& conversion, QObject* parent)
    : QObject(parent), m_controls(controls), m_conversion(conversion)
{
}

void StartAction::setPageJob(Page page, PageJob job)
{
    this->job(page) = std::move(job);
}

PageJob& StartAction::job(Page page)
{
    switch (page) {
    case Optimizer:
        return m_optimizer;
    case FilenameChanger:
        return m_renaming;
    case Bates:
        return m_bates;
    case Merger:
        break;
    }
    return m_merger;
}

const PageJob* StartAction::jobOf(int page) const
{
    switch (page) {
    case Optimizer:
        return &m_optimizer;
    case FilenameChanger:
        return &m_renaming;
    case Bates:
        return &m_bates;
    case Merger:
        return &m_merger;
    default:
        return nullptr;
    }
}

bool StartAction::jobRunning(int page) const
{
    const PageJob* job = jobOf(page);
    return job ? job->isRunning() : m_conversion.runActive();
}

bool StartAction::isrunning() const
{
    return m_conversion.runActive() || m_optimizer.isRunning();
}

void StartAction::save()
{
    if (m_save)
        m_save();
}

void StartAction::start(int page)
{
    if (isrunning())
        return;
    switch (page) {
    case Optimizer:
        save();
        startOptimizer();
        break;
    case FilenameChanger:
        save();
        startRenaming();
        break;
    case Bates:
        save();
        startBates();
        break;
    case Merger:
        save();
        startMerger();
        break;
    default:
        startConversion();
        break;
    }
}

void StartAction::startConversion()
{
    const bool noRows = m_controls.list(cn::Listbox1).rowCount() == 0;
    const bool noFolder = blank(m_controls.text(cn::savein).text());
    if (noRows || noFolder) {
        // The conversion's before-start step saves on the way to a run; a refused press
        // saves here.
        save();
        if (noRows)
            Q_EMIT messageBox(u"There is Nothing to Process"_s, QString());
        else
            Q_EMIT messageBox(u"Please Enter the Save In Folder Details before proceeding"_s,
                              cn::savein);
        return;
    }
    m_conversion.dostart();
    if (m_conversion.runActive())
        Q_EMIT jobStarted(0);
}

void StartAction::startOptimizer()
{
    if (m_controls.list(cn::Listbox2).rowCount() == 0) {
        Q_EMIT messageBox(u"There is Nothing to Process"_s, QString());
        return;
    }
    if (blank(m_controls.text(cn::savein1).text())) {
        Q_EMIT messageBox(u"Please Select A Folder to Save the PDFs In"_s, cn::selectfolderbtm);
        return;
    }
    if (m_optimizer.isRunning())
        return;
    m_controls.text(cn::statustext1).setText(u"Starting the Compression Engine ...."_s);
    m_controls.control(cn::ProgressWheel1).setVisible(true);
    runJob(Optimizer);
    // Nothing runs after a refusal: the wheel goes again.
    if (!m_optimizer.isRunning())
        m_controls.control(cn::ProgressWheel1).setVisible(false);
}

void StartAction::startRenaming()
{
    if (m_controls.list(cn::Listbox3).rowCount() == 0) {
        Q_EMIT messageBox(u"There is Nothing to Process"_s, QString());
        return;
    }
    if (!m_controls.checkBox(cn::dontmesswiththelist).isChecked()) {
        const QString pattern = m_controls.text(cn::filenameformat).text().trimmed();
        bool unique = false;
        for (QStringView token : {u"{Filename}", u"{RunningNo}", u"{Date1}", u"{Date2}"})
            unique = unique || pattern.contains(token, Qt::CaseInsensitive);
        if (!unique) {
            Q_EMIT messageBox(u"The Filenames would need to be unique or else they will be "
                              u"overwritten by the last file"_s,
                              QString());
            m_controls.text(cn::statustext2)
                .prependLines({u"The Filename Format need to contain unique strings such as "
                               u"the Filename, Running No or Date"_s});
            return;
        }
    }
    runJob(FilenameChanger);
}

void StartAction::startBates()
{
    if (m_controls.list(cn::bateslist).rowCount() == 0) {
        Q_EMIT messageBox(u"There is Nothing to Process"_s, QString());
        return;
    }
    runJob(Bates);
}

void StartAction::startMerger()
{
    if (blank(m_controls.text(cn::mergesavein).text())) {
        Q_EMIT messageBox(u"Please Select the Save In Folder"_s, cn::mergeselectfolderbtn);
        return;
    }
    if (m_controls.list(cn::mergelist).rowCount() == 0) {
        Q_EMIT messageBox(u"There is Nothing to Process"_s, QString());
        return;
    }
    if (m_controls.popup(cn::mergemethod).selectedIndex() == 0) {
        if (m_mergecheckext)
            m_mergecheckext();
        if (blank(m_controls.text(cn::mergefilename).text())) {
            Q_EMIT messageBox(u"Please Enter the Merge All Filename"_s, cn::mergefilename);
            return;
        }
    }
    runJob(Merger);
}

void StartAction::runJob(Page page)
{
    PageJob& pageJob = job(page);
    // A run under way keeps its job table and worker: a second start is refused.
    if (pageJob.isRunning())
        return;
    if (!pageJob.isSet()) {
        Q_EMIT messageBox(
            u"Starting the %1 job is not built yet"_s.arg(WindowLayout::pageCaptions().value(page)),
            QString());
        return;
    }
    pageJob.start();
    if (pageJob.isRunning())
        Q_EMIT jobStarted(page);
}

}  // namespace qrvn
