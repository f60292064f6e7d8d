#pragma once

#include <QString>
#include <QVector>

namespace qrvn {

// Expands a page-range cell ("1-3,7,9-5") into the page numbers a run walks, in the
// order written: a range written from the higher number runs downwards, a page listed
// twice appears twice, nothing is checked against the page count. Items or range ends
// that are not numbers are skipped; the last end of an item like "1-5-3" wins.
QVector<qint64> threadgetpages(const QString& pageRange);

}  // namespace qrvn
