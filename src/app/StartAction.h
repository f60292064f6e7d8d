#pragma once

#include "app/PageJob.h"

#include <QObject>
#include <QString>

#include <functional>

namespace qrvn {

class ControlModel;
class ConversionController;

// The toolbar's "Start": saves the settings, checks the selected page's list, folders and
// names, reports the first failed check in a message box (and moves the focus), and
// otherwise starts the page's job. The "Control Center", "Preferences" and automator pages
// start the conversion. A press while the conversion or the optimizer runs does nothing at
// all, and no job is ever started a second time while its run is under way. Main thread.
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
    // Normalises the merged-output name before the "Merge All" check (the merger's
    // `mergecheckext`).
    void setMergeCheck(std::function<void()> mergecheckext)
    {
        m_mergecheckext = std::move(mergecheckext);
    }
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
    void startConversion();
    void startOptimizer();
    void startRenaming();
    void startBates();
    void startMerger();
    // Hands over to the page's job, or refuses when it is not built yet or still runs.
    void runJob(Page page);
    void save();
    PageJob& job(Page page);
    const PageJob* jobOf(int page) const;

    ControlModel& m_controls;
    ConversionController& m_conversion;
    std::function<void()> m_save;
    std::function<void()> m_mergecheckext;
    PageJob m_optimizer;
    PageJob m_renaming;
    PageJob m_bates;
    PageJob m_merger;
};

}  // namespace qrvn
