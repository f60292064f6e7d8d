#pragma once

#include "jobs/ui/PageWindow.h"

#include <QObject>

#include <memory>

namespace qrvn {

class AuditController;
class DesktopReportOpener;

// The page-count audit in the running window: the routine "savepagecount" (the report's
// path asked for through the window's dialogs, an empty list refused before any dialog), the
// audit through AuditController, its messages, and its report opened on the desktop. Main
// thread; the window outlives it.
class AuditPage : public QObject
{
public:
    AuditPage(const PageWindow& window, QObject* parent = nullptr);
    ~AuditPage() override;

    AuditController& controller() const { return *m_controller; }

private:
    void savepagecount();

    PageWindow m_window;
    std::unique_ptr<DesktopReportOpener> m_opener;
    std::unique_ptr<AuditController> m_controller;
};

}  // namespace qrvn
