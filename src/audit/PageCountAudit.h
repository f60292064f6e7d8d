#pragma once

#include "audit/AuditJob.h"

namespace qrvn {

class JobStatus;

// The page-count audit's worker body.
//
// Writes the report `job.countfilename`: the header, then one line per row whose file
// exists and can be read, in row order. The report is written atomically (a temporary file
// in its folder, renamed over an existing report only when complete), so a failed run
// (no permission, a full disk) leaves any earlier report as it was and no partial file.
// Reports through `status`: "<path> Not Found" for a missing file, "Unable to Open <path>"
// for one that cannot be read as its type, the progress counter on every third row and on
// the last, and as its last line either "Audit Count Completed. The Page Count Audit File
// is saved as <path>" or "Unable to Write the Page Count Audit File <path>: <reason>".
// A stop request ends the run before the next row; nothing is written then.
// Returns whether the report was written. On the worker thread; reads only `job`.
bool thewholeauditcountprocess(const AuditJob& job, JobStatus& status);

}  // namespace qrvn
