/*
 * Both presses arrive through one window signal and end in openPanel(), which passes an accepted
 * colour to batescolorpicker_ColorSelected() to be stored in four range controls.
 */
#include "app/ui/BatesColourPicker.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ui/MainWindow.h"

namespace qrvn {

namespace cn = controlname;

BatesColourPicker::BatesColourPicker(MainWindow& window, Panel panel, QObject* parent)
    : QObject(parent), m_window(window), m_panel(std::move(panel))
{
    connect(&m_window, &MainWindow::buttonPressed, this, [this](const QString& name) {
        if (name == cn::batescolor)
            batescolor_MouseDown(0, 0);
        else if (name == cn::Button1)
            Button1_Pressed();
    });
}

bool BatesColourPicker::batescolor_MouseDown(int, int)
{
    openPanel();
    return false;
}

void BatesColourPicker::Button1_Pressed()
{
    openPanel();
}

void BatesColourPicker::batescolorpicker_ColorSelected(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    ControlModel& controls = m_window.controls();
    controls.range(cn::bred).setValue(rgb.red());
    controls.range(cn::bgreen).setValue(rgb.green());
    controls.range(cn::bblue).setValue(rgb.blue());
    // Packed as 0xAARRGGBB, so opaque red is 0xFFFF0000; openPanel() reads it back with
    // fromRgba(), since fromRgb() would drop the alpha.
    controls.range(cn::batescolor).setValue(rgb.rgba());
}

void BatesColourPicker::openPanel()
{
    // Calling an empty std::function would throw, so a press without a panel does nothing.
    if (!m_panel)
        return;
    const QColor current =
        QColor::fromRgba(QRgb(m_window.controls().range(cn::batescolor).value()));
    // A panel closed without a choice leaves all four controls unchanged.
    if (const std::optional<QColor> picked =
            m_panel(QStringLiteral("Please Pick the Text Color"), current))
        batescolorpicker_ColorSelected(*picked);
}

}  // namespace qrvn
