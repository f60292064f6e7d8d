#pragma once

#include <QString>

namespace qrvn {

// `getfilesize`: the size text of both size columns of the optimizer list: the file's
// length in bytes divided by 1000, with two decimals and the system's digit grouping and
// decimal mark, and no digit before the decimal mark below 1 (500 bytes ".50", 1,234,567
// bytes "1,234.57" in an English locale). "0" when there is no file at `path`. Any thread.
QString getfilesize(const QString& path);

}  // namespace qrvn
