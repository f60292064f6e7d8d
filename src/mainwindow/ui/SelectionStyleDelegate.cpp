/*
 * Swaps the font in each cell's style option according to its selected state, and the base
 * delegate then draws and measures with it. sizeHint() relies on the base class calling
 * initStyleOption(), where the font is chosen.
 */
#include "mainwindow/ui/SelectionStyleDelegate.h"

#include <QAbstractItemView>

namespace qrvn {

SelectionStyleDelegate::SelectionStyleDelegate(int selectedPixels, int plainPixels, QObject* parent)
    : QStyledItemDelegate(parent), m_selectedPixels(selectedPixels), m_plainPixels(plainPixels)
{
}

void SelectionStyleDelegate::install(QAbstractItemView* view, int selectedPixels, int plainPixels)
{
    // setItemDelegate() takes no ownership, so the view is passed as parent to delete the delegate
    // with itself.
    if (view)
        view->setItemDelegate(new SelectionStyleDelegate(selectedPixels, plainPixels, view));
}

QFont SelectionStyleDelegate::fontFor(const QFont& base, bool selected) const
{
    QFont font = base;
    font.setBold(selected);
    font.setItalic(selected);
    font.setPixelSize(selected ? m_selectedPixels : m_plainPixels);
    return font;
}

void SelectionStyleDelegate::initStyleOption(QStyleOptionViewItem* option,
                                             const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Runs after the base call, which may put the model's own font into the option; its family is
    // kept.
    option->font = fontFor(option->font, option->state.testFlag(QStyle::State_Selected));
    // The metrics do not follow the font by themselves; stale ones would measure text for the
    // wrong size.
    option->fontMetrics = QFontMetrics(option->font);
}

QSize SelectionStyleDelegate::sizeHint(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    // Measured as if selected: the larger of the two fonts.
    QStyleOptionViewItem selected = option;
    // Set on a copy, so the caller's option keeps its real state.
    selected.state |= QStyle::State_Selected;
    return QStyledItemDelegate::sizeHint(selected, index);
}

}  // namespace qrvn
