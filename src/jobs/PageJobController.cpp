/*
 * Ties a page's job host to its controls: it passes on the host's end-of-run signal and decides
 * whether a Start may go ahead, reporting refusals by message and focus.
 */
#include "jobs/PageJobController.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

namespace qrvn {

PageJobController::PageJobController(ControlModel& controls, const QString& logControl,
                                     QObject* parent)
    : QObject(parent), m_controls(controls), m_host(controls, logControl, controlname::ProgressBar1)
{
    connect(&m_host, &JobHost::runEnded, this, &PageJobController::runEnded);
}

void PageJobController::refuse(const QString& text, const QString& focus)
{
    Q_EMIT messageBox(text, focus);
    if (!focus.isEmpty())
        m_controls.setFocus(focus);
}

// True only clears the way; nothing is started here. The hook runs before the checks, so they see
// the controls as it left them, and a missing check counts as passed.
bool PageJobController::beginStart(const QString& busyText, StartChecks checks)
{
    // A second Start would change what the running job reads: refuse it.
    if (runActive()) {
        if (!busyText.isEmpty())
            refuse(busyText, QString());
        return false;
    }
    if (m_beforeStart)
        m_beforeStart();
    return !checks || checks(m_controls, [this](const QString& text, const QString& focus) {
        refuse(text, focus);
    });
}

}  // namespace qrvn
