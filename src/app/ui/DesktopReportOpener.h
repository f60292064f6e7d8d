#pragma once

#include "audit/ReportOpener.h"

namespace qrvn {

class AppShell;

// Opens a written audit report in the desktop's viewer for its type, through the shell's
// opener (QDesktopServices unless the shell was given another), so tests and the UI
// driver see the request without a viewer starting. Main thread; the shell outlives it.
class DesktopReportOpener : public ReportOpener
{
public:
    explicit DesktopReportOpener(AppShell& shell) : m_shell(shell) {}

    void openReport(const QString& path) override;

private:
    AppShell& m_shell;
};

}  // namespace qrvn
