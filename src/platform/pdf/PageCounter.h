#pragma once

#include <QString>

namespace qrvn::platform {

class WorkerProcess;

// How many pages a listed input has, the way the conversion list counts them: the pages
// of a PDF (unlocked with `password` when it is locked), the directories of a striped TIFF
// (a tiled TIFF counts as one), one for any other picture. -1 when the file cannot be read.
// Files are opened as PdfDocument and TiffReader open them, with the libraries' messages
// dropped the same way (libtiff's on the handle itself); counting changes no process-wide
// setting of its own. Safe from any thread.
//
// PDF files are opened in a qrvn-worker helper (WorkerProcess), since poppler can loop for
// ever on some files: one that does not open within the helper's time limit, or whose
// opening crashes the helper even on a second helper, counts as a file that cannot be read
// (-1) with `readerFailed` set. The helpers are
// lent (LentHelpers), started on first use and ended by LentHelpers::end() or with the
// process. Without the
// helper program (workerProgram()) PDF files are opened in this process.
struct PageCount
{
    qint64 pages = -1;
    bool tiled = false;   // a TIFF stored in tiles
    bool locked = false;  // a PDF that the password did not open
    // A PDF whose helper failed while counting it (hung, crashed or was killed): not known to
    // be unreadable. A count whose helper died is tried once more on a fresh helper first.
    bool readerFailed = false;
};

PageCount countPages(const QString& path, const QString& password = {});
// The same, PDF files opened in `worker`'s helper, on the thread that uses `worker`.
PageCount countPages(const QString& path, const QString& password, WorkerProcess& worker);

}  // namespace qrvn::platform
