#pragma once

#include "mainwindow/Controls.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <vector>

namespace qrvn {

// Every control of the main window, keyed by its name. Main thread only.
class ControlModel : public QObject
{
    Q_OBJECT
public:
    explicit ControlModel(QObject* parent = nullptr);

    // A model holding every control of the main window's seven pages with its declared
    // start state (ControlInventory.cpp).
    static ControlModel* createMainWindow(QObject* parent = nullptr);

    PopupControl& addPopup(const QString& name, const QStringList& items, int selected = -1);
    CheckBoxControl& addCheckBox(const QString& name, bool checked = false);
    TextControl& addTextField(const QString& name, const QString& text = {});
    TextControl& addTextArea(const QString& name, const QString& text = {});
    TextControl& addLabel(const QString& name, const QString& text = {});
    RangeControl& addSlider(const QString& name, qint64 minimum, qint64 maximum, qint64 value);
    RangeControl& addProgressBar(const QString& name);
    Control& addProgressWheel(const QString& name);
    Control& addButton(const QString& name);
    ListControl& addList(const QString& name, int columns);
    // A colour swatch: its fill as an ARGB value (QRgb), transparency included.
    RangeControl& addSwatch(const QString& name, quint32 argb);
    // A value the window keeps without a widget of its own (a colour component).
    RangeControl& addValue(const QString& name, qint64 minimum, qint64 maximum, qint64 value);

    bool contains(const QString& name) const { return m_controls.contains(name); }

    // The control named `name` as a T (Control, PopupControl, RangeControl, ...), or
    // nullptr when there is none or it is of another class. For bindings, slots and any
    // name that comes from outside the program: it never throws.
    template <class T = Control> T* find(const QString& name) const
    {
        return qobject_cast<T*>(m_controls.value(name, nullptr));
    }

    // For engine code, where a missing control is a programming error, not a user's: a
    // name that was never added, or a control of another class, throws std::out_of_range.
    // Only for the inventory's own names (ControlNames.h): a name from outside the program
    // (a job, a settings file) goes through find(), since an exception leaving a Qt slot
    // is undefined behaviour.
    Control& control(const QString& name) const;
    PopupControl& popup(const QString& name) const;
    CheckBoxControl& checkBox(const QString& name) const;
    TextControl& text(const QString& name) const;
    RangeControl& range(const QString& name) const;
    ListControl& list(const QString& name) const;

    // Names in the order the controls were added.
    const std::vector<Control*>& controls() const { return m_order; }

    // Declares that the settings store keeps `control` in `place` under `key` (the
    // control's own name when empty), in the form its kind gives (ControlSetting::Form).
    // Throws std::logic_error for an unknown control, a kind that has no stored form, a
    // control declared twice, a key already taken or Place::NotStored: the inventory is
    // wrong.
    void storeSetting(const QString& control, const QString& key = {},
                      ControlSetting::Place place = ControlSetting::Place::Preferences);
    // The stored controls in the order they were declared, which is the order the
    // settings store writes them.
    const std::vector<Control*>& storedControls() const { return m_stored; }

    // Blank every control: popups unselected, boxes unticked, texts empty, values 0,
    // lists empty.
    void clearAll();

    // Moves the keyboard focus to a control; the window follows the signal.
    void setFocus(const QString& name);
    const QString& focused() const { return m_focused; }

Q_SIGNALS:
    void focusRequested(const QString& name);

private:
    template <typename T> T& adopt(T* control);
    template <typename T> T& typed(const QString& name) const;

    QHash<QString, Control*> m_controls;
    std::vector<Control*> m_order;
    std::vector<Control*> m_stored;
    QSet<QString> m_settingKeys;
    QString m_focused;
};

// Adds the controls of the main window's pages to `model` (ControlInventory.cpp).
void addMainWindowControls(ControlModel& model);

}  // namespace qrvn
