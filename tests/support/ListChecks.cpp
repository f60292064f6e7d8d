/*
 * Reads the file name cell of each row from the top down; an empty list gives an empty result.
 */
#include "support/ListChecks.h"

#include "inputlist/ConversionList.h"

namespace qrvn::test {

QStringList listedNames(const ConversionList& list)
{
    QStringList names;
    for (int r = 0; r < list.rowCount(); ++r)
        names << list.model().cell(r, ConversionList::FileName);
    return names;
}

}  // namespace qrvn::test
