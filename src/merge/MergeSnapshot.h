#pragma once

#include <QString>

namespace qrvn {

class ControlModel;

// The methods of `mergemethod`, in its row order; any other text is Consecutive. Pure
// function, any thread.
enum class MergeMethod { All, Consecutive };
MergeMethod mergeMethodOf(const QString& rowText);

// The merger's run parameters, copied from the "PDF Merger" controls when a job starts; the
// job reads only this and its job table.
struct MergeSnapshot
{
    QString bmergemethod;         // "Merge All" or "Merge Consecutive Files"
    qint64 bmergeinterval = 0;    // the group size of "Merge Consecutive Files"
    QString bmergefilename;       // the "Merge All" output's name, trimmed
    QString bmergesavein;         // the save-in folder, trimmed
    bool bmergemetadata = false;  // keep the first file's metadata

    // Whether `bmergemethod` names MergeMethod::All.
    bool mergeAll() const;
};

// Takes the snapshot from the controls. Main thread.
MergeSnapshot mergeSnapshotOf(const ControlModel& controls);

}  // namespace qrvn
