/*
 * Pads the numbers inside names to a fixed width, so that comparing the names as text puts 2
 * before 10.
 */
#include "inputlist/NamePadding.h"

#include <QLocale>

namespace qrvn {

QString zeropad(const QString& number)
{
    return number.rightJustified(10, u'0');
}

QString padthis(const QString& name)
{
    bool isNumber = false;
    // A decimal point counts as part of the number, so "1.5" becomes "00000001.5" rather than two
    // padded runs.
    QLocale::c().toDouble(name, &isNumber);
    if (isNumber)
        return zeropad(name);
    QString result;
    QString digits;
    for (const QChar c : name) {
        if (c >= u'0' && c <= u'9') {
            digits += c;
            continue;
        }
        if (!digits.isEmpty()) {
            result += zeropad(digits);
            digits.clear();
        }
        result += c;
    }
    // Digits that end the name have no following character to flush them.
    if (!digits.isEmpty())
        result += zeropad(digits);
    return result;
}

}  // namespace qrvn
