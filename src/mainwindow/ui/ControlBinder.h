#pragma once

#include <QString>

class QAbstractItemModel;
class QTreeView;
class QWidget;

namespace qrvn {

class Control;

// Binds a widget to its control of the model, both ways: the widget shows the control's
// state from the start, a change of the model shows in the widget, and what the user does
// in the widget goes into the model with the model's own change signals. The model stays
// the single truth: every change travels through it, and since a control only signals a
// real change, the round trip ends after one step. Main thread only; the connections end
// with either object.
class ControlBinder
{
public:
    static void bind(QWidget* widget, Control& control, const QString& columnWidths);

    // Shows `model` in a list view with the layout's column widths: points, "*" for the
    // width the others leave, "n%" for a share of it; 0 hides a column. The seam through
    // which a list's own item model replaces the control model's plain one.
    static void setListModel(QTreeView* view, QAbstractItemModel* model,
                             const QString& columnWidths);
};

}  // namespace qrvn
