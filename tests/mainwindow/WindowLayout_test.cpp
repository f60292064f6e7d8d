// The layout data: its pages' control counts, its creation order and its agreement with
// the control model, the single truth for the controls the engines read.
#include "mainwindow/WindowLayout.h"

#include "mainwindow/ControlModel.h"

#include <gtest/gtest.h>

#include <QSet>

#include <memory>
#include <string>

namespace qrvn {
namespace {

std::string str(QLatin1StringView s)
{
    // A view carries its own length and need not end in a zero, so the size is passed along.
    return std::string(s.data(), s.size());
}

TEST(WindowLayout, EachPageHoldsItsControls)
{
    const int expected[WindowLayout::pageCount] = {36, 105, 18, 64, 30, 29, 19};
    int counts[WindowLayout::pageCount] = {};
    int windowLevel = 0;
    for (const LayoutEntry& e : WindowLayout::entries()) {
        // A negative page marks an entry at window level, outside all pages; it must be told apart
        // first, since it cannot index counts.
        if (e.page < 0)
            ++windowLevel;
        else
            ++counts[e.page];
    }
    for (int page = 0; page < WindowLayout::pageCount; ++page) {
        SCOPED_TRACE(WindowLayout::pageCaptions()[page].toStdString());
        EXPECT_EQ(counts[page], expected[page]);
    }
    EXPECT_EQ(windowLevel, 6);
}

TEST(WindowLayout, ContainersComeFirstAndNamesAreUnique)
{
    // Holds the names of the entries already passed, so a single walk checks both uniqueness and
    // creation order.
    QSet<QString> seen;
    for (const LayoutEntry& e : WindowLayout::entries()) {
        SCOPED_TRACE(str(e.name));
        EXPECT_FALSE(seen.contains(e.name));
        if (!e.container.isEmpty()) {
            EXPECT_TRUE(seen.contains(e.container)) << str(e.container);
            const LayoutEntry* c = WindowLayout::find(e.container);
            ASSERT_NE(c, nullptr);
            // A container is on the entry's own page or at window level: an entry of page 3 may
            // sit in a container of page 3 or -1, but not of page 2.
            EXPECT_TRUE(c->page == e.page || c->page < 0);
        }
        // Added only after the container check, so an entry naming itself as its container fails.
        seen.insert(e.name);
    }
}

// Every control of the model has a place of the same kind; a window value has none.
TEST(WindowLayout, PlacesEveryModelControlAsItsKind)
{
    using CK = Control::Kind;
    using LK = LayoutEntry::Kind;
    const std::unique_ptr<ControlModel> model(ControlModel::createMainWindow());
    for (const Control* c : model->controls()) {
        SCOPED_TRACE(c->name().toStdString());
        // The temporary from toLatin1() lives until the end of this statement, long enough for the
        // view that find reads.
        const LayoutEntry* e = WindowLayout::find(QLatin1StringView(c->name().toLatin1()));
        if (c->kind() == CK::Value) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        const LK expected = [&] {
            switch (c->kind()) {
            case CK::Popup:
                return LK::Popup;
            case CK::CheckBox:
                return LK::CheckBox;
            case CK::TextField:
                return LK::TextField;
            case CK::TextArea:
                return LK::TextArea;
            case CK::Slider:
                return LK::Slider;
            case CK::ProgressBar:
                return LK::ProgressBar;
            case CK::ProgressWheel:
                return LK::ProgressWheel;
            case CK::ListBox:
                return LK::ListBox;
            case CK::Label:
                return LK::Label;
            case CK::Button:
                return LK::Button;
            case CK::Swatch:
                return LK::ColorSwatch;
            case CK::Value:
                break;
            }
            // Value was skipped above, so this only gives the lambda a result on every path; a
            // kind without a case would be expected as a Frame.
            return LK::Frame;
        }();
        // Compared as int so that a mismatch prints the two kind numbers.
        EXPECT_EQ(int(e->kind), int(expected));
    }
}

TEST(WindowLayout, KeyboardOrdersNameControlsOfTheirPage)
{
    for (int page = 0; page < WindowLayout::pageCount; ++page) {
        for (const QString& name : WindowLayout::keyboardOrder(page)) {
            SCOPED_TRACE(name.toStdString());
            const LayoutEntry* e = WindowLayout::find(QLatin1StringView(name.toLatin1()));
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->page, page);
            // An entry marked NoTabStop would contradict its place in the order.
            EXPECT_FALSE(e->has(LayoutEntry::NoTabStop));
        }
    }
}

}  // namespace
}  // namespace qrvn
