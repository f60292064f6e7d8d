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

// The page count a list's page-count cell holds: the integer part of its value, 0 when it
// holds no number.
qint64 pageCountCell(const QString& cell);

// The page-range cell of a newly listed input of `pageCount` pages: "1" for one page,
// otherwise "1-" and the count.
QString initialPageRange(qint64 pageCount);

// The page-range cell as the list keeps it after an edit, for an input of `pageCount`
// pages (below 1 counts as 1). Every text is turned into a valid one, nothing is refused:
// the text is split into items at "," and each item into ends at "-"; each end, trimmed,
// that reads wholly as a number (fractions and exponents included) is truncated and
// clamped to 1 .. `pageCount`; an end that does not (empty, letters) becomes 1 as an
// item's first end and `pageCount` as a later one. A later end equal to the first is
// dropped. Items keep their order, count and repeats, so an empty item becomes "1".
//   "7-3" -> "7-3", "0-20" -> "1-10", "5-" -> "5-10", "1-1-4" -> "1-4", "" -> "1"
// (for 10 pages). The result is a fixed point: checkrange(checkrange(t, n), n) equals
// checkrange(t, n).
QString checkrange(const QString& typed, qint64 pageCount);

// The pages a page-range cell of the list lists, as the list side reads it (to test
// whether a row covers every page). On every text checkrange gives this is exactly what a
// run expands it to: one expansion serves both.
QVector<qint64> getpages(const QString& pageRange, qint64 pageCount);

// Whether the cell's pages start at page 1 and end at page `pageCount`: only the first
// and the last page decide ("1,5" covers a 5-page input, "5-1" does not). False for a cell
// that lists no page.
bool coversAllPages(const QString& pageRange, qint64 pageCount);

}  // namespace qrvn
