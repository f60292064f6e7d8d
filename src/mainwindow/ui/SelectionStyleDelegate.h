#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace qrvn {

// A list view's cell text in the view's font family: bold, italic and `selectedPixels`
// high on the selected row, plain and `plainPixels` high on the others. Every row is as
// high as a selected one, so a row keeps its place when the selection moves. Editing is
// the base delegate's. Main thread; the view owns it.
class SelectionStyleDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    SelectionStyleDelegate(int selectedPixels, int plainPixels, QObject* parent = nullptr);

    // Gives `view` (which may be null) a delegate of these sizes in place of its own.
    static void install(QAbstractItemView* view, int selectedPixels, int plainPixels = 12);

    // The font a cell's text is drawn in, from the view's font `base`.
    QFont fontFor(const QFont& base, bool selected) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int m_selectedPixels;
    int m_plainPixels;
};

}  // namespace qrvn
