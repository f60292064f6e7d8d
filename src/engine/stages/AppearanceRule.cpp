#include "engine/stages/AppearanceRule.h"

namespace qrvn {

namespace {

bool is(const QString& text, const char* choice)
{
    return text.compare(QLatin1String(choice), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool appearsOn(const QString& rule, qint64 position, qint64 listedCount, qint64 ordinal)
{
    const bool first = position == 1;
    const bool odd = ordinal % 2 != 0;
    if (is(rule, "Every Page"))
        return true;
    if (is(rule, "Every Page Except First Page"))
        return !first;
    if (is(rule, "First Page"))
        return first;
    if (is(rule, "Last Page"))
        return position == listedCount;
    if (is(rule, "Even Pages"))
        return !odd;
    if (is(rule, "Odd Pages"))
        return odd;
    if (is(rule, "Odd Except First Page"))
        return odd && !first;
    return false;
}

bool stampsOpaque(const QString& outputMode, qint64 tiffCompression)
{
    return outputMode.contains(QLatin1String("TIFF"), Qt::CaseInsensitive) && tiffCompression <= 4;
}

}  // namespace qrvn
