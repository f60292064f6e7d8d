#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QVariant>

namespace qrvn {

class Control;
class ControlModel;

// A stored control's value as text in its form: a row index or a number in decimal, a
// check box "true" or "false", a text unchanged. What a settings profile holds.
QString settingText(const Control& control);
// The same as the preferences keep it: a check box as a boolean, everything else as text.
QVariant settingValue(const Control& control);

// The popup `name` selects `row` when it has no selected row.
void selectRowWhenNone(ControlModel& controls, QLatin1StringView name, int row);
// The Bates swatch `batescolor` takes the opaque colour of bred, bgreen and bblue, as every
// loader leaves it: a picked transparency is not kept.
void fillBatesSwatch(ControlModel& controls);

// A field reading exactly "0" and its slider take `value`.
void setValueWhenZero(ControlModel& controls, QLatin1StringView field, QLatin1StringView slider,
                      int value);

}  // namespace qrvn
