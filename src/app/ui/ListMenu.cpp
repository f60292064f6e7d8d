/*
 * Connects a view's context menu request to the callbacks of a Menu. The row is reported first, so
 * that `items` and `enabled` are asked after the selection has changed.
 */
#include "app/ui/ListMenu.h"

#include "mainwindow/ui/DialogService.h"

#include <QAbstractItemView>

namespace qrvn::listmenu {

void bind(QAbstractItemView* view, DialogService& dialogs, QWidget* parent, Menu menu)
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view is also the connection's context, so the binding ends with it. The lambda owns the
    // callbacks but holds `dialogs` by reference.
    QObject::connect(view, &QWidget::customContextMenuRequested, view,
                     [view, &dialogs, parent, menu = std::move(menu)](const QPoint& at) {
                         const QModelIndex under = view->indexAt(at);
                         if (under.isValid())
                             menu.pointed(under.row());
                         const QStringList items = menu.items();
                         QList<bool> enabled;
                         // Each entry gets a flag, separators included, which keeps the two lists
                         // aligned by index.
                         for (const QString& text : items)
                             enabled << (!menu.enabled || menu.enabled(text));
                         if (const std::optional<QString> item =
                                 dialogs.choose(parent, items, enabled))
                             menu.chosen(*item);
                     });
}

}  // namespace qrvn::listmenu
