/*
 * Turns one page of a file into a QImage, choosing the reader by the name's suffix and not by the
 * content. The result starts as Failed with a null image, and a reader that succeeds fills the
 * image. One check at the end then turns a filled image into Ok, so an unknown suffix ends as
 * Failed. A TIFF that cannot be read returns early with its own result.
 */
#include "app/PreviewLoader.h"

#include "engine/stages/LargeTiffPage.h"
#include "platform/image/JpegReader.h"
#include "platform/image/PngReader.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/worker/LentHelpers.h"
#include "platform/worker/WorkerProcess.h"

namespace qrvn {

namespace {

bool endsWith(const QString& name, std::initializer_list<QStringView> suffixes)
{
    for (QStringView suffix : suffixes) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace

PreviewLoader::Page PreviewLoader::load(const QString& path, int page, const QString& password,
                                        const Sizes& sizes)
{
    Page out;
    if (endsWith(path, {u".jpg", u".jpeg", u".jfif"})) {
        platform::JpegReadOptions options;
        // A negative maximum becomes 0, which stands for full size.
        options.maxSide = std::max(0, sizes.jpegMaximum);
        platform::JpegReadResult read = platform::JpegReader::read(path, options);
        if (read.ok())
            out.image = std::move(read.image);
    } else if (endsWith(path, {u".tif", u".tiff"})) {
        LargeTiffPage read = loadtiff(path, sizes.tiffMaximum, page);
        if (read.result != LargeTiffPage::Result::Ok) {
            out.result = Result::TiffUnreadable;
            return out;
        }
        out.image = std::move(read.image);
    } else if (endsWith(path, {u".png"})) {
        platform::PngReadResult read = platform::PngReader::read(path);
        if (read.ok())
            out.image = std::move(read.image);
    } else if (endsWith(path, {u".pdf"})) {
        // Drawn in a helper: a file on which poppler loops or crashes must not take the
        // window with it.
        std::unique_ptr<platform::WorkerProcess> helper = platform::LentHelpers::instance().take();
        {
            // The inner scope destroys the document before the helper it works through is handed
            // back.
            const std::unique_ptr<platform::PdfDocument> document =
                platform::PdfDocument::open(path, helper.get());
            // Pages count from 1 here and from 0 in render, so page 1 draws index 0. A refused
            // password leaves the image null.
            if (document && (!document->isLocked() || document->unlock(password)))
                out.image = document->render(page - 1, sizes.pdfResolution);
        }
        if (helper)
            platform::LentHelpers::instance().give(std::move(helper));
    }
    if (!out.image.isNull())
        out.result = Result::Ok;
    return out;
}

}  // namespace qrvn
