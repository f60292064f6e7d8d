#pragma once

#include "mainwindow/LayoutEntry.h"

#include <QSize>
#include <QStringList>

#include <vector>

namespace qrvn {

// The main window's layout as data: every visible control of the window and its seven
// pages, one entry per control, in creation order, so that a control created later lies
// above an earlier one it overlaps, and a container always comes before what it holds.
// The timers, threads, pickers and the CSV reader have no place on screen and no entry.
class WindowLayout
{
public:
    // The content size the rectangles are given for, and the window's minimum size.
    static constexpr QSize layoutSize{1110, 710};
    // The content height the window's opening asks for; the minimum size raises it.
    static constexpr int openingHeight = 652;
    static constexpr int pageCount = 7;

    static const std::vector<LayoutEntry>& entries();
    // The entry named `name`, nullptr when there is none.
    static const LayoutEntry* find(QLatin1StringView name);

    // Tab captions, by page index.
    static const QStringList& pageCaptions();
    // Tab captions of the inner tab panel of the "Filename Changer" page.
    static const QStringList& innerPanelCaptions();
    // The order in which the Tab key passes through the controls of `page`. A control of
    // the page that is not named takes no focus from the Tab key.
    static const QStringList& keyboardOrder(int page);
};

}  // namespace qrvn
