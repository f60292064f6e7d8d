#pragma once

#include <QString>
#include <QStringList>

namespace qrvn {

// What the window's main toolbar shows: each page's item identifiers in order, each item's
// label, tool tip and icon, and whether an item may be pressed given the jobs' state. Pure
// data, no widgets: the toolbar is rebuilt from it at every activation and page change,
// and its enabled states always come from the jobs, never from an earlier toolbar.
class ToolbarItems
{
public:
    // The two spacers among the identifiers: a fixed space and one that takes the free width.
    static const QString Space;
    static const QString FlexibleSpace;

    struct Item
    {
        QString identifier;  // lower case
        QString label;
        QString toolTip;    // empty for none
        QString themeIcon;  // freedesktop icon name; the toolbar falls back to its style's own
    };

    // What the running jobs hold back.
    struct JobsState
    {
        bool conversionRunning = false;  // the "Control Center" conversion
        bool optimizerRunning = false;   // the "PDF Optimizer" job
        bool renamingRunning = false;    // the "Filename Changer" job
        bool closing = false;            // the program ends once the running jobs have
    };

    // The identifiers of page `page` (0-based, as the tab strip counts), spacers included.
    static QStringList identifiers(int page);
    // The item with `identifier` (compared ignoring case); nullptr for a spacer or an
    // unknown identifier.
    static const Item* item(const QString& identifier);
    // Whether the item can be pressed: the items that a running conversion or optimizer
    // ignores, and those a renaming run holds back, are disabled while those jobs run.
    static bool enabled(const QString& identifier, const JobsState& jobs);
};

}  // namespace qrvn
