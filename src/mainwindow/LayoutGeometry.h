#pragma once

#include "mainwindow/LayoutEntry.h"

#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>

namespace qrvn {

// Where every control of the main window stands for a given content size: a pure function
// of that size, in window content coordinates. Each control follows its container through
// its locks; once the window has been resized, the "Control Center" and "Preferences"
// frames are reflowed as well (the list part takes three fifths of the width, the
// preferences stand in two columns below 1280 high and in one column from there on). No
// reflowed frame is narrower than the layout made it: below the width at which the reflow
// gives a page's frames that much, they keep the layout's place, so the window at the
// layout size looks the same after any resize as at the opening.
class LayoutGeometry
{
public:
    enum class Arrangement {
        AsLaidOut,  // before the first resize: the layout's frames as they were placed
        Reflowed,   // from the first resize on
    };

    // Every entry of WindowLayout, by name. `content` is clamped to the layout size from
    // below, as the window's minimum size does.
    static QHash<QString, QRect> compute(QSize content, Arrangement arrangement);

    // `rect` of a control with `locks` in a container that moved from `before` to `after`.
    static QRect follow(const QRect& rect, unsigned locks, const QRect& before, const QRect& after);

    // The reflowed frame geometry for content width `width` and height `height`, applied
    // on top of the locks; frames the reflow does not set are left as they are.
    static void reflow(QHash<QString, QRect>& rects, int width, int height);

    // Whether clicks on the control's rectangle reach it (labels, frames and progress
    // indicators let them through to what lies under them).
    static bool takesClicks(const LayoutEntry& entry);

    // Points left free between a trimmed control and the neighbour it would run into.
    static constexpr int runInGap = 4;

private:
    // A control or label held only at its near edge keeps its width while a neighbour
    // that takes clicks, held at the far edge, moves towards it when a frame narrows; where
    // the two would come to overlap although the layout keeps them apart, the near one ends
    // runInGap points before the other, so each keeps its own click area and no caption
    // lies under a control. Before that, a control that the layout places inside its
    // frame is cut back to the frame's edges when the frame narrows.
    static void trimRunIns(QHash<QString, QRect>& rects);
};

}  // namespace qrvn
