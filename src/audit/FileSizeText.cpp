/*
 * Turns a byte count into short text in steps of 1024; a size equal to a limit takes the larger
 * unit.
 */
#include "audit/FileSizeText.h"

#include <cmath>

namespace qrvn {

QString formatfilesize(qint64 bytes)
{
    constexpr qint64 kKilo = 1024;
    constexpr qint64 kMega = kKilo * 1024;
    constexpr qint64 kGiga = kMega * 1024;
    if (bytes < kKilo)
        return QString::number(bytes) + QStringLiteral(" Bytes");
    // 1536 bytes is 1.5, plus 0.5 floors to "2 KB"; 1535 gives "1 KB".
    if (bytes < kMega)
        return QString::number(qint64(std::floor(double(bytes) / kKilo + 0.5))) +
               QStringLiteral(" KB");
    if (bytes < kGiga)
        return QString::number(double(bytes) / kMega, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / kGiga, 'f', 2) + QStringLiteral(" GB");
}

}  // namespace qrvn
