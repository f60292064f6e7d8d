#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace qrvn {

// The texts of the page-count audit report, a CSV file: every field in double quotes with
// inner double quotes doubled, fields separated by ",", each line ended by "\n". Fields are
// written as given: a field that begins with "=", "+", "-" or "@" is not altered, so the
// report is data, and a spreadsheet that reads it must not take such cells as formulas.
class AuditReport
{
public:
    // The header line's ten fields.
    static QStringList headerFields();
    // One line of the report, UTF-8, with its line end.
    static QByteArray csvLine(const QStringList& fields);

    // A date and time as the report shows them: the date and the time each in `locale`'s
    // short format, a blank between. An invalid date gives "".
    static QString dateTimeText(const QDateTime& when, const QLocale& locale);
    // The name the save dialog offers: "Export " + dateTimeText(now) with every ":" made
    // ".", every "," removed and every "/" (a date separator of many locales) made "-",
    // + ".csv". Never holds a path separator.
    static QString defaultFileName(const QDateTime& now, const QLocale& locale);
};

}  // namespace qrvn
