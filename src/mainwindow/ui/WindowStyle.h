#pragma once

class QApplication;

namespace qrvn {

// The window's look, the same on every desktop: the Fusion style with a fixed light
// palette, so the labels' fixed black text stays readable under a dark desktop theme,
// and the system font at 13 logical pixels (a Helvetica-like face where one is installed).
class WindowStyle
{
public:
    static void apply(QApplication& app);
};

}  // namespace qrvn
