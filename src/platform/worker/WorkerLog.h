#pragma once

#include <QLoggingCategory>

namespace qrvn::platform {

// The helper processes' debug log: starts, failures and every line a helper writes to its
// error output (poppler's and tesseract's complaints). Off unless asked for, e.g. with
// QT_LOGGING_RULES="qrvn.worker.debug=true"; warnings (a helper missing or refusing to
// start) show by default.
Q_DECLARE_LOGGING_CATEGORY(workerLog)

}  // namespace qrvn::platform
