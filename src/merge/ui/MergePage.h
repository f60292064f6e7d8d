#pragma once

#include "jobs/ui/PageWindow.h"

#include <QObject>

#include <memory>

namespace qrvn {

class MergeController;
class ToolList;
class ToolListBinding;

// The "PDF Merger" page in the running window: its list (Quick Preview and Remove in its
// menu), its Start through MergeController, the "Merge All" name normalised when it loses the
// focus, and its save-in folder field. Main thread; the window outlives it.
class MergePage : public QObject
{
public:
    MergePage(const PageWindow& window, QObject* parent = nullptr);
    ~MergePage() override;

    ToolList& list() const { return *m_list; }
    MergeController& controller() const { return *m_controller; }
    // A drop waits for its files to be added.
    bool adding() const;

private:
    std::unique_ptr<ToolList> m_list;
    std::unique_ptr<MergeController> m_controller;
    std::unique_ptr<ToolListBinding> m_binding;
};

}  // namespace qrvn
