#pragma once

#include "mainwindow/ControlSetting.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace qrvn {

// The headless model of one control of the main window. Engines, the settings store and
// the test driver read and write controls only through these objects; the widgets bind
// to them. Main thread only: workers never see a control, they read snapshots.
//
// Every change signal of a control reports a real change: setting a control to the state
// it already holds emits nothing, so a widget bound both ways stops after one round (it
// writes back what it was just given, which is no change). A setter completes the whole
// new state before it emits, so a handler sees the final state (a popup's new rows and
// its selection together, a range's new bounds and its clamped value together).
class Control : public QObject
{
    Q_OBJECT
public:
    // Value: a value the window keeps that has no widget of its own (a colour component).
    enum class Kind {
        Popup,
        CheckBox,
        TextField,
        TextArea,
        Slider,
        ProgressBar,
        ProgressWheel,
        ListBox,
        Label,
        Button,
        Swatch,
        Value
    };

    Control(const QString& name, Kind kind, QObject* parent = nullptr);

    const QString& name() const { return m_name; }
    Kind kind() const { return m_kind; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    // Back to the blank state: unselected, unticked, empty, zero.
    virtual void clear() {}

    // Whether and how the settings store keeps this control (NotStored unless the
    // inventory declared it).
    const ControlSetting& setting() const { return m_setting; }

Q_SIGNALS:
    void enabledChanged(bool enabled);
    void visibleChanged(bool visible);

private:
    friend class ControlModel;  // declares the setting (storeSetting)

    QString m_name;
    Kind m_kind;
    bool m_enabled = true;
    bool m_visible = true;
    ControlSetting m_setting;
};

// A popup menu: its rows in order and the selected row (-1 for none). Jobs read the
// selected row's text; the settings store keeps the row index. An index outside the rows
// selects nothing, wherever it comes from (the constructor, setItems, setSelectedIndex).
class PopupControl : public Control
{
    Q_OBJECT
public:
    PopupControl(const QString& name, const QStringList& items, int selected,
                 QObject* parent = nullptr);

    const QStringList& items() const { return m_items; }
    // Replaces the rows and the selection together.
    void setItems(const QStringList& items, int selected = -1);

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    // The selected row's text, "" when nothing is selected.
    QString selectedText() const;
    // Selects the first row whose text equals `text` ignoring case; false when none does
    // (the selection is then left as it was).
    bool selectText(const QString& text);

    void clear() override { setSelectedIndex(-1); }

Q_SIGNALS:
    // The rows were replaced. When the selection keeps its index it emits nothing of its
    // own, so a view rebuilding its rows reads selectedIndex() afterwards.
    void itemsChanged(const QStringList& items);
    void selectedIndexChanged(int index);

private:
    QStringList m_items;
    int m_selected = -1;
};

class CheckBoxControl : public Control
{
    Q_OBJECT
public:
    CheckBoxControl(const QString& name, bool checked, QObject* parent = nullptr);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    void clear() override { setChecked(false); }

Q_SIGNALS:
    void checkedChanged(bool checked);

private:
    bool m_checked = false;
};

// Text fields, text areas and labels. A log area grows at its top: prependLines puts new
// lines in front without rebuilding the whole text each time.
class TextControl : public Control
{
    Q_OBJECT
public:
    TextControl(const QString& name, Kind kind, const QString& text, QObject* parent = nullptr);
    // The whole text; lines prepended since the last call are joined into it here, once.
    const QString& text() const;
    void setText(const QString& text);
    // Puts each line in turn in front of the text as line + "\n", so the last of `lines`
    // ends up first: the same text as setText(line + "\n" + text()) for each line. Takes
    // time in the new lines only; text() pays once for joining them. An empty list
    // changes nothing.
    void prependLines(const QStringList& lines);
    void clear() override { setText(QString()); }

    // A masked field shows its text as bullets (a password); the text is the same either way.
    bool isMasked() const { return m_masked; }
    void setMasked(bool masked);

Q_SIGNALS:
    // A text changes through exactly one of these two signals.
    // The text was replaced (setText, clear); `text` is the whole new text.
    void textChanged(const QString& text);
    // prependLines put `lines` in front, one after the other in this order (the last is
    // now the first line); a view inserts them at its top without re-reading the text.
    void linesPrepended(const QStringList& lines);
    void maskedChanged(bool masked);

private:
    mutable QString m_text;
    // Lines prepended since text() last joined them, oldest first.
    mutable QStringList m_prepended;
    bool m_masked = false;
};

// Sliders, progress bars and window values: an integer value that always lies within
// [minimum, maximum]. A value set outside is clamped to the nearer bound; new bounds
// re-clamp the value. As with Qt's own sliders, a maximum below the minimum leaves the
// minimum as the only value (setRange), and moving one bound past the other moves the
// other along (setMinimum, setMaximum).
class RangeControl : public Control
{
    Q_OBJECT
public:
    RangeControl(const QString& name, Kind kind, qint64 minimum, qint64 maximum, qint64 value,
                 QObject* parent = nullptr);
    qint64 value() const { return m_value; }
    void setValue(qint64 value);
    qint64 minimum() const { return m_minimum; }
    qint64 maximum() const { return m_maximum; }
    void setMinimum(qint64 minimum);
    void setMaximum(qint64 maximum);
    void setRange(qint64 minimum, qint64 maximum);
    // Back to 0, or to the bound nearer to it when 0 is out of range.
    void clear() override { setValue(0); }

Q_SIGNALS:
    // New bounds come first, then the value they clamped, if it moved.
    void rangeChanged(qint64 minimum, qint64 maximum);
    void valueChanged(qint64 value);

private:
    qint64 m_minimum = 0;
    qint64 m_maximum = 100;
    qint64 m_value = 0;
};

class ListModel;

// A list box: its rows and cells as an item model (ListModel: text cells, one column per
// list column, and row values under roles). Views bind to the item model and its own
// signals.
class ListControl : public Control
{
    Q_OBJECT
public:
    ListControl(const QString& name, int columns, QObject* parent = nullptr);

    ListModel* model() const { return m_model; }
    int rowCount() const;
    int columnCount() const;
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // Appends a row; missing cells are empty, extra cells are dropped.
    void addRow(const QStringList& cells);
    void removeAllRows();
    void clear() override { removeAllRows(); }

private:
    ListModel* m_model;
};

}  // namespace qrvn
