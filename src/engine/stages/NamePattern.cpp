/*
 * Builds output names by text replacement alone: a pattern is expanded or an extension cut off,
 * and the result is then made a single path component.
 */
#include "engine/stages/NamePattern.h"

namespace qrvn {

QString padNumber(qint64 number, qint64 width)
{
    QString text = QString::number(number);
    // The width counts characters, so 7 at width 3 gets two zeros and becomes "007", while 1234
    // stays whole.
    if (width > text.size())
        text.prepend(QString(width - text.size(), QLatin1Char('0')));
    return text;
}

QString expandNamePattern(const QString& pattern, const QString& baseName, qint64 pageNumber,
                          qint64 runningNumber, qint64 zeroPadding)
{
    QString name = pattern;
    name.replace(QLatin1String("{Filename}"), baseName, Qt::CaseInsensitive);
    name.replace(QLatin1String("{PageNo}"), padNumber(pageNumber, zeroPadding),
                 Qt::CaseInsensitive);
    name.replace(QLatin1String("{RunningNo}"), padNumber(runningNumber, zeroPadding),
                 Qt::CaseInsensitive);
    return name;
}

QString baseNameOf(const QString& fileName)
{
    // A leading dot counts too, so ".tif" gives an empty base name.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QString safePathComponent(const QString& name)
{
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    safe.replace(QChar(u'\0'), QLatin1Char('_'));
    // Tested after the replacements, which keep the length: "/" is already "_" here.
    if (safe.isEmpty())
        return QStringLiteral("_");
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QString(safe.size(), QLatin1Char('_'));
    return safe;
}

QString withNewSuffix(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name + QStringLiteral("_new");
    // The tail keeps its dot, and repeated calls stack: "a_new.tif" becomes "a_new_new.tif".
    return name.left(dot) + QStringLiteral("_new") + name.mid(dot);
}

}  // namespace qrvn
