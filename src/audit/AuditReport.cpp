/*
 * Builds the texts of the CSV report and its suggested file name from the arguments alone, keeping
 * no state.
 */
#include "audit/AuditReport.h"

#include "platform/system/LocaleDateTime.h"

namespace qrvn {

QStringList AuditReport::headerFields()
{
    return {QStringLiteral("Name"),          QStringLiteral("Pages"),
            QStringLiteral("Color Pages"),   QStringLiteral("Monochrome Pages"),
            QStringLiteral("File Size"),     QStringLiteral("File Type"),
            QStringLiteral("Modified Date"), QStringLiteral("Accessed Date"),
            QStringLiteral("Created Date"),  QStringLiteral("Location")};
}

QByteArray AuditReport::csvLine(const QStringList& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u',';
        // The field is copied because replace() works in place. The value a"b is written as
        // "a""b", and an empty field as a bare pair of quotes.
        line += u'"' + QString(fields[i]).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    line += u'\n';
    return line.toUtf8();
}

QString AuditReport::dateTimeText(const QDateTime& when, const QLocale& locale)
{
    return platform::localeDateTimeText(when, locale);
}

QString AuditReport::defaultFileName(const QDateTime& now, const QLocale& locale)
{
    QString stamp = dateTimeText(now, locale);
    // For example, "1/2/24 3:04 PM" becomes "1-2-24 3.04 PM", giving "Export 1-2-24 3.04 PM.csv".
    stamp.replace(u':', u'.').remove(u',').replace(u'/', u'-');
    return QStringLiteral("Export ") + stamp + QStringLiteral(".csv");
}

}  // namespace qrvn
