/*
 * Wires the merger page together: the list and the controller work on the window's control model,
 * the binding joins the list to the window, and the shell's start action leads to the controller's
 * dostart. The constructor does all of this once; afterwards the page mainly owns the objects and
 * hands them out.
 */
#include "merge/ui/MergePage.h"

#include "app/ui/AppShell.h"
#include "app/ui/FocusLostHandler.h"
#include "app/ui/WindowPasswordPrompt.h"
#include "inputlist/ToolList.h"
#include "inputlist/ui/ToolListBinding.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ui/MainWindow.h"
#include "merge/MergeController.h"
#include "merge/MergeFileName.h"
#include "merge/MergeList.h"

namespace qrvn {

namespace cn = controlname;
using namespace Qt::StringLiterals;

MergePage::MergePage(const PageWindow& window, QObject* parent)
    : QObject(parent), m_list(std::make_unique<ToolList>(window.window.controls(),
                                                         mergeListLayout(window.window.controls()),
                                                         window.shell.passwordPrompt())),
      m_controller(std::make_unique<MergeController>(window.window.controls()))
{
    // The binding holds on to the list it is given, and as the last member declared it is
    // destroyed before the list and the controller.
    m_binding = std::make_unique<ToolListBinding>(window, StartAction::Merger, *m_list,
                                                  quickPreviewMenu(window, *m_list));
    plugPageJob(window.shell, StartAction::Merger, *m_controller,
                [this] { m_controller->dostart(); });
    ControlModel& controls = window.window.controls();
    FocusLostHandler::install(window.window.widget(cn::mergefilename),
                              [&controls] { mergecheckext(controls); });
    bindFolderFields(
        window, this,
        {{cn::mergesavein, cn::mergeselectfolderbtn, u"Save Files in ..."_s, true, true, true}});
}

// Defined here because the header only forward-declares the owned classes, and unique_ptr needs
// the complete types to delete them.
MergePage::~MergePage() = default;

bool MergePage::adding() const
{
    return m_binding->adding();
}

}  // namespace qrvn
