// The controls' change signals, the clamped ranges and the log's prepended lines. Widgets
// bind to these signals in both directions, so a signal must mean a real change and a
// handler must find the whole new state already in place.
#include "mainwindow/Controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;
using K = Control::Kind;

// Records every change signal of one control as a line, with the state a handler sees at
// that moment where it matters (a popup's selection, a range's value).
class SignalLog
{
public:
    // The lambdas capture this and are connected without a context object, so nothing disconnects
    // them when the log goes. The log must therefore stay at one address for as long as the
    // control can emit. The tests meet this by declaring the control first and the log after it.
    explicit SignalLog(Control& control)
    {
        QObject::connect(&control, &Control::enabledChanged,
                         [this](bool on) { add("enabled " + yesNo(on)); });
        QObject::connect(&control, &Control::visibleChanged,
                         [this](bool on) { add("visible " + yesNo(on)); });
        // qobject_cast gives null for any other type, so a control gets the two common connections
        // above plus those of its own class. A new control type needs its own block here, or its
        // signals go unrecorded and a case expecting no signal would pass for the wrong reason.
        if (auto* popup = qobject_cast<PopupControl*>(&control)) {
            QObject::connect(popup, &PopupControl::itemsChanged,
                             [this, popup](const QStringList& items) {
                                 // The selection is read from the popup inside the handler, not
                                 // taken from the signal. That proves the new index is already
                                 // stored when itemsChanged goes out, although
                                 // selectedIndexChanged follows later.
                                 add("items " + items.join(u'|').toStdString() + " (selected " +
                                     std::to_string(popup->selectedIndex()) + ")");
                             });
            QObject::connect(popup, &PopupControl::selectedIndexChanged,
                             [this](int index) { add("selected " + std::to_string(index)); });
        }
        if (auto* box = qobject_cast<CheckBoxControl*>(&control))
            QObject::connect(box, &CheckBoxControl::checkedChanged,
                             [this](bool on) { add("checked " + yesNo(on)); });
        if (auto* text = qobject_cast<TextControl*>(&control)) {
            QObject::connect(text, &TextControl::textChanged,
                             [this](const QString& t) { add("text " + t.toStdString()); });
            // A prepend has its own signal, logged under another word than textChanged, so a
            // prepend that also emitted textChanged would show up as an extra line.
            QObject::connect(text, &TextControl::linesPrepended, [this](const QStringList& lines) {
                add("prepended " + lines.join(u'|').toStdString());
            });
            QObject::connect(text, &TextControl::maskedChanged,
                             [this](bool on) { add("masked " + yesNo(on)); });
        }
        if (auto* range = qobject_cast<RangeControl*>(&control)) {
            QObject::connect(range, &RangeControl::rangeChanged,
                             [this, range](qint64 lo, qint64 hi) {
                                 // The value is read while rangeChanged is being handled. When a
                                 // new bound pushes the value, the line must already show the
                                 // pushed value: cutting 0..100 at 70 down to a maximum of 40
                                 // gives "range 0..40 (value 40)" and then "value 40".
                                 add("range " + std::to_string(lo) + ".." + std::to_string(hi) +
                                     " (value " + std::to_string(range->value()) + ")");
                             });
            QObject::connect(range, &RangeControl::valueChanged,
                             [this](qint64 value) { add("value " + std::to_string(value)); });
        }
    }

    // Reading empties the log, so the next call returns just the signals emitted since this one.
    std::vector<std::string> take() { return std::exchange(m_lines, {}); }

private:
    static std::string yesNo(bool on) { return on ? "on" : "off"; }
    void add(std::string line) { m_lines.push_back(std::move(line)); }

    std::vector<std::string> m_lines;
};

// Row 1 of three starts selected, so moving to row 0, to row 2 or to no row is a real change in
// each case.
std::unique_ptr<Control> abc()
{
    return std::make_unique<PopupControl>(u"p"_s, QStringList{u"a"_s, u"b"_s, u"c"_s}, 1);
}
std::unique_ptr<Control> box()
{
    return std::make_unique<CheckBoxControl>(u"c"_s, false);
}
std::unique_ptr<Control> field()
{
    return std::make_unique<TextControl>(u"t"_s, K::TextField, u"old"_s);
}
// The value starts inside its bounds and away from both ends, so a move, a clear and a wider range
// can be told apart.
std::unique_ptr<Control> slider()
{
    return std::make_unique<RangeControl>(u"s"_s, K::Slider, 0, 100, 70);
}

