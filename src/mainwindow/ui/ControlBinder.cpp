/*
 * Ties a widget to its control by signals, with one helper for each supported pair of types.
 * bind() applies what controls have in common, the enabled and visible state, then picks the
 * helper by casting first the widget and then the control. A helper first copies the model's state
 * into the widget and then connects, so nothing is written back during that first filling. Labels
 * and progress bars only show the model; a list view gets its item model through setListModel().
 */
#include "mainwindow/ui/ControlBinder.h"

#include "mainwindow/Controls.h"
#include "mainwindow/ListModel.h"
#include "mainwindow/ui/BusyWheel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QTextCursor>
#include <QTreeView>

#include <algorithm>
#include <climits>
#include <memory>

namespace qrvn {

namespace {

void bindPopup(QComboBox* combo, PopupControl& popup)
{
    auto rebuild = [combo, &popup] {
        // On a later rebuild, clear() would signal -1 and the first added item 0, and the last
        // connection below would write both into the control before its selected index is read
        // back. The blocker lasts to the end of the lambda, so setting the index stays silent too.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(popup.items());
        combo->setCurrentIndex(popup.selectedIndex());
    };
    rebuild();
    QObject::connect(&popup, &PopupControl::itemsChanged, combo, rebuild);
    QObject::connect(&popup, &PopupControl::selectedIndexChanged, combo,
                     [combo](int index) { combo->setCurrentIndex(index); });
    QObject::connect(combo, &QComboBox::currentIndexChanged, &popup,
                     [&popup](int index) { popup.setSelectedIndex(index); });
}

void bindCheckBox(QCheckBox* box, CheckBoxControl& check)
{
    box->setChecked(check.isChecked());
    QObject::connect(&check, &CheckBoxControl::checkedChanged, box, &QCheckBox::setChecked);
    QObject::connect(box, &QCheckBox::toggled, &check, &CheckBoxControl::setChecked);
}

void bindField(QLineEdit* field, TextControl& text)
{
    field->setText(text.text());
    const auto showMask = [field](bool masked) {
        field->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    };
    showMask(text.isMasked());
    QObject::connect(&text, &TextControl::maskedChanged, field, showMask);
    // Typing comes back here through the model with the text the field already has. Setting it
    // again would move the cursor to the end and drop the undo history, so an equal text is left
    // alone.
    QObject::connect(&text, &TextControl::textChanged, field, [field](const QString& t) {
        if (field->text() != t)
            field->setText(t);
    });
    QObject::connect(&text, &TextControl::linesPrepended, field,
                     [field, &text] { field->setText(text.text()); });
    QObject::connect(field, &QLineEdit::textChanged, &text, &TextControl::setText);
}

void bindArea(QPlainTextEdit* area, TextControl& text)
{
    // Set while the model's text is being shown, so the widget's echo is not written back.
    auto showing = std::make_shared<bool>(false);
    // The flag is shared by pointer because connect() stores copies of the lambdas, and all of
    // them must see the same value.
    auto show = [area, showing](const QString& t) {
        *showing = true;
        area->setPlainText(t);
        *showing = false;
    };
    show(text.text());
    QObject::connect(&text, &TextControl::textChanged, area, [area, show](const QString& t) {
        if (area->toPlainText() != t)
            show(t);
    });
    QObject::connect(&text, &TextControl::linesPrepended, area,
                     [area, showing](const QStringList& lines) {
                         // The last line ends up first, each followed by a line break.
                         QString top;
                         for (auto it = lines.crbegin(); it != lines.crend(); ++it)
                             top += *it + u'\n';
                         *showing = true;
                         // A cursor of its own inserts at the top without replacing the document,
                         // so the old text and the user's place in it stay, however long the text
                         // has grown.
                         QTextCursor cursor(area->document());
                         cursor.movePosition(QTextCursor::Start);
                         cursor.insertText(top);
                         *showing = false;
                     });
    QObject::connect(area, &QPlainTextEdit::textChanged, &text, [area, showing, &text] {
        if (!*showing)
            text.setText(area->toPlainText());
    });
}

void bindLabel(QLabel* label, TextControl& text)
{
    label->setText(text.text());
    QObject::connect(&text, &TextControl::textChanged, label, &QLabel::setText);
    QObject::connect(&text, &TextControl::linesPrepended, label,
                     [label, &text] { label->setText(text.text()); });
}

void bindSlider(QSlider* slider, RangeControl& range)
{
    // The range goes first because a slider clamps its value: with Qt's default range of 0 to 99,
    // a value of 150 would be cut to 99. Bounds and value must fit an int.
    slider->setRange(int(range.minimum()), int(range.maximum()));
    slider->setValue(int(range.value()));
    QObject::connect(&range, &RangeControl::rangeChanged, slider,
                     [slider](qint64 lo, qint64 hi) { slider->setRange(int(lo), int(hi)); });
    QObject::connect(&range, &RangeControl::valueChanged, slider,
                     [slider](qint64 v) { slider->setValue(int(v)); });
    QObject::connect(slider, &QSlider::valueChanged, &range,
                     [&range](int v) { range.setValue(v); });
}

void bindProgress(QProgressBar* bar, RangeControl& range)
{
    // A progress bar counts in int; a larger range is scaled down to fit.
    auto show = [bar, &range] {
        const qint64 hi = range.maximum(), lo = range.minimum();
        // A range of 0..100 gives the scale 1 and is shown as it is. One of 0..5,000,000,000 gives
        // 2 + 1 = 3, so the bar runs to 1,666,666,666. The lower limit of 1 keeps the divisor
        // positive when the maximum lies below the minimum.
        const qint64 scale = std::max<qint64>(1, (hi - lo) / INT_MAX + 1);
        bar->setRange(int(lo / scale), int(hi / scale));
        bar->setValue(int(range.value() / scale));
    };
    show();
    QObject::connect(&range, &RangeControl::rangeChanged, bar, show);
    QObject::connect(&range, &RangeControl::valueChanged, bar, show);
}

}  // namespace

void ControlBinder::setListModel(QTreeView* view, QAbstractItemModel* model,
                                 const QString& columnWidths)
{
    // Headings the list has not been given show empty, not as column numbers.
    if (auto* standard = qobject_cast<QStandardItemModel*>(model)) {
        for (int column = 0; column < standard->columnCount(); ++column) {
            if (!standard->horizontalHeaderItem(column))
                standard->setHorizontalHeaderItem(column, new QStandardItem());
        }
    }
    view->setModel(model);
    QHeaderView* header = view->header();
    // Both defaults would override the layout: the last column would take the spare room, and the
    // style's minimum would widen narrow columns.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    // An empty part holds no place: "50,,80" gives the second column the width 80.
    const QStringList widths = columnWidths.split(u',', Qt::SkipEmptyParts);
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString w = column < widths.size() ? widths[column].trimmed() : QString();
        if (w.isEmpty()) {
            header->setSectionResizeMode(column, QHeaderView::Interactive);
            continue;
        }
        // "30%" without its sign gives 30, so the column stretches; "0%" does not and is hidden
        // below, like "0" or a text that is no number.
        const bool share = w == u"*" || (w.endsWith(u'%') && w.chopped(1).toInt() > 0);
        if (share) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
        } else if (w.chopped(w.endsWith(u'%') ? 1 : 0).toInt() == 0) {
            view->setColumnHidden(column, true);
        } else {
            header->setSectionResizeMode(column, QHeaderView::Fixed);
            header->resizeSection(column, w.toInt());
        }
    }
}

