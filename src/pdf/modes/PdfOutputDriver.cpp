#include "pdf/modes/PdfOutputDriver.h"

namespace qrvn {

void processallpdf(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
                   const EngineEnvironment& env)
{
    status.setIsrunning(true);
    status.setPleasestop(false);
    status.setBoliao(true);
    status.setIsrunning(false);
}

}  // namespace qrvn
