#pragma once

#include "jobs/ui/PageWindow.h"

#include <QObject>

#include <memory>

namespace qrvn {

class RenameController;

// The "Filename Changer" page in the running window: its list (in-place edits of the new
// name, drops, the menu, keys that make the typed names the user's), the toolbar's "Load
// Files" and "Load Folders" and the routines "preview", "changecaseonly", "loadcsv" and
// "savecsv" through the window's dialogs, its Start through RenameController (the page tabs
// held while files are renamed) and the pattern fields' editor. Main thread; the window
// outlives it.
class RenamePage : public QObject
{
public:
    RenamePage(const PageWindow& window, QObject* parent = nullptr);
    ~RenamePage() override;

    RenameController& controller() const { return *m_controller; }

protected:
    // Keys pressed in the rename list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindList();
    void savecsv();

    PageWindow m_window;
    std::unique_ptr<RenameController> m_controller;
};

}  // namespace qrvn
