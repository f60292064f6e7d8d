#pragma once

#include <QStringView>

namespace qrvn {

// The reading of a number-like text used across the program: the decimal number at the
// start of the text (optional sign, digits, optional fraction), 0 when the text does not
// start with one. Leading white space is skipped; exponents and hex prefixes are not read.
//   "12.9" -> 12.9, "-3.5" -> -3.5, "80px" -> 80, "" -> 0, "abc" -> 0
double leadingNumberValue(QStringView text);

// The same number truncated toward zero to a 64-bit integer (clamped at its limits).
//   "12.9" -> 12, "-3.5" -> -3
qint64 leadingNumber(QStringView text);

}  // namespace qrvn
