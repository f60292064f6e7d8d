/*
 * Reads TIFF files back through libtiff so that tests can check their tags, and condenses output
 * files into fingerprints that can be compared between runs. Tag reading and TIFF fingerprinting
 * both walk the file directory by directory, and the folder comparison builds on the single-file
 * fingerprint. The classic size limit belongs to TiffWriter itself rather than to one writer, so
 * the guard here swaps it and puts it back.
 */
#include "support/TiffChecks.h"

#include "platform/image/TiffWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <vector>

#include <tiffio.h>

namespace qrvn::test {

namespace {

QString asciiTag(TIFF* tif, ttag_t tag, bool* present = nullptr)
{
    // libtiff keeps ownership of this text, so it is copied into a QString before another
    // directory is read. A tag holding empty text still counts as present.
    char* text = nullptr;
    const bool found = TIFFGetField(tif, tag, &text) == 1 && text;
    if (present)
        *present = found;
    return found ? QString::fromUtf8(text) : QString();
}

}  // namespace

bool isBigTiff(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // The byte-order mark is followed by version 43, which is '+' in ASCII: 2B 00 in little-endian
    // files, 00 2B in big-endian ones. The literal's explicit NUL counts towards the four bytes
    // compared.
    return head == QByteArrayLiteral("II+\0") || head == QByteArrayLiteral("MM\0+");
}

ClassicTiffLimit::ClassicTiffLimit(qint64 bytes) : m_old(platform::TiffWriter::classicLimit())
{
    platform::TiffWriter::setClassicLimit(bytes);
}

ClassicTiffLimit::~ClassicTiffLimit()
{
    // Nested guards unwind in reverse order, so each restores the limit it found.
    platform::TiffWriter::setClassicLimit(m_old);
}

QList<TiffDirectory> tiffDirectories(const QString& path)
{
    QList<TiffDirectory> result;
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return result;
    // TIFFOpen has already read the first directory, hence the body runs before the first
    // TIFFReadDirectory.
    do {
        TiffDirectory d;
        uint32_t width = 0, height = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        d.size = QSize(int(width), int(height));
        // Shared by the 16-bit tags below; a field is assigned only after a successful read and
        // otherwise keeps its -1.
        uint16_t value = 0;
        if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &value))
            d.compression = value;
        if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &value))
            d.photometric = value;
        if (TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &value))
            d.samplesPerPixel = value;
        if (TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &value))
            d.bitsPerSample = value;
        if (TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &value))
            d.resolutionUnit = value;
        // libtiff writes a float through the pointer, so the double fields cannot be passed
        // directly.
        float resolution = 0;
        if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &resolution))
            d.xResolution = resolution;
        if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &resolution))
            d.yResolution = resolution;
        d.software = asciiTag(tif, TIFFTAG_SOFTWARE);
        d.copyright = asciiTag(tif, TIFFTAG_COPYRIGHT, &d.hasCopyright);
        d.documentName = asciiTag(tif, TIFFTAG_DOCUMENTNAME);
        d.imageDescription = asciiTag(tif, TIFFTAG_IMAGEDESCRIPTION);
        d.dateTime = asciiTag(tif, TIFFTAG_DATETIME);
        result.append(d);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return result;
}

QByteArray outputFingerprint(const QString& path)
{
    if (path.endsWith(QLatin1String(".tif"), Qt::CaseInsensitive)) {
        QByteArray out;
        TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
        if (!tif)
            return "unreadable tiff";
        do {
            uint32_t w = 0, h = 0;
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
            // Widening before multiplying keeps the pixel count from wrapping at 32 bits.
            std::vector<uint32_t> raster(size_t(w) * h);
            TIFFReadRGBAImage(tif, w, h, raster.data(), 0);
            QCryptographicHash hash(QCryptographicHash::Sha1);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(raster.data()),
                                        qsizetype(raster.size() * 4)));
            // The size is part of the entry because the hash covers pixels alone: 2 x 8 and 4 x 4
            // pages of one colour would otherwise match. A two-page file gives two entries in file
            // order.
            out += QByteArray::number(w) + "x" + QByteArray::number(h) + ":" +
                   hash.result().toHex() + ";";
        } while (TIFFReadDirectory(tif));
        TIFFClose(tif);
        return out;
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
}

std::map<QString, QByteArray> folderFingerprints(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Relative keys let the maps of two different folders be compared directly; empty
        // subfolders leave no entry.
        files[QDir(folder).relativeFilePath(path)] = outputFingerprint(path);
    }
    return files;
}

}  // namespace qrvn::test
