#pragma once

#include <QLatin1StringView>
#include <QRect>
#include <QString>

namespace qrvn {

// One control of the main window as the layout places it: what it is, where it lies and
// how it looks before any handler or setting changes it. Rectangles are in window content
// coordinates for the window at its layout size (WindowLayout::layoutSize), also for a
// control that lies in another control. Popup rows and the start values of the controls
// the model keeps come from the control model (ControlInventory.cpp), never from here.
struct LayoutEntry
{
    enum class Kind {
        TabStrip,   // the page tabs across the top
        PagePanel,  // the seven pages
        Frame,      // a plain container that draws nothing
        GroupBox,   // a container with its own caption
        TabPanel,   // an inner panel with tabs of its own
        Label,
        TextField,
        TextArea,
        Popup,
        CheckBox,
        Button,
        Slider,
        ProgressBar,
        ProgressWheel,
        ListBox,
        ImageViewer,
        ColorSwatch,  // a rounded rectangle filled with a chosen colour
    };

    // The edges that keep their distance to the same edges of the container when it
    // changes size. An axis locked on neither edge behaves as locked on the near one.
    enum Lock : unsigned { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    // Whether a control starts hidden or disabled is the control model's to say.
    enum Flag : unsigned {
        ReadOnly = 4,
        NoTabStop = 8,      // not reached by the Tab key (clicks may still focus it)
        MultiLine = 16,     // a label that wraps
        PlainText = 32,     // a text area without styles
        HeaderRow = 64,     // a list box that shows its column headings
        Reorderable = 128,  // a list box whose rows can be dragged to another place
        DigitsOnly = 256,   // a text field that takes at most 15 digits
        TickMarks = 512,    // a slider that shows 20 tick marks
    };

    // Sizes are in points, shown as logical pixels. Points 0 is the system's control size.
    struct Font
    {
        int points = 0;
        bool bold = false;
        bool italic = false;
        QLatin1StringView family = {};  // empty: the system font
    };

    QLatin1StringView name;
    Kind kind = Kind::Frame;
    // The control it lies in: "" for the window itself, "tabPANEL1" for a page.
    QLatin1StringView container;
    // Page index of the page panel (0 "Control Center" ... 6 "PDF Merger"); -1 for the
    // window-level controls.
    int page = -1;
    // Panel of the inner tab panel it lies on, -1 for none.
    int panel = -1;
    QRect rect;
    unsigned locks = Left | Top;
    // Caption, label text, placeholder of an empty field, or column widths of a list
    // box ("350,120,..." in points, "*" for the rest of the width, "50%" for a share).
    QString text;
    Font font;
    unsigned flags = 0;
    // Text fields: the text shown while the field is empty.
    QString placeholder;

    bool has(Flag flag) const { return (flags & flag) != 0; }
    bool locked(Lock lock) const { return (locks & lock) != 0; }
};

}  // namespace qrvn
