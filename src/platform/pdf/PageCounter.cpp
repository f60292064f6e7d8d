#include "platform/pdf/PageCounter.h"

#include <QFileInfo>

#include <poppler-qt6.h>
#include <tiffio.h>

#include <memory>

namespace qrvn::platform {

namespace {

void silenceTiff()
{
    static const bool once = [] {
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
        return true;
    }();
    (void)once;
}

}  // namespace

PageCount countPages(const QString& path, const QString& password)
{
    PageCount result;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf")) {
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
        if (!doc)
            return result;
        if (doc->isLocked()) {
            const QByteArray pw = password.toUtf8();
            if (doc->unlock(pw, pw) || doc->isLocked()) {
                result.locked = true;
                return result;
            }
        }
        result.pages = doc->numPages();
        return result;
    }
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) {
        silenceTiff();
        TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
        if (!tif)
            return result;
        result.tiled = TIFFIsTiled(tif) != 0;
        qint64 count = 1;
        while (!result.tiled && TIFFReadDirectory(tif))
            ++count;
        TIFFClose(tif);
        result.pages = count;
        return result;
    }
    result.pages = QFileInfo(path).isFile() ? 1 : -1;
    return result;
}

}  // namespace qrvn::platform
