#include "support/ExiftoolTags.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

namespace qrvn::test {

namespace {

const QString SystemExiftool = QStringLiteral("/usr/bin/exiftool");

QString valueText(const QJsonValue& value)
{
    if (value.isArray()) {
        QStringList items;
        for (const QJsonValue& item : value.toArray())
            items << valueText(item);
        return items.join(QStringLiteral(", "));
    }
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

}  // namespace

bool haveExiftool()
{
    return QFileInfo(SystemExiftool).isExecutable();
}

QJsonObject exiftoolTags(const QString& path)
{
    QProcess process;
    process.start(SystemExiftool,
                  {QStringLiteral("-j"), QStringLiteral("-G1"), QStringLiteral("--"), path});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    const QJsonArray files = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    return files.isEmpty() ? QJsonObject() : files.first().toObject();
}

QStringList exiftoolTagLines(const QString& path)
{
    QProcess process;
    process.start(SystemExiftool, {QStringLiteral("-a"), QStringLiteral("-G1"),
                                   QStringLiteral("-s"), QStringLiteral("--"), path});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    static const QStringList fileGroups = {QStringLiteral("[System]"), QStringLiteral("[File]"),
                                           QStringLiteral("[ExifTool]"),
                                           QStringLiteral("[Composite]")};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        const QString tag = line.simplified();
        if (!tag.isEmpty() && !fileGroups.contains(tag.section(QLatin1Char(' '), 0, 0)))
            lines << tag;
    }
    return lines;
}

QString tagText(const QJsonObject& tags, const QString& key)
{
    return tags.contains(key) ? valueText(tags.value(key)) : QString();
}

}  // namespace qrvn::test
