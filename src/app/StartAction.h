#pragma once

#include "app/PageJob.h"
#include "jobs/StartRefusal.h"

#include <QObject>
#include <QString>

#include <functional>

namespace qrvn {

class ControlModel;
class ConversionController;

// The toolbar's "Start": saves the settings, runs the selected page's checks (its list,
// folders and names: the checks its controller makes too), reports the first failed check
// in a message box (and moves the focus), and otherwise starts the page's job. The "Control
// Center", "Preferences" and automator pages start the conversion. A press while the
// conversion or the optimizer runs does nothing at all, and no job is ever started a second
// time while its run is under way. Main thread.
class StartAction : public QObject
{
    Q_OBJECT
public:
    // The pages with a job of their own behind Start.
    enum Page { Optimizer = 2, FilenameChanger = 3, Bates = 4, Merger = 6 };

    // `controls` and `conversion` outlive the action.
    StartAction(ControlModel& controls, ConversionController& conversion,
                QObject* parent = nullptr);

    // Saves the settings (typed fields followed first). Run on every accepted press; on the
    // conversion's pages the conversion's before-start step runs it when the checks pass,
    // so the settings are saved once either way.
    void setSaveSettings(std::function<void()> save) { m_save = std::move(save); }
    // Plugs a tool page's checks in (run on the controls given above); a page without them
    // starts its job unchecked.
    void setPageChecks(Page page, StartChecks checks);
    // Plugs a tool page's job in.
    void setPageJob(Page page, PageJob job);

    // The job of a page runs (the conversion for the pages without a job of their own).
    bool jobRunning(int page) const;
    // The conversion or the optimizer runs: the guarded items ignore their presses.
    bool isrunning() const;

    // The press, for the page with index `page`.
    void start(int page);

Q_SIGNALS:
    // A modal message; `focus` names the control that gets the focus after it ("" for none).
    void messageBox(const QString& text, const QString& focus);
    // A page's job was started (the toolbar follows the jobs' state from here).
    void jobStarted(int page);

private:
    // What Start runs on a tool page.
    struct ToolPage
    {
        StartChecks checks = nullptr;
        PageJob job;
    };

    void startConversion();
    // The page's checks, then its job.
    void startToolPage(Page page);
    // Hands over to the page's job, or refuses when it is not built yet or still runs.
    void runJob(Page page);
    void save();
    ToolPage& toolPage(Page page);
    const ToolPage* toolPageOf(int page) const;

    ControlModel& m_controls;
    ConversionController& m_conversion;
    std::function<void()> m_save;
    ToolPage m_optimizer;
    ToolPage m_renaming;
    ToolPage m_bates;
    ToolPage m_merger;
};

}  // namespace qrvn
