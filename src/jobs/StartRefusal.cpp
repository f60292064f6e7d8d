/*
 * An empty list is refused through the callback with no focus; an unknown list name throws from
 * the model.
 */
#include "jobs/StartRefusal.h"

#include "mainwindow/ControlModel.h"

namespace qrvn {

bool listHasRows(const ControlModel& controls, const QString& list, const StartRefusal& refuse)
{
    if (controls.list(list).rowCount() > 0)
        return true;
    refuse(QStringLiteral("There is Nothing to Process"), QString());
    return false;
}

}  // namespace qrvn
