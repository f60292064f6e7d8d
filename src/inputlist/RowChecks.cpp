/*
 * Answers yes-or-no questions about the conversion table's rows from their page cells.
 */
#include "inputlist/RowChecks.h"

#include "inputlist/JobTable.h"
#include "inputlist/PageRange.h"

namespace qrvn {

bool checkifallpages(const JobTable& table, qint64 row)
{
    const qint64 count = pageCountCell(table.cell(row, JobTable::PageCount));
    const QVector<qint64> pages = threadgetpages(table.cell(row, JobTable::PageRange), count);
    for (qint64 k = 1; k <= count; ++k) {
        // The size test must come first, as it guards the index. Pages 1, 3, 2 fail at k = 2.
        if (k > pages.size() || pages[k - 1] != k)
            return false;
    }
    return true;
}

bool isallpdf()
{
    return false;
}

}  // namespace qrvn
