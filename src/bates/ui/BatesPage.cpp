/*
 * Assembles the page from a list, a controller and two helpers that bind them to the window. The
 * list comes first because the binding and its preview menu work on it, and the controller must
 * exist before its Start is plugged into the shell. Once built, the page only hands out its parts
 * and answers whether files are still being added.
 */
#include "bates/ui/BatesPage.h"

#include "app/ui/AppShell.h"
#include "app/ui/BatesColourPicker.h"
#include "app/ui/WindowPasswordPrompt.h"
#include "bates/BatesController.h"
#include "bates/BatesList.h"
#include "inputlist/ToolList.h"
#include "inputlist/ui/ToolListBinding.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ui/DialogService.h"
#include "mainwindow/ui/MainWindow.h"

namespace qrvn {

namespace cn = controlname;
using namespace Qt::StringLiterals;

BatesPage::BatesPage(const PageWindow& window, QObject* parent)
    : QObject(parent),
      m_list(std::make_unique<ToolList>(window.window.controls(), batesListLayout(),
                                        window.shell.passwordPrompt())),
      m_controller(std::make_unique<BatesController>(window.window.controls()))
{
    // Holds a reference to the list; m_list is declared before m_binding, so the binding is
    // destroyed first.
    m_binding = std::make_unique<ToolListBinding>(window, StartAction::Bates, *m_list,
                                                  quickPreviewMenu(window, *m_list));
    plugPageJob(window.shell, StartAction::Bates, *m_controller,
                [this] { m_controller->dostart(); });
    window.styleSelection(cn::bateslist, 14);
    bindFolderFields(window, this,
                     {{cn::batessavein, cn::Button2, u"Save Files in ..."_s, true, true, true}});
    MainWindow& w = window.window;
    DialogService& dialogs = window.dialogs;
    // Captures the window and the dialogs themselves, not the PageWindow parameter, so both must
    // outlive the picker.
    m_colour = std::make_unique<BatesColourPicker>(
        w, [&w, &dialogs](const QString& title, const QColor& initial) {
            return dialogs.colour(&w, title, initial);
        });
}

// Defined here, where the types that the header only forward-declares are complete, as unique_ptr
// needs to delete them.
BatesPage::~BatesPage() = default;

bool BatesPage::adding() const
{
    return m_binding->adding();
}

}  // namespace qrvn
