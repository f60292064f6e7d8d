#pragma once

#include <QJsonObject>
#include <QString>

namespace qrvn {
class ControlModel;
class ConversionList;
}  // namespace qrvn

// The jobs of qrvn-run that are not conversion runs, chosen by the job's "job" key once
// the job's controls are set and its files are on the list:
//   "automator"  the hot folder with the "PDF to TIFF Automator" page's controls: its
//                Start/Stop button is pressed, the engine runs "seconds" seconds (default
//                5), the button is pressed again, and once the worker has ended the page's
//                log is printed (newest line first). A press refused by its checks prints
//                its "message: " lines. "driver": "alternative" runs the alternative loop
//                (autoHotProcess1Profile()) instead of the live one ("live", the default).
//   "audit"      the page-count audit of the list into "report" (an absolute path; by
//                default the name the save dialog offers, in the "savein" folder); the
//                status log is printed when it has ended. Nothing opens the report.
// Returns the exit code; the reason of a job that cannot be run goes to the error output
// with code 2.
// `threads` and `budgetBytes` are the driver's --threads and --memory-budget (0: the
// engine's own), which the automator's worker takes.
int runListJob(const QString& kind, const QJsonObject& job, qrvn::ControlModel& controls,
               const qrvn::ConversionList& list, int threads = 0, qint64 budgetBytes = 0);
