#pragma once

#include "app/ui/ListMenu.h"
#include "jobs/ui/PageWindow.h"

#include <QObject>

#include <memory>

namespace qrvn {

class OptimizerController;
class ToolList;
class ToolListBinding;

// The "PDF Optimizer" page in the running window: its list (its menu, the double-click
// preview, each finished row shown selected and standing out), its Start through
// OptimizerController and its save-in folder field. Main thread; the window outlives it.
class OptimizerPage : public QObject
{
public:
    OptimizerPage(const PageWindow& window, QObject* parent = nullptr);
    ~OptimizerPage() override;

    ToolList& list() const { return *m_list; }
    OptimizerController& controller() const { return *m_controller; }
    // A drop waits for its files to be added.
    bool adding() const;

private:
    // The list's menu: "Delete from List", then "Preview Original PDF" (the row's source)
    // and "Preview Compressed PDF" (the file of the source's name in the save-in folder,
    // offered once there is one); all greyed out while no row is selected.
    listmenu::Menu menu();

    PageWindow m_window;
    std::unique_ptr<ToolList> m_list;
    std::unique_ptr<OptimizerController> m_controller;
    std::unique_ptr<ToolListBinding> m_binding;
};

}  // namespace qrvn
