/*
 * Delegates report opening to AppShell::openFile(), so its path checks and messages apply.
 */
#include "app/ui/DesktopReportOpener.h"

#include "app/ui/AppShell.h"

namespace qrvn {

void DesktopReportOpener::openReport(const QString& path)
{
    m_shell.openFile(path);
}

}  // namespace qrvn
