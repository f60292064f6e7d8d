#pragma once

#include <QString>

namespace qrvn {

// How the settings store keeps one control's state from one run to the next: where,
// under which key and in which form. Declared once per stored control with the inventory
// (ControlModel::storeSetting); every other control is NotStored with an empty key.
// As a rule the key is the control's name; a slider coupled to a text field is kept
// under that field's name, and the field itself is not stored.
struct ControlSetting
{
    enum class Place {
        NotStored,
        Preferences,      // the application's preferences
        CredentialStore,  // the platform's credential store: secrets, never the preferences
    };

    // Follows from the control's kind.
    enum class Form {
        RowIndex,  // popup: the selected row index as decimal text, "-1" for none
        Boolean,   // check box: a boolean value, never the text "true" or "false"
        Text,      // text field, text area: the text unchanged, blanks and all
        Number,    // slider, window value: the integer as decimal text
    };

    Place place = Place::NotStored;
    QString key;
    Form form = Form::Text;

    bool isStored() const { return place != Place::NotStored; }
};

}  // namespace qrvn