// This cast and the two below are unchecked. A row of the table must pair its act with a make
// function that builds the matching type, otherwise the behaviour is undefined.
PopupControl& popup(Control& c)
{
    return static_cast<PopupControl&>(c);
}
TextControl& text(Control& c)
{
    return static_cast<TextControl&>(c);
}
RangeControl& range(Control& c)
{
    return static_cast<RangeControl&>(c);
}

struct SignalCase
{
    const char* name;
    // A factory instead of a ready control, so that no row inherits state from an earlier one.
    std::function<std::unique_ptr<Control>()> make;
    std::function<void(Control&)> act;
    std::vector<std::string> signals;  // what the first `act` emits; a second emits nothing
};

// For the popup, an index outside 0..2 becomes -1, both 3 and -7, while an unknown text leaves the
// selection at 1 and is silent. Text is matched without regard to case: "A" selects "a" at row 0.
// Clearing a popup drops the selection but emits no itemsChanged. Clearing the slider sets its
// value to 0 and leaves the range alone.
const SignalCase kSignalCases[] = {
    {"disable", box, [](Control& c) { c.setEnabled(false); }, {"enabled off"}},
    {"hide", field, [](Control& c) { c.setVisible(false); }, {"visible off"}},
    {"select a row", abc, [](Control& c) { popup(c).setSelectedIndex(2); }, {"selected 2"}},
    {"select by text", abc, [](Control& c) { popup(c).selectText(u"A"_s); }, {"selected 0"}},
    {"select past the end", abc, [](Control& c) { popup(c).setSelectedIndex(3); }, {"selected -1"}},
    {"select below 0", abc, [](Control& c) { popup(c).setSelectedIndex(-7); }, {"selected -1"}},
    {"select an unknown text", abc, [](Control& c) { popup(c).selectText(u"z"_s); }, {}},
    {"new rows, same index",
     abc,
     [](Control& c) {
         // The index stays 1 though the row under it is now "y" instead of "b". The selection
         // signal follows the number, so a listener that cares about the selected text has to
         // handle itemsChanged too.
         popup(c).setItems({u"x"_s, u"y"_s}, 1);
     },
     {"items x|y (selected 1)"}},
    {"new rows and selection",
     abc,
     [](Control& c) { popup(c).setItems({u"x"_s}, 0); },
     {"items x (selected 0)", "selected 0"}},
    {"same rows, index past them",
     abc,
     [](Control& c) {
         // Equal rows emit no itemsChanged even when passed as a new list. Index 5 lies past the
         // three rows and becomes -1, and that is the one change reported.
         popup(c).setItems({u"a"_s, u"b"_s, u"c"_s}, 5);
     },
     {"selected -1"}},
    {"clear a popup", abc, [](Control& c) { c.clear(); }, {"selected -1"}},
    {"tick",
     box,
     [](Control& c) { static_cast<CheckBoxControl&>(c).setChecked(true); },
     {"checked on"}},
    {"clear an unticked box", box, [](Control& c) { c.clear(); }, {}},
    {"type", field, [](Control& c) { text(c).setText(u"new"_s); }, {"text new"}},
    {"clear a text", field, [](Control& c) { c.clear(); }, {"text "}},
    {"prepend nothing", field, [](Control& c) { text(c).prependLines({}); }, {}},
    {"mask a field", field, [](Control& c) { text(c).setMasked(true); }, {"masked on"}},
    {"move a slider", slider, [](Control& c) { range(c).setValue(30); }, {"value 30"}},
    {"clear a slider", slider, [](Control& c) { c.clear(); }, {"value 0"}},
    {"widen a range",
     slider,
     [](Control& c) { range(c).setMaximum(200); },
     {"range 0..200 (value 70)"}},
};

