#pragma once

#include "jobs/ui/PageWindow.h"

#include <QObject>

#include <memory>

namespace qrvn {

class AutomatorController;

// The "PDF to TIFF Automator" page in the running window: its button (its caption following
// the engine) through AutomatorController, the controller's messages and the page's three
// folder fields. Main thread; the window outlives it. The destructor stops the engine and
// waits for its worker.
class AutomatorPage : public QObject
{
public:
    AutomatorPage(const PageWindow& window, QObject* parent = nullptr);
    ~AutomatorPage() override;

    AutomatorController& controller() const { return *m_controller; }

private:
    std::unique_ptr<AutomatorController> m_controller;
};

}  // namespace qrvn
