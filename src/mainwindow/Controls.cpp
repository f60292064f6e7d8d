/*
 * Keeps the state of the window's controls and signals its changes. The scalar setters share one
 * path: bring the input into its permitted form where the control has limits, compare it with the
 * stored state, store it, then emit. Text differs, since prepended lines wait in a list until
 * text() joins them, so even that const reader changes members. List controls hold no rows here
 * and forward to the ListModel they create.
 */
#include "mainwindow/Controls.h"

#include "mainwindow/ListModel.h"

#include <algorithm>
#include <utility>

namespace qrvn {

namespace {

// A row index of `items`, or -1 when `index` is outside them.
int rowOrNone(const QStringList& items, int index)
{
    // With three rows, 2 stays 2, while 3 and -5 both become -1; with no rows every index does.
    return (index >= 0 && index < items.size()) ? index : -1;
}

}  // namespace

Control::Control(const QString& name, Kind kind, QObject* parent)
    : QObject(parent), m_name(name), m_kind(kind)
{
}

void Control::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged(enabled);
}

void Control::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    Q_EMIT visibleChanged(visible);
}

PopupControl::PopupControl(const QString& name, const QStringList& items, int selected,
                           QObject* parent)
    : Control(name, Kind::Popup, parent), m_items(items), m_selected(rowOrNone(items, selected))
{
}

void PopupControl::setItems(const QStringList& items, int selected)
{
    // Both comparisons need the old members, so they come before the assignments. Going from rows
    // A, B, C with row 2 selected to rows X, Y with 2 requested stores -1 and emits both signals.
    const bool newItems = m_items != items;
    const int next = rowOrNone(items, selected);
    const bool newSelection = m_selected != next;
    m_items = items;
    m_selected = next;
    if (newItems)
        Q_EMIT itemsChanged(m_items);
    if (newSelection)
        Q_EMIT selectedIndexChanged(m_selected);
}

void PopupControl::setSelectedIndex(int index)
{
    const int next = rowOrNone(m_items, index);
    if (next == m_selected)
        return;
    m_selected = next;
    Q_EMIT selectedIndexChanged(m_selected);
}

QString PopupControl::selectedText() const
{
    return m_selected >= 0 ? m_items.at(m_selected) : QString();
}

bool PopupControl::selectText(const QString& text)
{
    // Among equal rows the first wins. A match that is already selected still returns true, though
    // nothing is emitted.
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).compare(text, Qt::CaseInsensitive) == 0) {
            setSelectedIndex(i);
            return true;
        }
    }
    return false;
}

CheckBoxControl::CheckBoxControl(const QString& name, bool checked, QObject* parent)
    : Control(name, Kind::CheckBox, parent), m_checked(checked)
{
}

void CheckBoxControl::setChecked(bool checked)
{
    if (m_checked == checked)
        return;
    m_checked = checked;
    Q_EMIT checkedChanged(checked);
}

TextControl::TextControl(const QString& name, Kind kind, const QString& text, QObject* parent)
    : Control(name, kind, parent), m_text(text)
{
}

const QString& TextControl::text() const
{
    if (m_prepended.isEmpty())
        return m_text;
    // One extra character per line for its newline. Text "c" with "a" then "b" prepended needs 1 +
    // 2 + 2 = 5 characters and becomes "b\na\nc".
    qsizetype size = m_text.size();
    for (const QString& line : m_prepended)
        size += line.size() + 1;
    QString joined;
    joined.reserve(size);
    // The newest line goes first.
    for (auto line = m_prepended.crbegin(); line != m_prepended.crend(); ++line) {
        joined += *line;
        joined += u'\n';
    }
    joined += m_text;
    m_text = std::move(joined);
    // Without this the next call would put the same lines in front again.
    m_prepended.clear();
    return m_text;
}

void TextControl::setText(const QString& text)
{
    // Reading through text() also empties the pending lines, which would otherwise reappear in
    // front of the new text.
    if (this->text() == text)
        return;
    m_text = text;
    Q_EMIT textChanged(m_text);
}

void TextControl::prependLines(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    // No comparison is needed: even an empty line adds a newline, so the text really changes.
    m_prepended += lines;
    Q_EMIT linesPrepended(lines);
}

void TextControl::setMasked(bool masked)
{
    if (m_masked == masked)
        return;
    m_masked = masked;
    Q_EMIT maskedChanged(masked);
}

RangeControl::RangeControl(const QString& name, Kind kind, qint64 minimum, qint64 maximum,
                           qint64 value, QObject* parent)
    : Control(name, kind, parent), m_minimum(minimum), m_maximum(std::max(minimum, maximum)),
      m_value(std::clamp(value, m_minimum, m_maximum))
{
}

void RangeControl::setValue(qint64 value)
{
    // Clamping precedes the comparison, so asking for 250 in 0 to 100 while already at 100 emits
    // nothing.
    const qint64 next = std::clamp(value, m_minimum, m_maximum);
    if (m_value == next)
        return;
    m_value = next;
    Q_EMIT valueChanged(m_value);
}

void RangeControl::setMinimum(qint64 minimum)
{
    setRange(minimum, std::max(minimum, m_maximum));
}

void RangeControl::setMaximum(qint64 maximum)
{
    setRange(std::min(m_minimum, maximum), maximum);
}

void RangeControl::setRange(qint64 minimum, qint64 maximum)
{
    // The minimum wins here: 50 and 20 give 50 to 50, whereas setMaximum(20) on a minimum of 50
    // gives 20 to 20. std::clamp also needs ordered bounds.
    const qint64 top = std::max(minimum, maximum);
    const qint64 value = std::clamp(m_value, minimum, top);
    const bool newRange = m_minimum != minimum || m_maximum != top;
    const bool newValue = m_value != value;
    m_minimum = minimum;
    m_maximum = top;
    m_value = value;
    if (newRange)
        Q_EMIT rangeChanged(m_minimum, m_maximum);
    if (newValue)
        Q_EMIT valueChanged(m_value);
}

ListControl::ListControl(const QString& name, int columns, QObject* parent)
    : Control(name, Kind::ListBox, parent), m_model(new ListModel(columns, this))
{
}

int ListControl::rowCount() const
{
    return m_model->rowCount();
}

int ListControl::columnCount() const
{
    return m_model->columnCount();
}

QString ListControl::cell(int row, int column) const
{
    return m_model->cell(row, column);
}

void ListControl::setCell(int row, int column, const QString& text)
{
    m_model->setCell(row, column, text);
}

void ListControl::addRow(const QStringList& cells)
{
    m_model->appendRow(cells);
}

void ListControl::removeAllRows()
{
    m_model->removeAllRows();
}

}  // namespace qrvn