TEST(ControlSignals, EmittedOnceForARealChangeAndNeverForTheSameState)
{
    for (const SignalCase& row : kSignalCases) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<Control> control = row.make();
        // Connected after construction, so the log holds what act causes and nothing from the
        // setup.
        SignalLog log(*control);
        row.act(*control);
        EXPECT_EQ(log.take(), row.signals);
        // The acts set a fixed state or prepend nothing, so running one again asks for what the
        // control already has. Silence here is what keeps two widgets bound in both directions
        // from answering each other without end.
        row.act(*control);
        EXPECT_EQ(log.take(), std::vector<std::string>{}) << "again";
    }
}

// Which setter a clamp case calls. Nothing leaves the control as built, which tests the
// constructor's own clamping.
enum class Set { Nothing, Value, Minimum, Maximum, Range };

struct ClampCase
{
    const char* name;
    qint64 minimum, maximum, value;  // as constructed
    Set set;
    // Range passes both; the single setters read a and ignore b, which is then 0 as filler.
    qint64 a, b;  // the setter's arguments
    qint64 wantMinimum, wantMaximum, wantValue;
    std::vector<std::string> signals;
};

// The bound set last wins and drags the other along: on 10..100 a maximum of 5 gives 5..5, and on
// 0..100 a minimum of 120 gives 120..120. When both bounds arrive crossed, as 50 and 10, the
// minimum wins and gives 50..50, in the constructor as in setRange. The value is clamped last, and
// the range signal comes before the value signal. Setting 101 while at 100 clamps back to 100 and
// is silent.
const ClampCase kClampCases[] = {
    {"built above its maximum", 0, 255, 300, Set::Nothing, 0, 0, 0, 255, 255, {}},
    {"built below its minimum", 10, 20, 3, Set::Nothing, 0, 0, 10, 20, 10, {}},
    {"built with bounds crossed", 50, 10, 0, Set::Nothing, 0, 0, 50, 50, 50, {}},
    {"value above", 0, 100, 70, Set::Value, 150, 0, 0, 100, 100, {"value 100"}},
    {"value below", 0, 100, 70, Set::Value, -5, 0, 0, 100, 0, {"value 0"}},
    {"value above while at the top", 0, 100, 100, Set::Value, 101, 0, 0, 100, 100, {}},
    {"maximum below the value",
     0,
     100,
     70,
     Set::Maximum,
     40,
     0,
     0,
     40,
     40,
     {"range 0..40 (value 40)", "value 40"}},
    {"maximum below the minimum",
     10,
     100,
     70,
     Set::Maximum,
     5,
     0,
     5,
     5,
     5,
     {"range 5..5 (value 5)", "value 5"}},
    {"minimum above the value",
     0,
     100,
     70,
     Set::Minimum,
     80,
     0,
     80,
     100,
     80,
     {"range 80..100 (value 80)", "value 80"}},
    {"minimum above the maximum",
     0,
     100,
     70,
     Set::Minimum,
     120,
     0,
     120,
     120,
     120,
     {"range 120..120 (value 120)", "value 120"}},
    {"range around the value",
     0,
     100,
     70,
     Set::Range,
     60,
     90,
     60,
     90,
     70,
     {"range 60..90 (value 70)"}},
    {"range crossed",
     0,
     100,
     70,
     Set::Range,
     50,
     10,
     50,
     50,
     50,
     {"range 50..50 (value 50)", "value 50"}},
    {"same range", 0, 100, 70, Set::Range, 0, 100, 0, 100, 70, {}},
};

void apply(RangeControl& control, Set set, qint64 a, qint64 b)
{
    switch (set) {
    case Set::Nothing:
        break;
    case Set::Value:
        control.setValue(a);
        break;
    case Set::Minimum:
        control.setMinimum(a);
        break;
    case Set::Maximum:
        control.setMaximum(a);
        break;
    case Set::Range:
        control.setRange(a, b);
        break;
    }
}

TEST(RangeControl, ValueStaysWithinItsBounds)
{
    for (const ClampCase& row : kClampCases) {
        SCOPED_TRACE(row.name);
        RangeControl control(u"r"_s, K::Slider, row.minimum, row.maximum, row.value);
        SignalLog log(control);
        apply(control, row.set, row.a, row.b);
        EXPECT_EQ(control.minimum(), row.wantMinimum);
        EXPECT_EQ(control.maximum(), row.wantMaximum);
        EXPECT_EQ(control.value(), row.wantValue);
        // The whole list is compared, so a signal in the wrong order or one too many fails as well
        // as a missing one.
        EXPECT_EQ(log.take(), row.signals);
    }
}

