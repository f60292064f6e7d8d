/*
 * Routes a Start press to the conversion or to one of four tool pages, each holding a checks
 * function and a PageJob. A tool page's press saves first, then runs the checks, then the job; the
 * conversion saves at a different point. Refusals leave as messageBox signals, and jobStarted
 * follows only when the job reports itself running after its start call.
 */
#include "app/StartAction.h"

#include "engine/controller/ConversionController.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/WindowLayout.h"

namespace qrvn {

namespace {

namespace cn = controlname;
using namespace Qt::StringLiterals;

}  // namespace

StartAction::StartAction(ControlModel& controls, ConversionController& conversion, QObject* parent)
    : QObject(parent), m_controls(controls), m_conversion(conversion)
{
}

void StartAction::setPageChecks(Page page, StartChecks checks)
{
    toolPage(page).checks = checks;
}

void StartAction::setPageJob(Page page, PageJob job)
{
    toolPage(page).job = std::move(job);
}

// Merger leaves the switch, so the function returns a reference for any value, even an int cast to
// Page that matches no enumerator.
StartAction::ToolPage& StartAction::toolPage(Page page)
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

// A null result marks a page without a job of its own, such as 0, 1 or 5, which callers treat as
// the conversion's.
const StartAction::ToolPage* StartAction::toolPageOf(int page) const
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
    const ToolPage* tool = toolPageOf(page);
    return tool ? tool->job.isRunning() : m_conversion.runActive();
}

// Renaming, Bates and merge runs do not count here; a second start of those is stopped in runJob.
bool StartAction::isrunning() const
{
    return m_conversion.runActive() || m_optimizer.job.isRunning();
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
    if (toolPageOf(page)) {
        save();
        startToolPage(Page(page));
    } else {
        startConversion();
    }
}

void StartAction::startConversion()
{
    // The conversion's before-start step saves on the way to a run; a refused press saves
    // here, before its message.
    const StartRefusal refuse = [this](const QString& text, const QString& focus) {
        save();
        Q_EMIT messageBox(text, focus);
    };
    if (!conversionStartAllowed(m_controls, refuse, ConversionStarter::Toolbar))
        return;
    m_conversion.dostart();
    // Whether a run really began is read back from the controller, so a start that came to nothing
    // sends no signal.
    if (m_conversion.runActive())
        Q_EMIT jobStarted(0);
}

void StartAction::startToolPage(Page page)
{
    const StartChecks checks = toolPage(page).checks;
    const StartRefusal refuse = [this](const QString& text, const QString& focus) {
        Q_EMIT messageBox(text, focus);
    };
    if (checks && !checks(m_controls, refuse))
        return;
    if (page != Optimizer) {
        runJob(page);
        return;
    }
    // Leaving here keeps the status text and wheel of a run under way untouched; the same test in
    // runJob would come after both were changed.
    if (m_optimizer.job.isRunning())
        return;
    m_controls.text(cn::statustext1).setText(u"Starting the Compression Engine ...."_s);
    m_controls.control(cn::ProgressWheel1).setVisible(true);
    runJob(Optimizer);
    // Nothing runs after a refusal: the wheel goes again.
    if (!m_optimizer.job.isRunning())
        m_controls.control(cn::ProgressWheel1).setVisible(false);
}

void StartAction::runJob(Page page)
{
    PageJob& pageJob = toolPage(page).job;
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
