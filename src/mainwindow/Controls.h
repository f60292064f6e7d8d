#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QStandardItemModel;

namespace qrvn {

// The headless model of one control of the main window. Engines, the settings store and
// the test driver read and write controls only through these objects; the widgets bind
// to them. Main thread only: workers never see a control, they read snapshots.
class Control : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Popup, CheckBox, TextField, TextArea, Slider, ProgressBar, ProgressWheel,
                      ListBox, Label, Button };

    Control(const QString& name, Kind kind, QObject* parent = nullptr);

    const QString& name() const { return m_name; }
    Kind kind() const { return m_kind; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    // Back to the blank state: unselected, unticked, empty, zero.
    virtual void clear() {}

Q_SIGNALS:
    void changed();

private:
    QString m_name;
    Kind m_kind;
    bool m_enabled = true;
    bool m_visible = true;
};

// A popup menu: its rows in order and the selected row (-1 for none). Jobs read the
// selected row's text; the settings store keeps the row index.
class PopupControl : public Control
{
    Q_OBJECT
public:
    PopupControl(const QString& name, const QStringList& items, int selected,
                 QObject* parent = nullptr);

    const QStringList& items() const { return m_items; }
    void setItems(const QStringList& items, int selected = -1);

    int selectedIndex() const { return m_selected; }
    // Out-of-range indexes select nothing.
    void setSelectedIndex(int index);
    // The selected row's text, "" when nothing is selected.
    QString selectedText() const;
    // Selects the first row whose text equals `text` ignoring case; false when none does
    // (the selection is then left as it was).
    bool selectText(const QString& text);

    void clear() override { setSelectedIndex(-1); }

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

private:
    bool m_checked = false;
};

// Text fields, text areas and labels.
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

private:
    mutable QString m_text;
    // Lines prepended since text() last joined them, oldest first.
    mutable QStringList m_prepended;
};

// Sliders and progress bars: an integer value within [minimum, maximum].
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
    void setMaximum(qint64 maximum);
    void clear() override { setValue(0); }

private:
    qint64 m_minimum = 0;
    qint64 m_maximum = 100;
    qint64 m_value = 0;
};

// A list box: its rows and cells as an item model (text cells, one column per list
// column), plus the selected row.
class ListControl : public Control
{
    Q_OBJECT
public:
    ListControl(const QString& name, int columns, QObject* parent = nullptr);

    QStandardItemModel* model() const { return m_model; }
    int rowCount() const;
    int columnCount() const;
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // Appends a row; missing cells are empty, extra cells are dropped.
    void addRow(const QStringList& cells);
    void removeAllRows();
    void clear() override { removeAllRows(); }

private:
    QStandardItemModel* m_model;
};

}  // namespace qrvn
