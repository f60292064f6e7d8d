#pragma once

#include <QStringList>

#include <functional>

class QAbstractItemView;
class QWidget;

namespace qrvn {

class DialogService;

// The context menu of a list view, shown through the window's dialogs so tests and the UI
// driver answer it: a right click on a row first hands that row to `pointed` (a click beside
// the rows keeps the selection), then `items`, built at each request, are offered (the disabled
// ones greyed out) and the chosen text is handed to `chosen`. Main thread; `view`, `dialogs` and
// `parent` outlive the binding.
namespace listmenu {

struct Menu
{
    // The row under the pointer becomes the list's selected row.
    std::function<void(int row)> pointed;
    // The items in order; "-" is a separator.
    std::function<QStringList()> items;
    std::function<void(const QString& item)> chosen;
    // Whether `item` can be chosen, asked for each item as the menu opens; without it every
    // item is enabled.
    std::function<bool(const QString& item)> enabled = {};
};

void bind(QAbstractItemView* view, DialogService& dialogs, QWidget* parent, Menu menu);

}  // namespace listmenu

}  // namespace qrvn
