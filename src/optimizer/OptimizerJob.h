#pragma once

#include "inputlist/JobTable.h"
#include "optimizer/OptimizerSnapshot.h"

namespace qrvn {

class JobStatus;
class OptimizerProgress;

// Columns of the optimizer job table, one row per "Listbox2" row in list order.
enum OptimizerColumn {
    OptimizerPath = 0,      // the source's full path
    OptimizerPassword = 1,  // its unlock password, "" for none
};

// `processall1`: the optimizer job, on its worker thread. Each row's PDF goes into the
// save-in folder (created when missing) under its own name, through these steps:
// - level below 1: a copy;
// - levels 6 to 9: first `compresspdf` (images re-encoded as the level says) into a
//   temporary file this job creates next to the result, under a name of its own, and
//   removes with the row; the optimisation reads that file when it came out smaller;
// - levels 1 to 9: `OptimizePDF` at the level, with the version chosen (the source's own
//   for "As Is");
// - the smaller file kept: when the optimisation's input is smaller than its output, the
//   result is a copy of the input instead;
// - a chosen version is written into the result's header; with mretaindate the result
//   takes the source's modification date (and its creation date where the file system
//   lets one be set).
// The result keeps the source's encryption (method, passwords, permissions), whatever
// version is forced; were it ever written without, the log says so. No password leaves
// the process.
//
// The result is never a listed input: one that would be gets "Compressed_" before its
// name, and a second result of one name in a run gets "_new" before its extension. Every
// write replaces its target atomically, so a failing step leaves the file that was there
// and no partial one.
//
// Reports in `status`: "Compressing " + name per row (name + " Not Found" for a missing
// file), a line for each failure, the bar at the row's index as it starts. Each row is
// handed to `progress` once it ends, with its result's getfilesize, or " " when the row
// made no result in this run (missing, unreadable, or a failure: the file an earlier run
// left there is never counted). An error in one row is logged and the next row goes on.
// The stop request is tested before each row.
void processall1(const OptimizerSnapshot& snapshot, const JobTable& table, JobStatus& status,
                 OptimizerProgress& progress);

}  // namespace qrvn
