#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace qrvn {
class ControlModel;
}

// The "Filename Changer" side of qrvn-run, for a job with "job": "rename":
//   "controls"  {name: value}: the page's controls by name, set as for a conversion.
//   "files"     the rename list's rows in order, each a path or {"path": "...", "new": "..."},
//               "new" being typed as the row's new name (which ticks "Keep the New
//               Filenames As They Are", as typing does; "controls" are set afterwards).
//   "csv"       "/abs/list.csv": imported as "Load CSV File" imports it, after "files".
// Presses Start, waits for the run, prints each message box as "message: " + its text and
// then the page's log. Files are renamed for real. `setControl` sets one control from a
// job value and ends the program with 2 on a bad one, as `fail` does with its reason.
// Returns the exit code.
int runRenameJob(
    const QJsonObject& job,
    const std::function<void(qrvn::ControlModel&, const QString&, const QJsonValue&)>& setControl,
    const std::function<void(const QString&)>& fail);
