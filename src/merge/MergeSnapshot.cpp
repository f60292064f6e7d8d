#include "merge/MergeSnapshot.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

namespace qrvn {

bool MergeSnapshot::mergeAll() const
{
    return bmergemethod.compare(QLatin1String("Merge All"), Qt::CaseInsensitive) == 0;
}

MergeSnapshot mergeSnapshotOf(const ControlModel& controls)
{
    namespace cn = controlname;
    MergeSnapshot snapshot;
    snapshot.bmergemethod = controls.popup(cn::mergemethod).selectedText().trimmed();
    snapshot.bmergeinterval = controls.popup(cn::mergeinterval).selectedText().toLongLong();
    snapshot.bmergefilename = controls.text(cn::mergefilename).text().trimmed();
    snapshot.bmergesavein = controls.text(cn::mergesavein).text().trimmed();
    snapshot.bmergemetadata = controls.checkBox(cn::mergemetadata).isChecked();
    return snapshot;
}

}  // namespace qrvn
