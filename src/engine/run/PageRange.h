#pragma once

#include <QString>
#include <QVector>

namespace qrvn {

// Expands a page-range cell ("1-3,7,9-5") into the page numbers a run walks, in the
// order written: a range written from the higher number runs downwards, a page listed
// twice appears twice. Items or range ends that are not numbers are skipped; the last end
// of an item like "1-5-3" wins.
//
// `pageCount` is the input's page count (the job table's page-count column; below 1 no
// page counts as inside). Pages from 0 to `pageCount` are listed exactly as written. Of
// the pages an item lists beyond `pageCount`, only the first in the item's order is kept:
// it is the page the run reports as "Unable to Extract Page n", once per item that runs
// past the end, and the rest of the item costs nothing ("1-3000000000" on a 3-page input
// lists 1, 2, 3, 4; "9-2" lists 9, 3, 2; a single page "9" stays 9). An item therefore
// lists at most `pageCount` + 2 pages.
QVector<qint64> threadgetpages(const QString& pageRange, qint64 pageCount);

}  // namespace qrvn