// Call it once for a pair, as a second call would connect everything twice. A widget whose control
// is of another kind still follows the enabled and visible state, but shows no value.
void ControlBinder::bind(QWidget* widget, Control& control, const QString& columnWidths)
{
    widget->setEnabled(control.isEnabled());
    if (!control.isVisible())
        widget->setVisible(false);
    QObject::connect(&control, &Control::enabledChanged, widget, &QWidget::setEnabled);
    QObject::connect(&control, &Control::visibleChanged, widget, &QWidget::setVisible);

    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (auto* popup = qobject_cast<PopupControl*>(&control))
            bindPopup(combo, *popup);
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        if (auto* check = qobject_cast<CheckBoxControl*>(&control))
            bindCheckBox(box, *check);
    } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        if (auto* text = qobject_cast<TextControl*>(&control))
            bindField(field, *text);
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(widget)) {
        if (auto* text = qobject_cast<TextControl*>(&control))
            bindArea(area, *text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (auto* text = qobject_cast<TextControl*>(&control))
            bindLabel(label, *text);
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        if (auto* range = qobject_cast<RangeControl*>(&control))
            bindSlider(slider, *range);
    } else if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
        if (auto* range = qobject_cast<RangeControl*>(&control))
            bindProgress(bar, *range);
    } else if (auto* view = qobject_cast<QTreeView*>(widget)) {
        if (auto* list = qobject_cast<ListControl*>(&control))
            setListModel(view, list->model(), columnWidths);
    }
}

}  // namespace qrvn
