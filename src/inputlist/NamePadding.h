#pragma once

#include <QString>

namespace qrvn {

// `zeropad`: `number` with "0" put in front up to 10 characters; a text of 10 or more
// characters comes back as it is. "7" gives "0000000007".
QString zeropad(const QString& number);

// `padthis`: a name with every run of the digits 0 to 9 padded by zeropad, so names sort
// by their numbers as text. A name that is a number as a whole (in the C locale's reading)
// is padded whole. "Scan 7 page 12" gives "Scan 0000000007 page 0000000012".
QString padthis(const QString& name);

}  // namespace qrvn
