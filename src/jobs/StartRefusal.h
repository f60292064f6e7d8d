#pragma once

#include <QString>

#include <functional>

namespace qrvn {

class ControlModel;

// Where a page's Start checks report the first that fails: the message box's text and the
// control that gets the focus ("" for none).
using StartRefusal = std::function<void(const QString& text, const QString& focus)>;

// A page's Start checks, shared by the toolbar and the page's controller: false after
// reporting the first that fails to `refuse`.
using StartChecks = bool (*)(ControlModel& controls, const StartRefusal& refuse);

// The first check of every page: false after refusing with "There is Nothing to Process"
// while the list control `list` has no rows.
bool listHasRows(const ControlModel& controls, const QString& list, const StartRefusal& refuse);

}  // namespace qrvn
