/*
 * Describes the main toolbar as data: one static table of items, an ordered identifier list for
 * each page, and a test whether an item may be pressed. The identifiers tie the three together, so
 * a name used in a page's list or in the enabled rules must also be in the table. Nothing is
 * remembered between calls.
 */
#include "app/ToolbarItems.h"

#include <array>

namespace qrvn {

using namespace Qt::StringLiterals;

const QString ToolbarItems::Space = u"space"_s;
const QString ToolbarItems::FlexibleSpace = u"flexiblespace"_s;

namespace {

constexpr int FilenameChangerPage = 3;
constexpr int ControlCenterPage = 0;

// Built on the first call and kept until the program ends, so the pointers that item returns stay
// valid. A further entry needs the array size raised in both places.
const std::array<ToolbarItems::Item, 11>& allItems()
{
    static const std::array<ToolbarItems::Item, 11> items{{
        {u"loadfiles"_s, u"Load Files"_s, u"Load Files"_s, u"document-open"_s},
        {u"loadfolders"_s, u"Load Folders"_s, u"Load Folders"_s, u"folder-open"_s},
        {u"start"_s, u"Start"_s, u"Start"_s, u"media-playback-start"_s},
        {u"stop"_s, u"Stop"_s, QString(), u"media-playback-stop"_s},
        {u"clearlist"_s, u"Clear List"_s, u"Clear List"_s, u"edit-clear"_s},
        {u"loadsettings"_s, u"Load Settings"_s, u"Load Settings"_s, u"document-import"_s},
        {u"savesettings"_s, u"Save Settings"_s, u"Save Settings"_s, u"document-export"_s},
        {u"preview"_s, u"Preview New Filenames"_s, u"Preview New Filenames"_s, u"edit-find"_s},
        {u"loadcsv"_s, u"Load CSV File"_s, u"Load CSV"_s, u"document-open-recent"_s},
        {u"savepagecount"_s, u"Page Count Audit"_s, u"Page Count Audit"_s,
         u"x-office-spreadsheet"_s},
        {u"savecsv"_s, u"Save As CSV File"_s, u"Export As CSV File"_s, u"document-save-as"_s},
    }};
    return items;
}

}  // namespace

// Page 0 gives loadfiles, loadfolders, space, clearlist, flexiblespace, start, stop,
// savepagecount, flexiblespace, loadsettings, savesettings. Page 3 adds loadcsv and savecsv after
// loadfolders, puts preview before start and has no stop.
QStringList ToolbarItems::identifiers(int page)
{
    QStringList ids{u"loadfiles"_s, u"loadfolders"_s};
    if (page == FilenameChangerPage)
        ids << u"loadcsv"_s << u"savecsv"_s;
    ids << Space << u"clearlist"_s << FlexibleSpace;
    if (page == FilenameChangerPage)
        ids << u"preview"_s;
    ids << u"start"_s;
    if (page != FilenameChangerPage)
        ids << u"stop"_s;
    if (page == ControlCenterPage)
        ids << u"savepagecount"_s;
    ids << FlexibleSpace << u"loadsettings"_s << u"savesettings"_s;
    return ids;
}

const ToolbarItems::Item* ToolbarItems::item(const QString& identifier)
{
    for (const Item& i : allItems()) {
        if (i.identifier.compare(identifier, Qt::CaseInsensitive) == 0)
            return &i;
    }
    return nullptr;
}

// The rules add up: with a conversion and a renaming run together, an item named in either group
// is disabled. Stop is in neither group, so it stays available until the program is closing.
bool ToolbarItems::enabled(const QString& identifier, const JobsState& jobs)
{
    const auto is = [&identifier](QStringView id) {
        return identifier.compare(id, Qt::CaseInsensitive) == 0;
    };
    // A program that ends as soon as its jobs have starts nothing more.
    if (jobs.closing)
        return false;
    // The items a running conversion or optimizer makes ignore their presses.
    if (jobs.conversionRunning || jobs.optimizerRunning) {
        if (is(u"loadfiles") || is(u"loadfolders") || is(u"start") || is(u"clearlist") ||
            is(u"loadsettings") || is(u"savesettings"))
            return false;
    }
    // The items a renaming run holds back until it ends.
    if (jobs.renamingRunning) {
        if (is(u"loadfiles") || is(u"loadfolders") || is(u"preview") || is(u"start") ||
            is(u"clearlist"))
            return false;
    }
    // Spacers and unknown identifiers have no table entry and are therefore never enabled.
    return item(identifier) != nullptr;
}

}  // namespace qrvn
