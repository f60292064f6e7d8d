// The window's geometry as a function of its content size: the locks, the nesting of
// frames, and the reflow of the "Control Center" and "Preferences" frames.
#include "mainwindow/LayoutGeometry.h"

#include "mainwindow/WindowLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrvn {
namespace {

using Arr = LayoutGeometry::Arrangement;
constexpr unsigned L = LayoutEntry::Left, T = LayoutEntry::Top, R = LayoutEntry::Right,
                   B = LayoutEntry::Bottom;

// Rectangles are compared as text such as "12,33 535x213", so that a failure prints position and
// size in the form the tables use.
std::string show(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

struct LockCase
{
    const char* name;
    unsigned locks;
    QRect expected;
};

// A 100x50 control at 10,20 in a container at 0,0 100x200 that moves to 5,7 and grows
// by 30 in width and 40 in height.
TEST(LayoutGeometry, FollowsEachLockCase)
{
    // Width and height are handled separately. The container's left edge moves by 5 and its right
    // edge by 5 + 30 = 35, its top by 7 and its bottom by 7 + 40 = 47. A control locked left goes
    // from x 10 to 15, one locked right alone goes to 45, and one locked to both goes to 15 and
    // widens from 100 to 130. An axis with no lock behaves as if locked left or top, which is why
    // "right only" still moves down by 7.
    const QRect control(10, 20, 100, 50), before(0, 0, 200, 100), after(5, 7, 230, 140);
    const LockCase cases[] = {
        {"left top", L | T, {15, 27, 100, 50}},
        {"none acts as left top", 0, {15, 27, 100, 50}},
        {"right bottom", R | B, {45, 67, 100, 50}},
        {"left right", L | R | T, {15, 27, 130, 50}},
        {"top bottom", L | T | B, {15, 27, 100, 90}},
        {"all four", L | T | R | B, {15, 27, 130, 90}},
        {"right only", R, {45, 27, 100, 50}},
        {"bottom only", B, {15, 67, 100, 50}},
        {"left bottom", L | B, {15, 67, 100, 50}},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(LayoutGeometry::follow(control, c.locks, before, after)), show(c.expected));
    }
    // Shrinking below the control's own size leaves no negative width.
    EXPECT_EQ(LayoutGeometry::follow(control, L | R, before, QRect(0, 0, 50, 100)).width(), 0);
}

TEST(LayoutGeometry, StandsAtTheLayoutBeforeTheFirstResize)
{
    const auto rects = LayoutGeometry::compute(WindowLayout::layoutSize, Arr::AsLaidOut);
    // The result is keyed by name, so two entries sharing a name would make it smaller than the
    // entry list. It is checked first, because the lookups below return an empty rectangle for a
    // missing name instead of failing.
    ASSERT_EQ(rects.size(), qsizetype(WindowLayout::entries().size()));
    for (const LayoutEntry& e : WindowLayout::entries()) {
        SCOPED_TRACE(std::string(e.name.data(), e.name.size()));
        EXPECT_EQ(show(rects.value(e.name)), show(e.rect));
    }
}

struct Sample
{
    const char* control;
    QRect expected;
};

// One window size with the controls worth checking there. Controls left out of samples are not
// checked by that case.
struct SizeCase
{
    const char* name;
    QSize size;
    Arr arrangement;
    std::vector<Sample> samples;
};

// In two columns the left preferences frames are int(width * 0.5 - 20) wide. The right ones start
// at width / 2 + 2 and are width / 2 - 30 wide, which reaches the laid-out 535 at 1130. The list
// part takes int(width * 0.6), which reaches its laid-out 786 at 1310; at 1309 it would be 785, so
// the frame keeps 786 and the frames beside it grow by their locks: 299 + (1309 - 1110) = 498.
// From a height of 1280 on, the preferences form one column, width - 12 wide.
const SizeCase kSizes[] = {
    // Below the widths at which the reflow gives the frames their laid-out widths, the
    // frames stand as laid out, so nothing the opening showed whole is cut.
    {"reflow at the layout size keeps the layout",
     {1110, 710},
     Arr::Reflowed,
     {{"GroupBox8", {12, 33, 535, 213}},
      {"GroupBox9", {12, 247, 535, 238}},
      {"GroupBox11", {12, 488, 535, 183}},
      {"GroupBox5", {565, 33, 535, 293}},
      {"GroupBox6", {565, 328, 535, 75}},
      {"GroupBox10", {565, 405, 535, 203}},
      {"Canvas3", {565, 610, 533, 34}},
      {"GroupBox4", {12, 33, 786, 409}},
      {"GroupBox1", {12, 445, 786, 219}},
      {"GroupBox3", {802, 30, 299, 487}},
      {"GroupBox2", {805, 519, 296, 154}},
      {"Label44", {417, 499, 170, 20}},
      {"saveinbtn", {606, 636, 181, 20}},
      {"onefileonefolder", {208, 639, 391, 20}}}},
    {"an odd width drops the fraction",
     {1111, 710},
     Arr::Reflowed,
     {{"GroupBox8", {12, 33, 535, 213}},
      {"GroupBox5", {565, 33, 535, 293}},
      {"GroupBox4", {12, 33, 786, 409}},
      {"GroupBox3", {802, 30, 300, 487}}}},
    {"the preferences keep their laid-out right column just below 1130",
     {1129, 710},
     Arr::Reflowed,
     {{"GroupBox8", {12, 33, 544, 213}},
      {"GroupBox5", {565, 33, 535, 293}},
      {"Canvas3", {565, 610, 533, 34}}}},
    {"the preferences reflow from 1130",
     {1130, 710},
     Arr::Reflowed,
     {{"GroupBox8", {12, 33, 545, 213}},
      {"GroupBox5", {567, 33, 535, 293}},
      {"GroupBox6", {567, 326, 535, 75}},
      {"GroupBox10", {567, 401, 535, 203}},
      {"Canvas3", {567, 604, 535, 34}},
      {"keepdates", {572, 613, 516, 20}}}},
    {"the list part keeps its laid-out width just below 1310",
     {1309, 710},
     Arr::Reflowed,
     {{"GroupBox4", {12, 33, 786, 409}},
      {"GroupBox1", {12, 445, 786, 219}},
      {"GroupBox3", {802, 30, 498, 487}},
      {"GroupBox2", {805, 519, 495, 154}}}},
    {"the control center reflows from 1310",
     {1310, 710},
     Arr::Reflowed,
     {{"GroupBox4", {12, 33, 786, 409}},
      {"GroupBox1", {12, 445, 786, 219}},
      {"GroupBox3", {800, 30, 508, 487}},
      {"GroupBox2", {800, 519, 508, 154}},
      // Inside the reflowed frames the controls follow their locks.
      {"imageformat", {208, 471, 580, 20}},
      {"bwformat", {605, 499, 183, 20}},
      {"Listbox1", {23, 49, 765, 356}},
      {"Label44", {417, 499, 170, 20}},
      {"saveinbtn", {606, 636, 181, 20}},
      {"onefileonefolder", {208, 639, 391, 20}}}},
    {"just below the one-column height",
     {1280, 1279},
     Arr::Reflowed,
     {{"GroupBox8", {12, 33, 620, 213}},
      {"GroupBox5", {642, 33, 610, 293}},
      {"Canvas3", {642, 604, 610, 34}},
      // Three fifths (768) would be narrower than the list part was laid out.
      {"GroupBox4", {12, 33, 786, 978}},
      {"GroupBox3", {802, 30, 469, 1056}},
      {"GroupBox2", {805, 1088, 466, 154}}}},
    {"one column from 1280 high",
     {1280, 1280},
     Arr::Reflowed,
     {{"GroupBox8", {12, 33, 1268, 213}},
      {"GroupBox9", {12, 247, 1268, 238}},
      {"GroupBox11", {12, 488, 1268, 183}},
      {"GroupBox5", {12, 671, 1268, 293}},
      {"GroupBox6", {12, 964, 1268, 75}},
      {"GroupBox10", {12, 1039, 1268, 203}},
      {"Canvas3", {12, 1242, 1268, 34}}}},
    {"full HD",
     {1920, 1080},
     Arr::Reflowed,
     {{"GroupBox8", {12, 33, 940, 213}},
      {"GroupBox5", {962, 33, 930, 293}},
      {"GroupBox4", {12, 33, 1152, 779}},
      {"GroupBox3", {1166, 30, 752, 857}},
      {"GroupBox2", {1166, 889, 752, 154}}}},
    {"only the height chooses the columns",
     {2560, 1279},
     Arr::Reflowed,
     {{"GroupBox5", {1282, 33, 1250, 293}}}},
    {"a narrow tall window has one column",
     {1110, 1300},
     Arr::Reflowed,
     {{"GroupBox5", {12, 671, 1098, 293}}, {"Canvas3", {12, 1242, 1098, 34}}}},
    {"the other pages follow their locks",
     {1310, 810},
     Arr::Reflowed,
     {{"tabbar", {0, 0, 1310, 28}},
      {"tabPANEL1", {0, 29, 1310, 751}},
      {"ProgressBar1", {581, 788, 709, 20}},
      {"Label1", {10, 787, 317, 20}},
      {"GroupBox15", {12, 29, 1287, 504}},
      {"GroupBox13", {10, 545, 953, 225}},
      {"GroupBox12", {968, 545, 337, 225}},
      {"selectfolderbtm", {827, 680, 128, 20}},
      {"Listbox3", {23, 49, 1268, 465}},
      {"TabPanel2", {12, 530, 769, 241}},
      {"prefix", {139, 658, 190, 24}},
      {"statustext2", {794, 556, 486, 206}},
      {"batesnoofdigits", {757, 571, 208, 20}},
      {"batescolor", {192, 687, 408, 20}},
      {"GroupBox20", {982, 546, 321, 225}},
      {"AutoHotFolder", {175, 217, 896, 22}},
      {"ahotbtn", {1097, 217, 181, 20}},
      {"autoDPI", {174, 60, 210, 20}},
      {"autostatus", {32, 427, 1258, 326}},
      {"autostartwheel", {680, 357, 64, 52}},
      {"mergelist", {24, 49, 1268, 481}},
      {"mergefilename", {192, 603, 758, 22}},
      {"mergeselectfolderbtn", {789, 701, 161, 20}},
      {"mergestatus", {981, 569, 324, 202}},
      {"mergemethod", {192, 571, 218, 20}}}},
    {"a size below the minimum is the minimum",
     {800, 500},
     Arr::AsLaidOut,
     {{"tabPANEL1", {0, 29, 1110, 651}}, {"GroupBox4", {12, 33, 786, 409}}}},
};

// Each size is a test of its own, so a failing one is reported by name and does not stop the
// others.
class LayoutSizes : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(LayoutSizes, PlacesTheSamples)
{
    const SizeCase& c = GetParam();
    const auto rects = LayoutGeometry::compute(c.size, c.arrangement);
    for (const Sample& s : c.samples) {
        SCOPED_TRACE(s.control);
        // Stops the case when a sample names no control. Otherwise a misspelt name would be
        // reported as a wrong, empty rectangle.
        ASSERT_TRUE(rects.contains(QString::fromLatin1(s.control)));
        EXPECT_EQ(show(rects.value(QString::fromLatin1(s.control))), show(s.expected));
    }
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name and requires the
// names to be unique, so "full HD" becomes "full_HD". Two cases whose names differ in punctuation
// alone would collide. The cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Sizes, LayoutSizes, ::testing::ValuesIn(kSizes), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// The reflow's widths are whole-number truncations of the products in double precision
// wherever they reach the laid-out widths.
TEST(LayoutGeometry, ReflowWidthsAreTheTruncatedProducts)
{
    // A step of 7 passes through every last digit, so the products are tried with all their
    // possible fractions. The height of 710 stays under 1280 and keeps the preferences in two
    // columns, where the formula for GroupBox8 holds from the first width on. At 1313 the three
    // widths are 636.5, 787.8 and 509.2, cut to 636, 787 and 509.
    for (int width = 1110; width <= 32000; width += 7) {
        SCOPED_TRACE(width);
        const auto rects = LayoutGeometry::compute({width, 710}, Arr::Reflowed);
        EXPECT_EQ(rects.value(QStringLiteral("GroupBox8")).width(), int(width * 0.5 - 20));
        // The first width of this walk that gets past here is 1313, since 1306 * 0.6 is 783.6.
        if (int(width * 0.6) < 786)
            continue;  // below it the list part keeps its laid-out width
        EXPECT_EQ(rects.value(QStringLiteral("GroupBox4")).width(), int(width * 0.6));
        EXPECT_EQ(rects.value(QStringLiteral("GroupBox3")).width(), int(width * 0.4 - 16));
    }
}

// Where the layout keeps two controls that take clicks apart, or such a control and a
// label, no window size overlaps them.
TEST(LayoutGeometry, ReflowOverlapsNoClickAreaOrCaption)
{
    const auto& entries = WindowLayout::entries();
    // Pairs with one of these three on either side are left out of the check.
    const QStringList hidden{QStringLiteral("sortlist"), QStringLiteral("csvlist"),
                             QStringLiteral("keepsubfolderstructure")};
    // The widths lie on both sides of 1130 and 1310, where the preferences and the list part begin
    // to reflow, with 1299 and 1309 close below the second. Both heights are under 1280, so this
    // covers the two-column arrangement.
    for (int width : {1110, 1150, 1200, 1250, 1299, 1309, 1400, 1600}) {
        for (int height : {710, 1000}) {
            const auto rects = LayoutGeometry::compute({width, height}, Arr::Reflowed);
            for (size_t i = 0; i < entries.size(); ++i) {
                const LayoutEntry& a = entries[i];
                if (hidden.contains(a.name))
                    continue;
                // Starting after i visits each pair once and never compares an entry with itself.
                for (size_t j = i + 1; j < entries.size(); ++j) {
                    const LayoutEntry& b = entries[j];
                    // The two yes-or-no answers are added up, giving 0, 1 or 2 for the pair.
                    const int clicks =
                        LayoutGeometry::takesClicks(a) + LayoutGeometry::takesClicks(b);
                    const int labels =
                        (a.kind == LayoutEntry::Kind::Label) + (b.kind == LayoutEntry::Kind::Label);
                    // A pair counts when both take clicks, or when one does and one is a label;
                    // two labels may overlap. Both must share page and panel, since others are not
                    // laid out side by side. Pairs that already intersect in the layout are
                    // skipped, because the reflow is only held to keeping apart what was apart.
                    if (!(clicks == 2 || (clicks == 1 && labels == 1)) || hidden.contains(b.name) ||
                        a.page != b.page || a.panel != b.panel || a.rect.intersects(b.rect))
                        continue;
                    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " +
                                 std::string(a.name.data(), a.name.size()) + " / " +
                                 std::string(b.name.data(), b.name.size()));
                    // QRect::intersects needs a shared pixel, so controls whose edges merely touch
                    // pass.
                    EXPECT_FALSE(rects.value(a.name).intersects(rects.value(b.name)));
                }
            }
        }
    }
}

}  // namespace
}  // namespace qrvn
