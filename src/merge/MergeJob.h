#pragma once

#include "inputlist/JobTable.h"
#include "merge/MergeProfile.h"
#include "merge/MergeSnapshot.h"

namespace qrvn {

class JobStatus;

namespace platform {
class QpdfDocument;
}

// Columns of the merge job table, one row per "mergelist" row in list order.
enum MergeColumn {
    MergeName = 0,      // the file name as listed
    MergePath = 1,      // the full path
    MergePassword = 2,  // the unlock password, "" for none
};

// `processmergepdfkit`: the merge job, on its worker thread. Merges the table's files into
// one PDF ("Merge All", named bmergefilename) or each run of bmergeinterval consecutive
// rows into one (named after the run's first row), in the save-in folder; reports each row
// and each saved output in `status`, the row counter 1, 2, ... as rows start.
//
// Each output is built in memory and written to a temporary file in the save-in folder
// that is renamed over the target, so a target never holds a partial file. A missing file
// is skipped with a line, one that cannot be opened too; a target that is a listed input is
// never written (its rows are skipped with a line); a second output of one name in a job
// gets "_new" before its extension. An output without pages is not written. A blank
// save-in folder writes nothing and says so; an output whose name is not a file name in
// that folder (isMergeFileName) is not written, with a line.
void processmergepdfkit(const MergeSnapshot& snapshot, const JobTable& table, JobStatus& status);
// The same run with the outputs built as `profile` says (see MergeProfile); a tool that is
// missing writes nothing and says so in one line.
void processmergepdfkit(const MergeSnapshot& snapshot, const JobTable& table, JobStatus& status,
                        const MergeProfile& profile);

// The merged output's metadata: with `keepFirst`, the document information and XMP
// metadata of `first` (the file the output began with; none when that file was missing);
// otherwise none at all. The output is always written whole, so nothing removed stays
// recoverable in it.
void applyMergeMetadata(platform::QpdfDocument& merged, platform::QpdfDocument* first,
                        bool keepFirst);

}  // namespace qrvn
