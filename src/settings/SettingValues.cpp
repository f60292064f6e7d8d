/*
 * Turns stored controls into text or variant values for saving, and supplies the small defaulting
 * steps that loaders run afterwards. The form recorded in a control's setting decides how its
 * value is read. The helpers that take the model change controls only through their setters, so
 * connected handlers can react.
 */
#include "settings/SettingValues.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

#include <QColor>

namespace qrvn {

QString settingText(const Control& control)
{
    // The casts are unchecked: a setting's form must agree with the control's real class, for
    // example RowIndex only on a popup.
    switch (control.setting().form) {
    case ControlSetting::Form::RowIndex:
        return QString::number(static_cast<const PopupControl&>(control).selectedIndex());
    case ControlSetting::Form::Boolean:
        return static_cast<const CheckBoxControl&>(control).isChecked() ? QStringLiteral("true")
                                                                        : QStringLiteral("false");
    case ControlSetting::Form::Text:
        return static_cast<const TextControl&>(control).text();
    case ControlSetting::Form::Number:
        return QString::number(static_cast<const RangeControl&>(control).value());
    }
    return {};
}

QVariant settingValue(const Control& control)
{
    if (control.setting().form == ControlSetting::Form::Boolean)
        return static_cast<const CheckBoxControl&>(control).isChecked();
    return settingText(control);
}

void selectRowWhenNone(ControlModel& controls, QLatin1StringView name, int row)
{
    PopupControl& popup = controls.popup(name);
    if (popup.selectedIndex() < 0)
        popup.setSelectedIndex(row);
}

void setValueWhenZero(ControlModel& controls, QLatin1StringView field, QLatin1StringView slider,
                      int value)
{
    // The comparison is by text, so "", "00" and "0.0" are left alone.
    if (controls.text(field).text() != QLatin1String("0"))
        return;
    controls.text(field).setText(QString::number(value));
    controls.range(slider).setValue(value);
}

void fillBatesSwatch(ControlModel& controls)
{
    namespace cn = controlname;
    // qRgb sets alpha to 255, so red 255 with green and blue 0 gives 0xFFFF0000. Call this after
    // the three components are set, since it reads them.
    controls.range(cn::batescolor)
        .setValue(qRgb(int(controls.range(cn::bred).value()),
                       int(controls.range(cn::bgreen).value()),
                       int(controls.range(cn::bblue).value())));
}

}  // namespace qrvn
