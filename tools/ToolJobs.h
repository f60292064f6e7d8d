#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace qrvn {
class ControlModel;
}

// The headless driver's PDF tool jobs ("job": "merge", "bates" or "optimize"): the page's
// controls set from "controls", "files" added through the page's list adder, the page's
// Start, and its log printed once the job has ended (newest line first), after the
// additions' lines; for "optimize" then the list's name and size columns, a header line
// and one line a row ("a.pdf | 12.34 | 5.67"). A merge job's "driver" picks the merge: "live"
// (the default, the page's own job), "alternative" (`processmerge`) or "alternative-join"
// (`processmergeautomatorjoin`). `setControl` sets one control from its job value (or ends
// the driver).
using ControlSetter =
    std::function<void(qrvn::ControlModel& controls, const QString& name, const QJsonValue& value)>;
int runToolJob(const QJsonObject& job, const ControlSetter& setControl);
