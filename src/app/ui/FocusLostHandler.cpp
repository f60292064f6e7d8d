/*
 * Calls a stored callback on FocusOut from an event filter that is a child of the watched widget,
 * so Qt deletes the filter together with it.
 */
#include "app/ui/FocusLostHandler.h"

#include <QEvent>
#include <QWidget>

namespace qrvn {

void FocusLostHandler::install(QWidget* widget, std::function<void()> lost)
{
    if (widget)
        new FocusLostHandler(widget, std::move(lost));
}

FocusLostHandler::FocusLostHandler(QWidget* widget, std::function<void()> lost)
    : QObject(widget), m_lost(std::move(lost))
{
    widget->installEventFilter(this);
}

bool FocusLostHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == parent())
        m_lost();
    // The base class returns false, so the widget still handles its own focus loss afterwards.
    return QObject::eventFilter(watched, event);
}

}  // namespace qrvn
