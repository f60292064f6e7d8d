#pragma once

#include <QString>

namespace qrvn {

// Pure text helpers of output naming; no file system access, safe on any thread.

// `number` in decimal with leading "0"s up to `width` digits; never cut. A width of 1 or
// less adds nothing.
QString padNumber(qint64 number, qint64 width);

// The pattern with its tokens replaced, each ignoring case and at every occurrence, in
// this order: "{Filename}" by `baseName`, "{PageNo}" by the padded page number,
// "{RunningNo}" by the padded running number. A base name holding "{PageNo}" has that
// text replaced as well, since "{Filename}" goes first.
QString expandNamePattern(const QString& pattern, const QString& baseName, qint64 pageNumber,
                          qint64 runningNumber, qint64 zeroPadding);

// A file name without its last extension ("scan.tif" -> "scan", "a.b.c" -> "a.b",
// "noext" -> "noext").
QString baseNameOf(const QString& fileName);

// Makes `name` one harmless path component: "/" and NUL become "_", and a name that is
// empty, "." or ".." has each of its characters turned into "_" ("" -> "_", ".." -> "__").
// Anything else is kept as it is.
QString safePathComponent(const QString& name);

// `name` with "_new" inserted before its last extension ("a.tif" -> "a_new.tif"), or
// appended when it has none.
QString withNewSuffix(const QString& name);

}  // namespace qrvn
