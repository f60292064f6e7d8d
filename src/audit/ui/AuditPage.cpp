/*
 * Connects the page-count routine of the window to the audit controller. The constructor wires the
 * controller's messages and run end to the shell and registers the routine; the routine then asks
 * for a path and starts the audit.
 */
#include "audit/ui/AuditPage.h"

#include "app/ui/AppShell.h"
#include "app/ui/DesktopReportOpener.h"
#include "audit/AuditController.h"
#include "audit/AuditReport.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ui/DialogService.h"
#include "mainwindow/ui/MainWindow.h"

#include <QDateTime>

namespace qrvn {

namespace cn = controlname;
using namespace Qt::StringLiterals;

AuditPage::AuditPage(const PageWindow& window, QObject* parent)
    : QObject(parent), m_window(window),
      m_opener(std::make_unique<DesktopReportOpener>(window.shell)),
      m_controller(std::make_unique<AuditController>(window.window.controls(), window.shell.list()))
{
    // The controller gets a plain pointer. m_opener is declared before m_controller and is
    // therefore destroyed after it.
    m_controller->setReportOpener(m_opener.get());
    connect(m_controller.get(), &PageJobController::messageBox, &window.shell, &AppShell::message);
    connect(m_controller.get(), &PageJobController::runEnded, &window.shell,
            &AppShell::jobStateChanged);
    window.shell.setRoutine(u"savepagecount"_s, -1, [this] { savepagecount(); });
}

AuditPage::~AuditPage() = default;

void AuditPage::savepagecount()
{
    // An empty list is refused by the audit itself, before any dialog.
    if (m_window.window.controls().list(cn::Listbox1).rowCount() == 0) {
        m_controller->dopagecountaudit(QString());
        return;
    }
    QString path = m_window.dialogs.saveFile(
        &m_window.window, u"Save Report to ...."_s, u"CSV Files (*.csv)"_s,
        AuditReport::defaultFileName(QDateTime::currentDateTime(), QLocale()));
    if (path.isEmpty())
        return;
    // "report" becomes "report.csv", while "report.CSV" stays as typed.
    if (!path.endsWith(u".csv"_s, Qt::CaseInsensitive))
        path += u".csv"_s;
    // The shell hears of the start here and of the end through runEnded.
    if (m_controller->dopagecountaudit(path))
        m_window.shell.jobStateChanged();
}

}  // namespace qrvn
