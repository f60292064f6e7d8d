#pragma once

#include "jobs/JobHost.h"
#include "jobs/StartRefusal.h"

#include <QObject>

#include <functional>

namespace qrvn {

class ControlModel;

// What the Start of a tool page ("PDF Merger", "Bates Numbering", ...) shares, headless:
// the page's own JobHost (its log control and the shared progress bar), the message boxes
// of a refused Start, the window's before-start step, and the refusal of a second Start
// while the page's job runs. A page's controller checks its page and starts its job on
// host(). Main thread.
class PageJobController : public QObject
{
    Q_OBJECT
public:
    PageJobController(ControlModel& controls, const QString& logControl, QObject* parent = nullptr);

    // Runs at every Start before the checks (the window saves its settings there).
    void setBeforeStart(std::function<void()> beforeStart)
    {
        m_beforeStart = std::move(beforeStart);
    }

    bool runActive() const { return m_host.runActive(); }
    JobStatus& status() { return m_host.status(); }
    QTimer& updatetimer() { return m_host.updatetimer(); }

Q_SIGNALS:
    // A modal message of a Start; `focus` names the control that gets the focus ("" for none).
    void messageBox(const QString& text, const QString& focus);
    // The end steps of a run have run.
    void runEnded();

protected:
    // The start of every Start: false while the job runs (with `busyText` in a message box,
    // or silently when it is empty), else runs the before-start step and then the page's
    // `checks` (none: true), refused as message boxes.
    bool beginStart(const QString& busyText = QString(), StartChecks checks = nullptr);
    void refuse(const QString& text, const QString& focus);

    JobHost& host() { return m_host; }
    ControlModel& controls() const { return m_controls; }

private:
    ControlModel& m_controls;
    JobHost m_host;
    std::function<void()> m_beforeStart;
};

}  // namespace qrvn
