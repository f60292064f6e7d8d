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
    : QObject(parent), m_controls(controls), m_list(list),
      m_host(controls, cn::statustext, cn::ProgressBar1)
{
    connect(&m_host, &JobHost::runEnded, this, &AuditController::runEnded);
}

bool AuditController::dopagecountaudit(const QString& reportPath)
{
    if (m_host.runActive())
        return false;
    auto job = std::make_shared<AuditJob>();
    job->acountlist = AuditJob::rowsOf(m_list);
    if (job->acountlist.empty()) {
        Q_EMIT messageBox(QStringLiteral("The File List is Empty"), QString());
        return false;
    }
    job->countfilename = QFileInfo(reportPath).absoluteFilePath();
    job->locale = m_locale;

    // The audit's lines go on top of what the log shows now.
    m_host.status().setTexttoadd(m_controls.text(cn::statustext).text());
    m_controls.control(cn::ProgressWheel1).setVisible(true);
    auto written = std::make_shared<std::atomic<bool>>(false);
    JobHost::Run run;
    run.threadName = QStringLiteral("auditthreat");
    run.progressMaximum = qint64(job->acountlist.size());
    run.work = [job, written](JobStatus& status) {
        written->store(thewholeauditcountprocess(*job, status));
    };
    run.endStep = [this, job, written] {
        m_controls.control(cn::ProgressWheel1).setVisible(false);
        if (written->load() && m_opener && QFileInfo::exists(job->countfilename))
            m_opener->openReport(job->countfilename);
    };
    return m_host.start(std::move(run));
}

}  // namespace qrvn
