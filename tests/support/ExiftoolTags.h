#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace qrvn::test {

// Reads a file's tags back with the system's exiftool ("/usr/bin/exiftool -j -G1"), so
// tests check what another program sees. Keys are "Group:Tag" ("IFD0:Artist",
// "XMP-dc:Creator", "PNG:Software"); an empty object when exiftool is missing or fails.
QJsonObject exiftoolTags(const QString& path);

// A tag's value as text: numbers in decimal, lists joined with ", ", "" when absent.
QString tagText(const QJsonObject& tags, const QString& key);

// Every tag of a file as "exiftool -a -G1 -s" lists it, one "[Group] Tag : value" line
// each (blanks simplified), in exiftool's order, without the groups that describe the file
// rather than its tags (System, File, ExifTool, Composite); empty when exiftool fails.
QStringList exiftoolTagLines(const QString& path);

// The value of one tag as exiftool extracts it ("-b"): a thumbnail's or a block's bytes.
QByteArray exiftoolBinaryTag(const QString& path, const QString& tag);

// True when /usr/bin/exiftool exists.
bool haveExiftool();

}  // namespace qrvn::test
