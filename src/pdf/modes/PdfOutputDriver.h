#pragma once

#include "engine/run/ConversionContext.h"

namespace qrvn {

// `processallpdf`: the driver of the three PDF output modes, a job on the "Control Center"
// host (worker thread): reads the snapshot and the job table, reports through the JobStatus.
// Until the PDF modes are built it writes nothing and says so in the log; `dostart` refuses
// those modes before a run starts.
void processallpdf(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
                   const EngineEnvironment& env);

}  // namespace qrvn
