/*
 * Counts an input's pages, choosing the method by file suffix alone: PDFs go through PdfDocument,
 * TIFFs through libtiff, and other files are never opened. A PDF is counted on the caller's worker
 * or on a helper borrowed for one attempt and then given back. Counts start at -1, so an early
 * return reports no pages.
 */
#include "platform/pdf/PageCounter.h"

#include "platform/image/TiffHandle.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/worker/LentHelpers.h"
#include "platform/worker/WorkerProcess.h"

#include <QFileInfo>

#include <tiffio.h>

#include <memory>

namespace qrvn::platform {

namespace {

PageCount countPdf(std::unique_ptr<PdfDocument> doc, const QString& password)
{
    PageCount result;
    if (!doc)
        return result;
    if (!doc->unlock(password)) {
        // Pages stay at -1 here; the flag tells a locked PDF from an unreadable one.
        result.locked = true;
        return result;
    }
    result.pages = doc->pageCount();
    return result;
}

bool isPdf(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("pdf");
}

}  // namespace

PageCount countPages(const QString& path, const QString& password, WorkerProcess& worker)
{
    if (isPdf(path))
        return countPdf(PdfDocument::open(path, worker), password);
    return countPages(path, password);
}

PageCount countPages(const QString& path, const QString& password)
{
    PageCount result;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (isPdf(path)) {
        // A helper that died under the count (killed, or crashed by something else than
        // this file) says nothing about the file: it is counted once more on a fresh one.
        for (int attempt = 1;; ++attempt) {
            std::unique_ptr<WorkerProcess> helper = LentHelpers::instance().take();
            if (!helper)
                return countPdf(PdfDocument::open(path, helper.get()), password);
            result = countPdf(PdfDocument::open(path, *helper), password);
            // Read before give(), since the move leaves `helper` null.
            const WorkerProcess::Failure failure = helper->lastFailure();
            LentHelpers::instance().give(std::move(helper));
            if (failure == WorkerProcess::Failure::None)
                return result;
            // Drops whatever the failed attempt left, such as a false `locked`.
            result = PageCount{};
            result.readerFailed = true;
            const bool died = failure == WorkerProcess::Failure::Crashed ||
                              failure == WorkerProcess::Failure::Exited;
            // Other failures, such as a hang, are not retried; a death is, once.
            if (!died || attempt == 2)
                return result;
        }
    }
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) {
        TiffHandle handle;
        if (!handle.open(path, "r"))
            return result;
        result.tiled = TIFFIsTiled(handle.get()) != 0;
        // Opening has already read the first directory: three directories mean two successful
        // reads, so 3.
        qint64 count = 1;
        while (!result.tiled && TIFFReadDirectory(handle.get()))
            ++count;
        result.pages = count;
        return result;
    }
    // A missing path or a folder gives -1.
    result.pages = QFileInfo(path).isFile() ? 1 : -1;
    return result;
}

}  // namespace qrvn::platform
