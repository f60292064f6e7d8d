/*
 * Scans the longest plain decimal at the front of a text and gives just that slice to Qt's
 * converter, so a trailing unit does not make the conversion fail.
 */
#include "mainwindow/LeadingNumber.h"

#include <QString>

#include <cmath>
#include <limits>

namespace qrvn {

double leadingNumberValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < n && text.at(i) >= u'0' && text.at(i) <= u'9')
        ++i;
    bool anyDigits = i > digitsStart;
    if (i < n && text.at(i) == u'.') {
        qsizetype j = i + 1;
        while (j < n && text.at(j) >= u'0' && text.at(j) <= u'9')
            ++j;
        // A dot needs a digit on at least one side: "5." and ".5" are taken, while a lone "."
        // gives 0.
        if (j > i + 1 || anyDigits) {
            anyDigits = anyDigits || j > i + 1;
            i = j;
        }
    }
    if (!anyDigits)
        return 0.0;
    bool ok = false;
    const double value = text.mid(start, i - start).toString().toDouble(&ok);
    return ok ? value : 0.0;
}

qint64 leadingNumber(QStringView text)
{
    const double value = std::trunc(leadingNumberValue(text));
    // As a double the upper limit rounds to 2^63, one above the largest qint64, so equality has to
    // be clamped too, before the cast.
    if (value >= static_cast<double>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    if (value <= static_cast<double>(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

}  // namespace qrvn
