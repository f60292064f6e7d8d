#pragma once

#include "bates/BatesSnapshot.h"
#include "inputlist/JobTable.h"

namespace qrvn {

class JobStatus;

namespace platform {
class QpdfDocument;
}

// Columns of the Bates job table, one row per "bateslist" row in list order.
enum BatesColumn {
    BatesPath = 0,      // the full path
    BatesName = 1,      // the file name as listed
    BatesPassword = 2,  // the unlock password, "" for none
};

// `batesprocessall`: the Bates job, on its worker thread. Stamps every page of every
// listed file with the Bates text of one counter that starts at mbstartingno and runs on
// over all pages and files in list order, and saves each stamped copy under the source's
// name in the save-in folder, with the source's producer and PDF version and, for a
// locked source, its encryption. Reports a line per row in `status`, the row counter 1, 2,
// ... as rows start.
//
// Each copy is written to a temporary file in the save-in folder renamed over the target.
// A missing file gets only its row's line and moves no number; one that cannot be opened
// gets a line more. A copy that would replace a listed input is not written (a line says
// so, its pages take no number); a second copy of one name gets "_new" before its
// extension. A blank save-in folder writes nothing and says so. A stop request ends the job
// before the next file or page; the copy in work is not written.
void batesprocessall(const BatesSnapshot& snapshot, const JobTable& table, JobStatus& status);

// The stamped copy's metadata: the source's producer text (none when it had none).
void restoreBatesProducer(platform::QpdfDocument& stamped, const platform::QpdfDocument& source);
// The version the stamped copy is written as: the source's, with "1.7" as "1.7.8".
QString batesOutputVersion(const platform::QpdfDocument& source);

}  // namespace qrvn
