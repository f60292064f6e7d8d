#pragma once

#include <QString>

namespace qrvn {

// A length in bytes as the audit report's size text: "n Bytes" up to 1023, whole "KB"
// (rounded, a half up) below 1 MiB, "MB" with one decimal below 1 GiB, "GB" with two
// decimals from there. The decimal mark is always ".".
QString formatfilesize(qint64 bytes);

}  // namespace qrvn
