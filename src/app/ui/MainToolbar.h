#pragma once

#include "app/ToolbarItems.h"

#include <QHash>
#include <QToolBar>

#include <functional>

class QAction;

namespace qrvn {

// The window's one toolbar. It keeps one QAction per item for its whole life (objectName
// = the item's identifier), so rebuilding it for a page only changes which actions it
// shows and never deletes an action, not even one whose handler is running. Each item's
// enabled state is computed from the jobs' state at every rebuild and refresh, so a page
// change or an activation never enables an item a running job holds back. Main thread.
class MainToolbar : public QToolBar
{
    Q_OBJECT
public:
    using JobsState = std::function<ToolbarItems::JobsState()>;

    MainToolbar(JobsState jobs, QWidget* parent = nullptr);

    // Shows the items of page `page` in their order, enabled as the jobs allow.
    void rebuild(int page);
    // Recomputes the enabled states from the jobs' state.
    void refresh();

    // The item's action; nullptr for an unknown identifier.
    QAction* item(const QString& identifier) const;
    // The identifiers shown now, in order, spacers left out.
    QStringList shownIdentifiers() const;

Q_SIGNALS:
    // An item was pressed (`identifier` in lower case).
    void itemTriggered(const QString& identifier);

private:
    JobsState m_jobs;
    QHash<QString, QAction*> m_items;
    QList<QAction*> m_spacers;
};

}  // namespace qrvn
