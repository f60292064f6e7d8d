#pragma once

#include "jobs/PageJobController.h"

#include <QLocale>

namespace qrvn {

class ConversionList;
class ReportOpener;

// The start and end of the page-count audit, on the main thread. The shell asks for the
// report's path (offering AuditReport::defaultFileName) and then calls dopagecountaudit;
// the audit runs on the controller's JobHost, which mirrors its lines on top of "statustext"
// and its progress into "ProgressBar1", with "ProgressWheel1" shown while it runs. At the end
// the wheel is hidden and, when the report was written and an opener is set, the report
// is opened.
class AuditController : public PageJobController
{
public:
    AuditController(ControlModel& controls, const ConversionList& list, QObject* parent = nullptr);

    // Starts an audit of the list's rows into `reportPath`. Refuses an empty list with the
    // message "The File List is Empty". A call while an audit runs is ignored (false), so
    // the running audit keeps its table, report and log.
    bool dopagecountaudit(const QString& reportPath);

    // Who opens the written report; none (the default) leaves it written only. Not owned.
    void setReportOpener(ReportOpener* opener) { m_opener = opener; }
    // The locale of the report's date-time texts; the system's by default.
    void setLocale(const QLocale& locale) { m_locale = locale; }

private:
    const ConversionList& m_list;
    ReportOpener* m_opener = nullptr;
    QLocale m_locale;
};

}  // namespace qrvn
