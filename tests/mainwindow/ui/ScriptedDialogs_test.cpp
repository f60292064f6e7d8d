// The scripted menu: what it records of the items and which answers it takes.
#include "mainwindow/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;

TEST(ScriptedDialogs, AMenuRecordsItsDisabledItemsAndNeverChoosesThem)
{
    const QStringList items{u"Open"_s, u"-"_s, u"Remove"_s};
    const struct
    {
        const char* what;
        // Matched to the items by index. An item past the end of the list counts as enabled, so {}
        // disables nothing and {false} disables Open alone.
        QList<bool> enabled;
        QString answer;
        QString shown;
        std::optional<QString> chosen;
    } cases[] = {
        {"all enabled", {}, u"Remove"_s, u"menu: Open|-|Remove"_s, u"Remove"_s},
        {"every entry true", {true, true, true}, u"Open"_s, u"menu: Open|-|Remove"_s, u"Open"_s},
        {"an enabled item",
         {true, false, false},
         u"Open"_s,
         u"menu: Open|-|Remove (disabled)"_s,
         u"Open"_s},
        {"a disabled item",
         {true, true, false},
         u"remove"_s,
         u"menu: Open|-|Remove (disabled)"_s,
         std::nullopt},
        {"nothing chosen", {false}, QString(), u"menu: Open (disabled)|-|Remove"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs dialogs;
        // The one queued answer stands for the user's pick; an empty one picks nothing and gives
        // nullopt.
        dialogs.queue({c.answer});
        EXPECT_EQ(dialogs.choose(nullptr, items, c.enabled), c.chosen);
        // The menu is recorded whether or not an item is chosen. A separator gets no mark even
        // where its flag is false: {true, false, false} marks Remove and leaves the "-" plain.
        EXPECT_EQ(dialogs.shown(), QStringList{c.shown});
    }
}

}  // namespace
}  // namespace qrvn
