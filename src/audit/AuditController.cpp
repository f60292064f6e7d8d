/*
 * Turns an audit request into one background run. Rows, path and locale are first copied into a
 * shared job, so the work needs neither the list nor the controller; the work and the end step
 * share that job and a flag telling whether the report was written.
 */
#include "audit/AuditController.h"

#include "audit/PageCountAudit.h"
#include "audit/ReportOpener.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/Controls.h"

#include <QFileInfo>

#include <atomic>
#include <memory>

namespace qrvn {

namespace cn = controlname;

AuditController::AuditController(ControlModel& controls, const ConversionList& list,
                                 QObject* parent)
    : PageJobController(controls, cn::statustext, parent), m_list(list)
{
}

bool AuditController::dopagecountaudit(const QString& reportPath)
{
    if (!beginStart())
        return false;
    auto job = std::make_shared<AuditJob>();
    job->acountlist = AuditJob::rowsOf(m_list);
    if (job->acountlist.empty()) {
        refuse(QStringLiteral("The File List is Empty"), QString());
        return false;
    }
    // Made absolute now, so a relative "out.csv" keeps meaning the folder that was current at the
    // start, for writing and opening alike.
    job->countfilename = QFileInfo(reportPath).absoluteFilePath();
    job->locale = m_locale;

    // The audit's lines go on top of what the log shows now.
    host().status().setTexttoadd(controls().text(cn::statustext).text());
    controls().control(cn::ProgressWheel1).setVisible(true);
    auto written = std::make_shared<std::atomic<bool>>(false);
    JobHost::Run run;
    run.threadName = QStringLiteral("auditthreat");
    run.progressMaximum = qint64(job->acountlist.size());
    run.work = [job, written](JobStatus& status) {
        written->store(thewholeauditcountprocess(*job, status));
    };
    run.endStep = [this, job, written] {
        // Hidden first, whether or not the audit succeeded. The report is opened only if it was
        // written and still exists.
        controls().control(cn::ProgressWheel1).setVisible(false);
        if (written->load() && m_opener && QFileInfo::exists(job->countfilename))
            m_opener->openReport(job->countfilename);
    };
    return host().start(std::move(run));
}

}  // namespace qrvn
