#include "platform/pdf/PageCounter.h"

#include "platform/image/TiffHandle.h"
#include "platform/pdf/PdfDocument.h"

#include <QFileInfo>

#include <tiffio.h>

#include <memory>

namespace qrvn::platform {

PageCount countPages(const QString& path, const QString& password)
{
    PageCount result;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf")) {
        const std::unique_ptr<PdfDocument> doc = PdfDocument::open(path);
        if (!doc)
            return result;
        if (!doc->unlock(password)) {
            result.locked = true;
            return result;
        }
        result.pages = doc->pageCount();
        return result;
    }
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) {
        TiffHandle handle;
        if (!handle.open(path, "r"))
            return result;
        result.tiled = TIFFIsTiled(handle.get()) != 0;
        qint64 count = 1;
        while (!result.tiled && TIFFReadDirectory(handle.get()))
            ++count;
        result.pages = count;
        return result;
    }
    result.pages = QFileInfo(path).isFile() ? 1 : -1;
    return result;
}

}  // namespace qrvn::platform
