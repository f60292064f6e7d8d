#pragma once

#include "mainwindow/LayoutEntry.h"

#include <QFont>

class QWidget;

namespace qrvn {

// Makes the widget of one layout entry, configured as the layout gives it: its kind, font,
// caption, flags and colours. Its geometry is set later (ContentArea), its state comes
// from the control model (ControlBinder). The widget's objectName is the control's name.
class WidgetFactory
{
public:
    static QWidget* create(const LayoutEntry& entry, QWidget* parent);

    // Points are logical pixels; 0 is the system's control size.
    static QFont font(const LayoutEntry::Font& font);
    // The system's control size, in logical pixels.
    static constexpr int systemPixelSize = 13;

    // A caption as a button or check box shows it: these read "&" as a mnemonic, so every
    // "&" the caption shows is doubled. Labels and popup rows show their text as it is.
    static QString buttonCaption(const QString& shown);
};

}  // namespace qrvn