struct PrependCase
{
    const char* name;
    const char* start;
    // An empty inner list is a call with no lines, which must change nothing and emit nothing.
    std::vector<QStringList> batches;  // prependLines calls in order
    bool readBetween;                  // text() read after each call
};

// Lines go in one at a time, so the last of a batch ends on top: "a", "b" on "end\n" gives
// "b\na\nend\n". A break is added after every line, even an empty one or one that ends in a break:
// "c\n" on "a\nb\n" gives "c\n\na\nb\n".
const PrependCase kPrependCases[] = {
    {"one line on nothing", "", {{u"a"_s}}, false},
    {"lines on a text", "end\n", {{u"a"_s, u"b"_s}}, false},
    {"empty lines", "x", {{QString(), QString()}}, false},
    {"lines holding breaks", "", {{u"a\nb"_s, u"c\n"_s}}, false},
    {"batches joined at once", "log", {{u"1"_s, u"2"_s}, {}, {u"3"_s}}, false},
    {"batches read in between", "log", {{u"1"_s, u"2"_s}, {}, {u"3"_s}}, true},
};

// The second control is the reference. It builds the same text the slow way, by a setText for each
// line, so the expected text is not written out by hand.
TEST(TextControl, PrependedLinesEqualRepeatedSetText)
{
    for (const PrependCase& row : kPrependCases) {
        SCOPED_TRACE(row.name);
        const QString start = QString::fromUtf8(row.start);
        TextControl prepended(u"log"_s, K::TextArea, start);
        TextControl typed(u"log"_s, K::TextArea, start);
        SignalLog log(prepended);
        std::vector<std::string> wantSignals;
        for (const QStringList& batch : row.batches) {
            prepended.prependLines(batch);
            for (const QString& line : batch)
                typed.setText(line + u'\n' + typed.text());
            // The signal carries the batch in the order it was passed, not in the order the lines
            // stand in the text, and comes once for each non-empty call.
            if (!batch.isEmpty())
                wantSignals.push_back("prepended " + batch.join(u'|').toStdString());
            // Reading the text may not affect later prepends, so the same batches run with and
            // without reads in between. Without them the first read comes after the last batch.
            if (row.readBetween) {
                EXPECT_EQ(prepended.text().toStdString(), typed.text().toStdString());
            }
        }
        EXPECT_EQ(prepended.text().toStdString(), typed.text().toStdString());
        EXPECT_EQ(log.take(), wantSignals);
    }
}

TEST(TextControl, SetTextAfterPrependingComparesWithTheJoinedText)
{
    TextControl control(u"log"_s, K::TextArea, u"b\n"_s);
    control.prependLines({u"a"_s});
    SignalLog log(control);
    // The start text and the prepended line together already read "a\nb\n". Comparing with "b\n"
    // alone would report a change that is none.
    control.setText(u"a\nb\n"_s);
    EXPECT_EQ(log.take(), std::vector<std::string>{});
    control.setText(u"c"_s);
    EXPECT_EQ(log.take(), std::vector<std::string>{"text c"});
    EXPECT_EQ(control.text().toStdString(), "c");
}

TEST(TextControl, SetTextAndClearAfterPrependedLines)
{
    TextControl log(QStringLiteral("log"), Control::Kind::TextArea, QStringLiteral("b\n"));
    log.prependLines({QStringLiteral("a")});
    // Replaces the prepended "a" along with the old text, so the next prepend must land on "x\n"
    // and nothing older may return.
    log.setText(QStringLiteral("x\n"));
    log.prependLines({QStringLiteral("c")});
    EXPECT_EQ(log.text(), QStringLiteral("c\nx\n"));
    log.prependLines({QStringLiteral("d")});
    // No read happens between this prepend and the clear, so clear has to discard "d" as well. The
    // "e" prepended afterwards then stands alone.
    log.clear();
    EXPECT_EQ(log.text(), QString());
    log.prependLines({QStringLiteral("e")});
    EXPECT_EQ(log.text(), QStringLiteral("e\n"));
}

}  // namespace
}  // namespace qrvn
