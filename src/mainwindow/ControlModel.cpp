/*
 * Keeps the window's controls in one registry: a hash finds them by name, while a vector remembers
 * the order they were added in. The add functions each build a control of one class and kind and
 * hand it to adopt(), which owns it from then on; the typed getters go through typed(), which
 * turns a failed find() into an exception. storeSetting() marks controls already added as
 * persistent and keeps a second ordered list of them, so it has to follow the add calls.
 */
#include "mainwindow/ControlModel.h"

#include <optional>
#include <stdexcept>

namespace qrvn {

namespace {

// The kind alone decides the form, so two kinds of one class can differ: a text field is stored as
// text, while a label, also a TextControl, gives nullopt, which storeSetting() refuses.
std::optional<ControlSetting::Form> storedForm(Control::Kind kind)
{
    using Form = ControlSetting::Form;
    switch (kind) {
    case Control::Kind::Popup:
        return Form::RowIndex;
    case Control::Kind::CheckBox:
        return Form::Boolean;
    case Control::Kind::TextField:
    case Control::Kind::TextArea:
        return Form::Text;
    case Control::Kind::Slider:
    case Control::Kind::Value:
        return Form::Number;
    case Control::Kind::ProgressBar:
    case Control::Kind::ProgressWheel:
    case Control::Kind::ListBox:
    case Control::Kind::Label:
    case Control::Kind::Button:
    case Control::Kind::Swatch:
        break;
    }
    return std::nullopt;
}

}  // namespace

ControlModel::ControlModel(QObject* parent) : QObject(parent) {}

ControlModel* ControlModel::createMainWindow(QObject* parent)
{
    // With a null parent the caller owns the model and must delete it.
    auto* model = new ControlModel(parent);
    addMainWindowControls(*model);
    return model;
}

// Takes ownership of `control` in either case: a duplicate is deleted before the throw, otherwise
// the model becomes its QObject parent. The name is copied first because the message still needs
// it after the delete.
template <typename T> T& ControlModel::adopt(T* control)
{
    if (m_controls.contains(control->name())) {
        const std::string name = control->name().toStdString();
        delete control;
        throw std::logic_error("control added twice: " + name);
    }
    control->setParent(this);
    m_controls.insert(control->name(), control);
    m_order.push_back(control);
    return *control;
}

// An unknown name and a control of another class end in the same exception, as find() returns
// nullptr for both. The match is by class, not kind, so text() also returns labels and text areas.
template <typename T> T& ControlModel::typed(const QString& name) const
{
    auto* typedControl = find<T>(name);
    if (!typedControl)
        throw std::out_of_range("no control of that kind: " + name.toStdString());
    return *typedControl;
}

PopupControl& ControlModel::addPopup(const QString& name, const QStringList& items, int selected)
{
    return adopt(new PopupControl(name, items, selected));
}

CheckBoxControl& ControlModel::addCheckBox(const QString& name, bool checked)
{
    return adopt(new CheckBoxControl(name, checked));
}

TextControl& ControlModel::addTextField(const QString& name, const QString& text)
{
    return adopt(new TextControl(name, Control::Kind::TextField, text));
}

TextControl& ControlModel::addTextArea(const QString& name, const QString& text)
{
    return adopt(new TextControl(name, Control::Kind::TextArea, text));
}

TextControl& ControlModel::addLabel(const QString& name, const QString& text)
{
    return adopt(new TextControl(name, Control::Kind::Label, text));
}

RangeControl& ControlModel::addSlider(const QString& name, qint64 minimum, qint64 maximum,
                                      qint64 value)
{
    return adopt(new RangeControl(name, Control::Kind::Slider, minimum, maximum, value));
}

RangeControl& ControlModel::addProgressBar(const QString& name)
{
    return adopt(new RangeControl(name, Control::Kind::ProgressBar, 0, 100, 0));
}

Control& ControlModel::addProgressWheel(const QString& name)
{
    return adopt(new Control(name, Control::Kind::ProgressWheel));
}

Control& ControlModel::addButton(const QString& name)
{
    return adopt(new Control(name, Control::Kind::Button));
}

ListControl& ControlModel::addList(const QString& name, int columns)
{
    return adopt(new ListControl(name, columns));
}

RangeControl& ControlModel::addSwatch(const QString& name, quint32 argb)
{
    // The 64-bit range holds each ARGB value as a positive number: opaque black, 0xFF000000, is
    // 4278190080, too large for a signed 32-bit integer.
    return adopt(new RangeControl(name, Control::Kind::Swatch, 0, 0xFFFFFFFF, argb));
}

RangeControl& ControlModel::addValue(const QString& name, qint64 minimum, qint64 maximum,
                                     qint64 value)
{
    return adopt(new RangeControl(name, Control::Kind::Value, minimum, maximum, value));
}

Control& ControlModel::control(const QString& name) const
{
    Control* c = find(name);
    if (!c)
        throw std::out_of_range("no control named " + name.toStdString());
    return *c;
}

PopupControl& ControlModel::popup(const QString& name) const
{
    return typed<PopupControl>(name);
}

CheckBoxControl& ControlModel::checkBox(const QString& name) const
{
    return typed<CheckBoxControl>(name);
}

TextControl& ControlModel::text(const QString& name) const
{
    return typed<TextControl>(name);
}

RangeControl& ControlModel::range(const QString& name) const
{
    return typed<RangeControl>(name);
}

ListControl& ControlModel::list(const QString& name) const
{
    return typed<ListControl>(name);
}

// The checks come before the first change, so a refused declaration leaves the model as it was.
void ControlModel::storeSetting(const QString& control, const QString& key,
                                ControlSetting::Place place)
{
    Control* c = find(control);
    const std::string name = control.toStdString();
    if (!c)
        throw std::logic_error("no control to store: " + name);
    const std::optional<ControlSetting::Form> form = storedForm(c->kind());
    if (!form)
        throw std::logic_error("control of a kind that is never stored: " + name);
    if (place == ControlSetting::Place::NotStored)
        throw std::logic_error("control stored nowhere: " + name);
    if (c->setting().isStored())
        throw std::logic_error("control stored twice: " + name);
    const QString storedKey = key.isEmpty() ? control : key;
    // Catches two different controls sharing a key, including a custom key equal to another stored
    // control's name.
    if (m_settingKeys.contains(storedKey))
        throw std::logic_error("setting key taken twice: " + storedKey.toStdString());
    m_settingKeys.insert(storedKey);
    c->m_setting = ControlSetting{place, storedKey, *form};
    m_stored.push_back(c);
}

// Blanks rather than restores the declared start state: qualityslider, created at 85, ends at 0.
// The controls, their order and their storage declarations stay.
void ControlModel::clearAll()
{
    for (Control* c : m_order)
        c->clear();
}

void ControlModel::setFocus(const QString& name)
{
    // Set before the signal, so a slot that reads focused() sees the new name. The name is not
    // checked against the controls, and repeating it emits again.
    m_focused = name;
    Q_EMIT focusRequested(name);
}

}  // namespace qrvn
