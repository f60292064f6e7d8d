/*
 * Copies the merger's controls into a plain value that a job can read without touching the
 * controls again. The method stays as its row text and is turned into an enum each time mergeAll
 * asks.
 */
#include "merge/MergeSnapshot.h"

#include "choices/ChoiceRows.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

namespace qrvn {

MergeMethod mergeMethodOf(const QString& rowText)
{
    return choiceAt(rowText,
                    {QStringLiteral("Merge All"), QStringLiteral("Merge Consecutive Files")},
                    MergeMethod::Consecutive);
}

bool MergeSnapshot::mergeAll() const
{
    return mergeMethodOf(bmergemethod) == MergeMethod::All;
}

MergeSnapshot mergeSnapshotOf(const ControlModel& controls)
{
    namespace cn = controlname;
    MergeSnapshot snapshot;
    snapshot.bmergemethod = controls.popup(cn::mergemethod).selectedText().trimmed();
    // Text that is not a number, such as an empty selection, gives 0 here, so 0 means no usable
    // group size.
    snapshot.bmergeinterval = controls.popup(cn::mergeinterval).selectedText().toLongLong();
    snapshot.bmergefilename = controls.text(cn::mergefilename).text().trimmed();
    snapshot.bmergesavein = controls.text(cn::mergesavein).text().trimmed();
    snapshot.bmergemetadata = controls.checkBox(cn::mergemetadata).isChecked();
    return snapshot;
}

}  // namespace qrvn
