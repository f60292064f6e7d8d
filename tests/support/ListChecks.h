#pragma once

#include <QStringList>

namespace qrvn {
class ConversionList;
}

namespace qrvn::test {

// The file names of the conversion list's rows, in the list's order.
QStringList listedNames(const ConversionList& list);

}  // namespace qrvn::test
