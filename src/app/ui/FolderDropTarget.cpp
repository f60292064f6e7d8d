/*
 * Turns drags of local files over a widget into a callback with a path, using an event filter
 * owned by that widget. Enter, move and drop events pass the same check, so what is accepted while
 * hovering is also accepted when dropped.
 */
#include "app/ui/FolderDropTarget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace qrvn {

FolderDropTarget::FolderDropTarget(QWidget* field, Handler dropped)
    : QObject(field), m_dropped(std::move(dropped))
{
}

void FolderDropTarget::install(QWidget* field, Handler dropped)
{
    if (!field)
        return;
    field->setAcceptDrops(true);
    field->installEventFilter(new FolderDropTarget(field, std::move(dropped)));
}

bool FolderDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    const bool drag = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove;
    if (!drag && event->type() != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // The enter and move event classes derive from QDropEvent, so one cast serves all three types.
    auto* drop = static_cast<QDropEvent*>(event);
    const QList<QUrl> urls = drop->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return QObject::eventFilter(watched, event);
    drop->acceptProposedAction();
    // The first item alone names the folder.
    if (!drag)
        m_dropped(urls.first().toLocalFile());
    // True stops the event here, so the field's own drop handling does not insert the URL as text
    // as well.
    return true;
}

}  // namespace qrvn
