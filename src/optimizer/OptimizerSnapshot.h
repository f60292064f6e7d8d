#pragma once

#include <QString>

namespace qrvn {

class ControlModel;

// The optimizer's run parameters, copied from the "PDF Optimizer" controls when a job
// starts; the job reads only this and its job table.
struct OptimizerSnapshot
{
    QString msavein;                // the save-in folder, trimmed
    qint64 mquality = 0;            // compression level 1 .. 9; below 1 copies only
    qint64 mpdfversionnumber1 = 0;  // the PDF version choice, 0 "As Is" .. 14 "PDF/A 3u"
    bool mretaindate = false;       // the results keep their sources' dates
};

// Takes the snapshot from the controls: the level is the selected caption of
// "compressionlevel1" cut to its integer part (0 when none is selected or it is not a
// number). Main thread.
OptimizerSnapshot optimizerSnapshotOf(const ControlModel& controls);

}  // namespace qrvn
