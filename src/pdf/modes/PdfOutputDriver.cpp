#include "pdf/modes/PdfOutputDriver.h"

namespace qrvn {

void processallpdf(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
                   const EngineEnvironment& env)
{
    // Not built yet: say so instead of ending as if the files had been written.
    status.addLine(QStringLiteral("The PDF output modes are not available yet: no PDF was written"));
}

}  // namespace qrvn
