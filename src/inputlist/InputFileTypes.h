#pragma once

#include <QString>
#include <QStringList>

namespace qrvn::inputfiletypes {

// The kinds of file the "Control Center" list takes in, for its drop target, its open
// dialog and its folder import. Every test of a name ignores case.

// `FileTypes11.All`: the names of the six accepted input types, the drop targets' filter.
QString all();

// Whether a dropped file is kept: its name ends in ".tif", ".tiff", ".pdf", ".jpg",
// ".jpe", ".jpeg" or ".png" (not ".jfif").
bool isDroppedInput(const QString& name);

// The types the open dialog offers: "pdf", "tiff", "tif", "png", "jpg", "jpe", "jpeg",
// "jfif".
QStringList openDialogTypes();

// The suffixes (with ".", in capitals) a folder import with the "Load Folders" filter
// `caption` takes: "Include Only TIFF Documents", "Include Only PDF Documents", "Include
// Only JPEG Images", "Include Only PNG Images"; any other caption (the empty one
// included) is "Include All Supported File Types", all eight.
QStringList folderImportSuffixes(const QString& caption);

}  // namespace qrvn::inputfiletypes
