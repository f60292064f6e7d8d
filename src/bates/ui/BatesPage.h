#pragma once

#include "jobs/ui/PageWindow.h"

#include <QObject>

#include <memory>

namespace qrvn {

class BatesColourPicker;
class BatesController;
class ToolList;
class ToolListBinding;

// The "Bates Numbering" page in the running window: its list (Quick Preview and Remove in its
// menu, the selected row standing out), its Start through BatesController, the colour
// picker of its swatch and its save-in folder field. Main thread; the window outlives it.
class BatesPage : public QObject
{
public:
    BatesPage(const PageWindow& window, QObject* parent = nullptr);
    ~BatesPage() override;

    ToolList& list() const { return *m_list; }
    BatesController& controller() const { return *m_controller; }
    BatesColourPicker& colour() const { return *m_colour; }
    // A drop waits for its files to be added.
    bool adding() const;

private:
    std::unique_ptr<ToolList> m_list;
    std::unique_ptr<BatesController> m_controller;
    std::unique_ptr<ToolListBinding> m_binding;
    std::unique_ptr<BatesColourPicker> m_colour;
};

}  // namespace qrvn
