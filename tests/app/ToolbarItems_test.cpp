// What the toolbar shows on each page and which items the running jobs hold back.
#include "app/ToolbarItems.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;

// Whole lists are compared, so a moved item or a missing space fails as surely as a missing
// button.
TEST(ToolbarItems, EachPageShowsItsItemsInOrder)
{
    const QString s = ToolbarItems::Space;
    const QString f = ToolbarItems::FlexibleSpace;
    const QStringList common{
        u"loadfiles"_s, u"loadfolders"_s, s, u"clearlist"_s,    f,
        u"start"_s,     u"stop"_s,        f, u"loadsettings"_s, u"savesettings"_s};
    QStringList controlCenter = common;
    // Counting from 0, `stop` is at 6 and the second flexible space at 7, so the inserted item
    // lands between them.
    controlCenter.insert(7, u"savepagecount"_s);
    const QStringList renaming{u"loadfiles"_s,
                               u"loadfolders"_s,
                               u"loadcsv"_s,
                               u"savecsv"_s,
                               s,
                               u"clearlist"_s,
                               f,
                               u"preview"_s,
                               u"start"_s,
                               f,
                               u"loadsettings"_s,
                               u"savesettings"_s};
    // Indexed by page number: page 0 adds the page count, page 3 has the renaming set, which has
    // no `stop`, and the other five share one list.
    const QStringList expected[] = {controlCenter, common, common, renaming,
                                    common,        common, common};
    for (int page = 0; page < 7; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(ToolbarItems::identifiers(page), expected[page]);
    }
}

TEST(ToolbarItems, LabelsAndToolTips)
{
    // "START" and "SavePageCount" show that the lookup ignores case, while the item found keeps
    // its lower-case identifier. The two CSV items have a tip that differs from their label, and
    // `stop` has an empty one.
    const struct
    {
        const char16_t* identifier;
        const char16_t* label;
        const char16_t* toolTip;
    } cases[] = {
        {u"loadfiles", u"Load Files", u"Load Files"},
        {u"START", u"Start", u"Start"},
        {u"stop", u"Stop", u""},
        {u"loadcsv", u"Load CSV File", u"Load CSV"},
        {u"savecsv", u"Save As CSV File", u"Export As CSV File"},
        {u"SavePageCount", u"Page Count Audit", u"Page Count Audit"},
        {u"preview", u"Preview New Filenames", u"Preview New Filenames"},
    };
    for (const auto& c : cases) {
        const QString id = QString::fromUtf16(c.identifier);
        SCOPED_TRACE(id.toStdString());
        const ToolbarItems::Item* item = ToolbarItems::item(id);
        // Stops the test here, since the next lines dereference the pointer.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->identifier, id.toLower());
        EXPECT_EQ(item->label, QString::fromUtf16(c.label));
        EXPECT_EQ(item->toolTip, QString::fromUtf16(c.toolTip));
    }
    // A space stands in the page lists like an item but has no entry of its own, so code that
    // walks such a list must expect null.
    EXPECT_EQ(ToolbarItems::item(ToolbarItems::Space), nullptr);
    EXPECT_EQ(ToolbarItems::item(u"nosuch"_s), nullptr);
}

TEST(ToolbarItems, RunningJobsHoldBackTheirItems)
{
    const ToolbarItems::JobsState idle{};
    // The flags stand in the order converting, optimizing, renaming; `closing` is not given here
    // and keeps its default.
    const ToolbarItems::JobsState converting{true, false, false};
    const ToolbarItems::JobsState optimizing{false, true, false};
    const ToolbarItems::JobsState renaming{false, false, true};
    // Start, the two load items and the clearing are held back by each of the three jobs. The
    // settings items stay usable during a rename, and the preview is held back by a rename alone.
    // `stop` is enabled even when idle.
    const struct
    {
        const char16_t* identifier;
        bool idle, converting, optimizing, renaming;
    } cases[] = {
        {u"start", true, false, false, false},       {u"stop", true, true, true, true},
        {u"loadfiles", true, false, false, false},   {u"loadfolders", true, false, false, false},
        {u"clearlist", true, false, false, false},   {u"loadsettings", true, false, false, true},
        {u"savesettings", true, false, false, true}, {u"preview", true, true, true, false},
        {u"savepagecount", true, true, true, true},  {u"loadcsv", true, true, true, true},
    };
    for (const auto& c : cases) {
        const QString id = QString::fromUtf16(c.identifier);
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(ToolbarItems::enabled(id, idle), c.idle);
        EXPECT_EQ(ToolbarItems::enabled(id, converting), c.converting);
        EXPECT_EQ(ToolbarItems::enabled(id, optimizing), c.optimizing);
        EXPECT_EQ(ToolbarItems::enabled(id, renaming), c.renaming);
        // Once the user agreed to quit, nothing more starts while the jobs finish.
        for (ToolbarItems::JobsState closing : {idle, converting, optimizing, renaming}) {
            // The loop variable is a copy, so the four states stay as they were. Even `stop`,
            // enabled in each of them, must now be off.
            closing.closing = true;
            EXPECT_FALSE(ToolbarItems::enabled(id, closing));
        }
    }
}

}  // namespace
}  // namespace qrvn
