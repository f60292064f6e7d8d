#pragma once

#include <QString>

namespace qrvn {

// Opens a finished report with the program the desktop associates with its type. The
// shell supplies one on the desktop's services; headless runs (the test driver) supply
// none and only write. Called on the main thread.
class ReportOpener
{
public:
    virtual ~ReportOpener() = default;
    virtual void openReport(const QString& path) = 0;
};

}  // namespace qrvn
