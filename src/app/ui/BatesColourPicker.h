#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qrvn {

class MainWindow;

// The stamp colour of the "Bates Numbering" page. A press on the swatch `batescolor` or on
// the "Select Color" button `Button1` opens the colour panel at the swatch's colour; the
// colour picked becomes the swatch's fill `batescolor`, transparency included (what the next
// Bates run stamps with), and its red, green and blue go into `bred`, `bgreen` and `bblue`
// (what the settings keep). The window paints the swatch from that fill whoever sets it, a
// pick or the settings' loaders.
//
// Main thread; the window outlives it.
class BatesColourPicker : public QObject
{
    Q_OBJECT
public:
    // Shows a colour panel titled `title` that starts at `initial` and offers transparency;
    // nullopt when it is closed without a choice. Returns once answered.
    using Panel = std::function<std::optional<QColor>(const QString& title, const QColor& initial)>;

    BatesColourPicker(MainWindow& window, Panel panel, QObject* parent = nullptr);

    // The panel the next presses open.
    void setPanel(Panel panel) { m_panel = std::move(panel); }

    // A press on the swatch (its position is not used): opens the panel. False: the press is
    // not claimed.
    bool batescolor_MouseDown(int x, int y);
    // "Select Color": opens the panel as a press on the swatch does.
    void Button1_Pressed();
    // A colour picked in the panel.
    void batescolorpicker_ColorSelected(const QColor& colour);

private:
    void openPanel();

    MainWindow& m_window;
    Panel m_panel;
};

}  // namespace qrvn
