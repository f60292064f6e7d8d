#pragma once

#include "app/ui/ListMenu.h"
#include "jobs/ui/PageWindow.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace qrvn {

class ToolList;

// A tool list ("PDF Optimizer", "Bates Numbering", "PDF Merger") bound to the window on its
// page: drops on it (added once the drop event has returned; a second drop before that
// replaces the waiting files), the toolbar's "Load Files" and "Load Folders" of the page
// through the window's dialogs (opened in the shell's start folder, the choice its
// `thefolder` then), and its context menu; the list counter follows every change. The list
// outlives the binding. Main thread.
class ToolListBinding : public QObject
{
public:
    ToolListBinding(const PageWindow& window, int page, ToolList& list, listmenu::Menu menu,
                    QObject* parent = nullptr);

    // A drop waits for its files to be added.
    bool adding() const { return m_drop.has_value(); }

private:
    void addDropped();

    PageWindow m_window;
    ToolList& m_list;
    std::optional<QStringList> m_drop;
};

// The context menu of the Bates and merge lists: "Quick Preview" opens the selected row's
// file on the desktop, "Remove" removes the row; both greyed out while no row is selected.
listmenu::Menu quickPreviewMenu(const PageWindow& window, ToolList& list);

// A folder field of a tool page and its button: a folder dropped on the field, or chosen
// through the button's dialog `title`, fills the field (`folderfield::choose`, its bookmark
// written with `bookmark`). `startsThere`: the dialog opens in `thefolder` (else Documents),
// not where the platform's dialog opens by itself; `setsIt`: the choice becomes `thefolder`.
struct FolderFieldButton
{
    QString field;
    QString button;
    QString title;
    bool bookmark;
    bool startsThere;
    bool setsIt;
};
// Binds `fields` for as long as `context` lives.
void bindFolderFields(const PageWindow& window, QObject* context,
                      std::initializer_list<FolderFieldButton> fields);

}  // namespace qrvn
