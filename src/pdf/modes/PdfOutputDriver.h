#pragma once

#include "engine/run/ConversionContext.h"

namespace qrvn {

// `processallpdf`: the driver of the three PDF output modes. Runs on a worker thread,
// reads the snapshot and the job table, reports through the JobStatus; when it returns,
// `boliao` is true and `isrunning` false.
void processallpdf(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
                   const EngineEnvironment& env);

}  // namespace qrvn
