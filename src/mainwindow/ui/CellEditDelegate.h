#pragma once

#include "mainwindow/ui/SelectionStyleDelegate.h"

#include <functional>

namespace qrvn {

// The in-place editor of a list view's editable cells: a one-line field holding the cell's
// text (EditRole), masked in a column the ListModel masks. When the edit ends (the field
// loses the focus, Return, Tab) the typed text goes to `commit` instead of the model's
// setData, so the list's owner takes it as a typed edit; Escape drops it. An empty commit
// falls back to setData. Cells are drawn as SelectionStyleDelegate draws them, the selected
// row `selectedPixels` high. Main thread only; the view owns the delegate.
class CellEditDelegate : public SelectionStyleDelegate
{
public:
    using Commit = std::function<void(int row, int column, const QString& typed)>;

    CellEditDelegate(Commit commit, int selectedPixels, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    Commit m_commit;
};

}  // namespace qrvn
