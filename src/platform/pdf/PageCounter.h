#pragma once

#include <QString>

namespace qrvn::platform {

// How many pages a listed input has, the way the conversion list counts them: the pages
// of a PDF (unlocked with `password` when it is locked), the directories of a striped TIFF
// (a tiled TIFF counts as one), one for any other picture. -1 when the file cannot be read.
// Files are opened as PdfDocument and TiffReader open them, with the libraries' messages
// dropped the same way (libtiff's on the handle itself); counting changes no process-wide
// setting of its own. Safe from any thread.
struct PageCount
{
    qint64 pages = -1;
    bool tiled = false;  // a TIFF stored in tiles
    bool locked = false; // a PDF that the password did not open
};

PageCount countPages(const QString& path, const QString& password = {});

}  // namespace qrvn::platform
