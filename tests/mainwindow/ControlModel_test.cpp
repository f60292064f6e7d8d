// Looking controls up: by the name constants, without exceptions for bindings, with them
// for engine code.
#include "mainwindow/ControlModel.h"

#include "mainwindow/ControlNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;

// Each test holds its own pointer, and the model is deleted with it, so pointers returned by find
// must not be kept beyond the test.
std::unique_ptr<ControlModel> mainWindowControls()
{
    return std::unique_ptr<ControlModel>(ControlModel::createMainWindow());
}

// Takes the list by value, so sorting leaves the caller's list alone. Duplicates stay in, which
// makes a name listed twice on one side show up as a difference.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Sorting both lists drops their order and leaves a comparison in both directions: a constant
// without a control and a control without a constant each fail.
TEST(ControlNames, EveryConstantNamesAControlAndEveryControlHasOne)
{
    const auto model = mainWindowControls();
    QStringList inventory;
    for (const Control* control : model->controls())
        inventory << control->name();
    QStringList constants;
    for (QLatin1StringView name : controlname::all)
        constants << name;
    // Joined with line breaks, the lists become multi-line strings, for which GoogleTest prints a
    // line-by-line difference that shows the missing name.
    EXPECT_EQ(sorted(constants).join(u'\n').toStdString(),
              sorted(inventory).join(u'\n').toStdString());
}

// Turns the member template into plain functions of one signature, so the table can hold the
// wanted type as a function pointer. Null stays null through the conversion to the base pointer.
template <class T> const Control* findAs(const ControlModel& model, const QString& name)
{
    return model.find<T>(name);
}

struct Lookup
{
    const char* what;
    QString name;
    const Control* (*find)(const ControlModel&, const QString&);
    bool found;
};

// A base class matches its whole family: a progress bar is found as a RangeControl and a label as
// a TextControl. Names must match in case too.
TEST(ControlModel, FindReturnsNullForAnUnknownNameOrAnotherKind)
{
    const Lookup lookups[] = {
        {"any control", controlname::imageformat, findAs<Control>, true},
        {"a popup as a popup", controlname::imageformat, findAs<PopupControl>, true},
        {"a popup as a check box", controlname::imageformat, findAs<CheckBoxControl>, false},
        {"a check box", controlname::UseFirstName, findAs<CheckBoxControl>, true},
        {"a label as text", controlname::totalCount, findAs<TextControl>, true},
        {"a progress bar as a range", controlname::ProgressBar1, findAs<RangeControl>, true},
        {"a window value as a range", controlname::mtextred, findAs<RangeControl>, true},
        {"a button as a range", controlname::saveinbtn, findAs<RangeControl>, false},
        {"a list", controlname::Listbox1, findAs<ListControl>, true},
        {"a list as text", controlname::Listbox1, findAs<TextControl>, false},
        {"an unknown name", u"textred"_s, findAs<Control>, false},
        {"an unknown name as a popup", u"nosuchcontrol"_s, findAs<PopupControl>, false},
        {"a name in another case", u"IMAGEFORMAT"_s, findAs<Control>, false},
        {"an empty name", QString(), findAs<Control>, false},
    };
    const auto model = mainWindowControls();
    for (const Lookup& row : lookups) {
        SCOPED_TRACE(row.what);
        const Control* control = row.find(*model, row.name);
        if (!row.found) {
            EXPECT_EQ(control, nullptr);
            continue;
        }
        ASSERT_NE(control, nullptr);
        // Both ways of looking up must reach the same object, not an equal copy. This is asked
        // only for rows that are found, because control throws for an unknown name.
        EXPECT_EQ(control, &model->control(row.name));
    }
}

// The throwing counterpart of find: an unknown name and a control of another kind give the same
// exception type.
TEST(ControlModel, EngineAccessorsThrowForAnUnknownNameOrAnotherKind)
{
    const auto model = mainWindowControls();
    EXPECT_THROW(model->control(u"textred"_s), std::out_of_range);
    EXPECT_THROW(model->popup(controlname::UseFirstName), std::out_of_range);
    // The name quality belongs to the text field; the slider is qualityslider, so asking for a
    // range here must fail.
    EXPECT_THROW(model->range(controlname::quality), std::out_of_range);
    EXPECT_EQ(&model->range(controlname::bblue), model->find(controlname::bblue));
}

}  // namespace
}  // namespace qrvn
