/*
 * Runs the system's exiftool as a child process and turns its output into JSON objects, filtered
 * text lines or raw bytes. The public readers differ in the options they pass to exiftoolOutput()
 * and in how they parse the result. Output that is empty or cannot be parsed gives an empty result
 * rather than an error, so a test sees absent tags.
 */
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
    // Lists recurse per item, so mixed arrays work: [1, "a"] becomes "1, a".
    if (value.isArray()) {
        QStringList items;
        for (const QJsonValue& item : value.toArray())
            items << valueText(item);
        return items.join(QStringLiteral(", "));
    }
    // Fifteen significant digits hide binary rounding noise, so 0.1 prints as "0.1".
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

namespace {

// exiftool's standard output for `arguments`; empty when it does not end.
QByteArray exiftoolOutput(const QStringList& arguments)
{
    QProcess process;
    process.start(SystemExiftool, arguments);
    // This is also false when the program could not start. After a timeout of 60 seconds, the
    // second wait lets the killed child be reaped before QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.readAllStandardOutput();
}

}  // namespace

QJsonObject exiftoolTags(const QString& path)
{
    // With -j exiftool prints an array holding one object per file. The "--" ends the options, so
    // a path starting with a dash is still taken as a file.
    const QJsonArray files =
        QJsonDocument::fromJson(exiftoolOutput({QStringLiteral("-j"), QStringLiteral("-G1"),
                                                QStringLiteral("--"), path}))
            .array();
    return files.isEmpty() ? QJsonObject() : files.first().toObject();
}

QByteArray exiftoolBinaryTag(const QString& path, const QString& tag)
{
    return exiftoolOutput(
        {QStringLiteral("-b"), QLatin1Char('-') + tag, QStringLiteral("--"), path});
}

QStringList exiftoolTagLines(const QString& path)
{
    const QByteArray output = exiftoolOutput({QStringLiteral("-a"), QStringLiteral("-G1"),
                                              QStringLiteral("-s"), QStringLiteral("--"), path});
    static const QStringList fileGroups = {QStringLiteral("[System]"), QStringLiteral("[File]"),
                                           QStringLiteral("[ExifTool]"),
                                           QStringLiteral("[Composite]")};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(output).split('\n')) {
        // Simplifying first puts the group in the first word: "[IFD0]  Artist : A" yields
        // "[IFD0]", which is then looked up among the skipped groups.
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
