#pragma once

#include <QString>

#include <optional>

namespace qrvn {

class WorkerResources;

// How many pages of one file are colour and how many monochrome.
struct colorcount
{
    qint64 gray = 0;   // monochrome pages
    qint64 cmyk = 0;   // colour pages, whatever the colour model
    qint64 blank = 0;  // never counted
};

// Counts the pages of the file at `path` by the kind its extension names (case ignored):
// a JPEG by its colour space (gray is monochrome), a PNG by its header's colour type (only
// plain gray is monochrome, gray with alpha counts as colour), a TIFF page by its
// photometric value (0 and 1 are monochrome), a PDF page by PDFisColor (unlocked with
// `password` first when it is locked; read in the calling thread's helper process of
// `resources`). Any other extension opens nothing and gives zero and zero.
// Returns nothing when the file cannot be read as the kind its extension names.
// Runs on the caller's thread; `resources` keeps that thread's readers.
std::optional<colorcount> getfilecolorcount(const QString& path, const QString& password,
                                            WorkerResources& resources);

}  // namespace qrvn
