/*
 * Connects the page's controls to one AutomatorController, and all of the wiring happens in the
 * constructor. Presses of the start button reach the controller by control name, while its
 * messages go out to the shell and its caption changes to the button. After construction the page
 * acts only through these signals.
 */
#include "automator/ui/AutomatorPage.h"

#include "app/ui/AppShell.h"
#include "automator/AutomatorController.h"
#include "inputlist/ui/ToolListBinding.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ui/MainWindow.h"
#include "mainwindow/ui/WidgetFactory.h"

#include <QAbstractButton>

namespace qrvn {

namespace cn = controlname;
using namespace Qt::StringLiterals;

AutomatorPage::AutomatorPage(const PageWindow& window, QObject* parent)
    : QObject(parent), m_controller(std::make_unique<AutomatorController>(window.window.controls()))
{
    bindFolderFields(
        window, this,
        {{cn::AutoHotFolder, cn::ahotbtn, u"Check PDF Files in ..."_s, false, false, true},
         {cn::autoMovetoFolder, cn::amovebtn, u"Save Original To ..."_s, false, false, true},
         {cn::autosavein, cn::asavebtn, u"Save TIFF Files in ..."_s, false, false, true}});
    connect(m_controller.get(), &AutomatorController::messageBox, &window.shell,
            &AppShell::message);
    connect(&window.window, &MainWindow::buttonPressed, this, [this](const QString& name) {
        if (name == cn::autoStartbtn)
            m_controller->autoStartbtn_Pressed();
    });
    // Stays last because a missing button ends the constructor: the folder fields, messages and
    // press handling above work without it.
    auto* button = qobject_cast<QAbstractButton*>(window.window.widget(cn::autoStartbtn));
    if (!button)
        return;
    // Set once by hand, since the signal below reports only later changes.
    button->setText(WidgetFactory::buttonCaption(m_controller->buttonCaption()));
    // With the button as context, the connection ends when the button is deleted, so the captured
    // pointer is never used afterwards.
    connect(m_controller.get(), &AutomatorController::buttonCaptionChanged, button,
            [button](const QString& caption) {
                button->setText(WidgetFactory::buttonCaption(caption));
            });
}

AutomatorPage::~AutomatorPage() = default;

}  // namespace qrvn
