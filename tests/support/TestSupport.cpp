/*
 * Builds the input files of the tests and runs the conversion program on them. TIFFs are written
 * through libtiff; PDFs come from QPdfWriter, from hand-written object lists where a test needs an
 * exact or damaged structure, or from qpdf for encryption. The file makers return the path they
 * were given, so a call can stand where a path is expected. For a whole run, runJob() writes the
 * job as JSON, runJobFile() starts the program on it, and the RunResult carries exit code and
 * output back.
 */
#include "support/TestSupport.h"

#include "platform/system/ProcessRunner.h"
#include "platform/system/ToolLocator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QThread>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace qrvn::test {

// m_path is copied from m_dir, so m_dir must be declared before it in the class: members are built
// in declaration order, whatever this list says.
TempDir::TempDir() : m_path(m_dir.path())
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempDir::file(const QString& name) const
{
    return m_path + QLatin1Char('/') + name;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0. Events are handled on the calling thread in slices of about 5 ms, so timers
    // and queued slots can run inside this call and make `done` true.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    return true;
}

QString makeTiff(const QString& path, const TiffOptions& o)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        throw std::runtime_error("cannot write " + path.toStdString());
    const int spp = o.samplesPerPixel;
    // Separate planes are honoured for strips only; a tiled file is written with its samples
    // interleaved, which the offsets in the tile loop rely on.
    const bool separate = o.planarConfig == PLANARCONFIG_SEPARATE && !o.tiled;
    // An explicit photometric wins. Otherwise three or more samples mean RGB, one bit means 0 is
    // white, and anything else is gray with 0 as black.
    const int photometric = o.photometric >= 0     ? o.photometric
                            : spp >= 3             ? PHOTOMETRIC_RGB
                            : o.bitsPerSample == 1 ? PHOTOMETRIC_MINISWHITE
                                                   : PHOTOMETRIC_MINISBLACK;
    const bool jpegYCbCr = o.compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR;
    for (int page = 0; page < o.pages; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, o.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, o.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, o.bitsPerSample);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
                     separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, o.compression);
        // Lets the rows be handed over as RGB while libtiff's JPEG codec stores YCbCr. The tag
        // belongs to that codec, so it can be set only after the compression.
        if (jpegYCbCr)
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        // With 2 or 4 samples the last one is declared as alpha that is not multiplied into the
        // colours.
        if (spp == 2 || spp == 4) {
            const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        if (photometric == PHOTOMETRIC_PALETTE) {
            const int entries = 1 << o.bitsPerSample;
            std::vector<uint16_t> red(entries), green(entries), blue(entries);
            // A ramp from blue at index 0 to yellow at the last one. Colour map entries have 16
            // bits, and the factor 257 stretches 255 to 65535. With 4 bits, index 5 gives v = 5 *
            // 255 / 15 = 85, so red and green are 21845 and blue is 170 * 257 = 43690.
            for (int i = 0; i < entries; ++i) {
                const int v = i * 255 / (entries - 1);
                red[i] = green[i] = uint16_t(v * 257);
                blue[i] = uint16_t((255 - v) * 257);
            }
            TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
        }
        // A value of 0 leaves the resolution tags out altogether, so a test can have a file that
        // states no resolution. The unit below is left out in the same way, independently of this.
        if (o.dpi > 0) {
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, o.dpi);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, o.dpi);
        }
        if (o.resolutionUnit > 0)
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, o.resolutionUnit);
        if (!o.copyright.isEmpty())
            TIFFSetField(tif, TIFFTAG_COPYRIGHT, o.copyright.toUtf8().constData());
        if (!o.documentName.isEmpty())
            TIFFSetField(tif, TIFFTAG_DOCUMENTNAME, o.documentName.toUtf8().constData());
        if (!o.imageDescription.isEmpty())
            TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, o.imageDescription.toUtf8().constData());
        if (o.pages > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, o.pages);
        }
        const int rowSamples = separate ? 1 : spp;
        // Rounded up to whole bytes: 10 pixels of one bit take (10 + 7) / 8 = 2 bytes. With
        // separate planes a row holds a single sample per pixel.
        const size_t bytesPerRow = (size_t(o.width) * o.bitsPerSample * rowSamples + 7) / 8;
        const unsigned char light = o.bitsPerSample == 1 ? 0x00 : 0xF0;
        const unsigned char dark = o.bitsPerSample == 1 ? 0xFF : 0x20;
        // Draws a pattern that tells the pages apart: rows go in groups of eight, and a page
        // darkens the left half of the first four rows in every group whose number matches its
        // own, modulo the page count. In a file of three pages, page 1 (counted from 0) is dark in
        // rows 8 to 11 and 32 to 35. A page of 8 rows or fewer would show no band there, so
        // multipage files need enough height.
        auto pixelRow = [&](int y) {
            std::vector<unsigned char> row(bytesPerRow, light);
            const bool band = (y / 8) % o.pages == page % o.pages && y % 8 < 4;
            if (band)
                std::fill(row.begin(), row.begin() + bytesPerRow / 2, dark);
            return row;
        };
        if (o.tiled) {
            const int tw = 16, th = 16;
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, th);
            // libtiff works these sizes out from the tags, so the tile width and length must be
            // set first.
            const tmsize_t tileSize = TIFFTileSize(tif);
            const tmsize_t tileRowBytes = TIFFTileRowSize(tif);
            std::vector<unsigned char> tile(tileSize);
            for (int ty = 0; ty < o.height; ty += th) {
                for (int tx = 0; tx < o.width; tx += tw) {
                    // Always a whole number of bytes, since tx is a multiple of 16.
                    const size_t offset = size_t(tx) * o.bitsPerSample * spp / 8;
                    // Tiles at the right edge get only what is left of the row, and the rest stays
                    // light. For 20 RGB pixels of 8 bits a row has 60 bytes; the second tile
                    // starts at byte 48 and copies 12 of its 48.
                    const size_t count = std::min(size_t(tileRowBytes), bytesPerRow - offset);
                    for (int y = 0; y < th; ++y) {
                        // Tile rows below the picture repeat its last row, since a tile is written
                        // in full size even at the bottom edge.
                        const auto row = pixelRow(std::min(ty + y, o.height - 1));
                        unsigned char* out = tile.data() + y * tileRowBytes;
                        std::fill(out, out + tileRowBytes, light);
                        std::memcpy(out, row.data() + offset, count);
                    }
                    TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
                }
            }
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, o.rowsPerStrip);
            // Separate planes are written one after the other, each from top to bottom;
            // interleaved samples need one pass.
            for (int sample = 0; sample < (separate ? spp : 1); ++sample) {
                for (int y = 0; y < o.height; ++y) {
                    auto row = pixelRow(y);
                    TIFFWriteScanline(tif, row.data(), y, uint16_t(sample));
                }
            }
        }
        // Ends the page and starts an empty directory, which is why each pass of the loop sets
        // every tag again.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return path;
}

QString makeRgbaTiff(const QString& path, const QImage& picture)
{
    // This format keeps the bytes in the order R, G, B, A on any machine and does not premultiply
    // the colours, which matches the sample order and the alpha kind declared below.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        throw std::runtime_error("cannot write " + path.toStdString());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, rgba.width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rgba.height());
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<unsigned char> row(size_t(rgba.width()) * 4);
    for (int y = 0; y < rgba.height(); ++y) {
        std::memcpy(row.data(), rgba.constScanLine(y), row.size());
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return path;
}

QString makeImage(const QString& path, int width, int height, const char* format, QColor fill)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    // A black patch in the top-left corner makes the picture asymmetric, so a turn or a mirroring
    // shows. At 200 x 100 pixels it covers 100 x 25.
    painter.fillRect(0, 0, width / 2, height / 4, Qt::black);
    painter.end();
    if (!image.save(path, format))
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

QString makePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    // At 72 dpi one painter unit is one point. The resolution is set before the painter starts,
    // because it fixes the painter's coordinate system.
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(36);
    painter.setFont(font);
    for (int page = 1; page <= pages; ++page) {
        // The writer opens with a page ready, so a new one is asked for only from the second on;
        // otherwise the file would begin with a blank page.
        if (page > 1)
            writer.newPage();
        painter.drawText(72, 144, QStringLiteral("Page %1").arg(page));
    }
    painter.end();
    return path;
}

QString makePdf(const QString& path, int pages,
                const std::function<void(QPainter&, int page)>& draw, const QPageSize& size)
{
    QPdfWriter writer(path);
    writer.setPageSize(size);
    // Without margins the painter's origin is the corner of the page itself, so `draw` works in
    // page coordinates, in points from the top left.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        // Keeps a pen, font or transform that `draw` sets on one page from reaching the next.
        painter.save();
        draw(painter, page);
        painter.restore();
    }
    if (!painter.end())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

// Object i of the list gets number i + 1, so references inside the objects count from 1 in list
// order, and the first must be the catalog, which the trailer names as /Root. The bodies are
// written unchecked, which lets callers build damaged files. `trailerExtra` goes inside the
// trailer dictionary.
QString makeRawPdf(const QString& path, const QList<QByteArray>& objects,
                   const QByteArray& trailerExtra)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is added, so it is the position of its first byte. The header
        // has 9 bytes, which puts object 1 at offset 9.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // A cross-reference entry must have exactly 20 bytes, hence the ten padded digits and the
    // blank before the line end: object 1 gives "0000000009 00000 n ". Size counts object 0, the
    // head of the free list, too.
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R" +
           trailerExtra + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return writeFile(path, pdf);
}

QString makeCroppedPdf(const QString& path, const QRectF& mediaBox, const QRectF& cropBox,
                       const QByteArray& content, bool inherited)
{
    // Reads the rectangle in PDF terms, where y grows upwards: top() is the lower edge and
    // bottom() the upper. QRectF(10, 20, 100, 50) becomes [10 20 110 70].
    auto box = [](const QRectF& r) {
        return QStringLiteral("[%1 %2 %3 %4]")
            .arg(r.left())
            .arg(r.top())
            .arg(r.right())
            .arg(r.bottom())
            .toLatin1();
    };
    const QByteArray boxes = " /MediaBox " + box(mediaBox) + " /CropBox " + box(cropBox);
    // With `inherited` the boxes stand on the page tree node alone, so a reader finds them only by
    // following the page's /Parent.
    return makeRawPdf(
        path,
        {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1" + (inherited ? boxes : QByteArray()) + " >>",
            "<< /Type /Page /Parent 2 0 R" + (inherited ? QByteArray() : boxes) +
                " /Contents 4 0 R /Resources << >> >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                "\nendstream",
        });
}

QString makeInfoPdf(const QString& path, int pages, const QMap<QByteArray, QString>& info)
{
    // The second entry holds the place of the page tree node, which can be written only once the
    // numbers of its kids are known. For two pages the kids are objects 3 and 4, and the info
    // dictionary comes last as 5.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", QByteArray()};
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        kids += QByteArray::number(objects.size() + 1) + " 0 R ";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    // Text strings in UTF-16 with their byte order mark, so any name fits.
    QByteArray dictionary = "<<";
    for (auto it = info.begin(); it != info.end(); ++it) {
        QByteArray utf16("\xFE\xFF", 2);
        // High byte first, as the mark FE FF announces: "A" becomes <feff0041>. A character
        // outside the basic plane is two QChars already and comes out as its surrogate pair.
        for (const QChar c : it.value()) {
            utf16 += char(c.unicode() >> 8);
            utf16 += char(c.unicode() & 0xFF);
        }
        dictionary += " /" + it.key() + " <" + utf16.toHex() + ">";
    }
    objects.append(dictionary + " >>");
    return makeRawPdf(path, objects, " /Info " + QByteArray::number(objects.size()) + " 0 R");
}

QString makePageTreePdf(const QString& path, int depth, int pages, bool repeated)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    // The tree nodes are objects 2 to depth + 1, each the only kid of the one before, and the
    // pages follow the last node. With depth 3 and two pages, the nodes are 2, 3 and 4 and the
    // pages 5 and 6. `depth` must be at least 1, or the catalog would point at a page instead of a
    // tree node.
    const int firstPage = depth + 2;
    for (int level = 0; level < depth; ++level) {
        const QByteArray parent =
            level == 0 ? QByteArray() : " /Parent " + QByteArray::number(level + 1) + " 0 R";
        QByteArray kids = QByteArray::number(level + 3) + " 0 R";
        if (level == depth - 1) {
            kids.clear();
            // With `repeated` the last node lists the same page object `pages` times, and only
            // that one object is written below; /Count still gives the full number.
            for (int page = 0; page < pages; ++page)
                kids += QByteArray::number(firstPage + (repeated ? 0 : page)) + " 0 R ";
        }
        objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) +
                       parent + " >>");
    }
    for (int page = 0; page < (repeated ? 1 : pages); ++page)
        objects.append("<< /Type /Page /Parent " + QByteArray::number(depth + 1) +
                       " 0 R /MediaBox [0 0 200 100] /Resources << >> >>");
    return makeRawPdf(path, objects);
}

// The file's structure can be read and only the page's content fails: the stream claims to be
// deflated, but "xx" is no zlib header, since 0x7878 is not a multiple of 31.
QString makeBrokenContentPdf(const QString& path, int side)
{
    const QByteArray box = QByteArray::number(side);
    return makeRawPdf(
        path,
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + box + " " + box + "] /Contents 4 0 R >>",
         "<< /Length 5 /Filter /FlateDecode >>\nstream\nxxxxx\nendstream"});
}

QString makeDamagedKidPdf(const QString& path, const QByteArray& kid)
{
    auto page = [](const QByteArray& contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 "
               "0 R >> >> /Contents " +
               contents + " 0 R >>";
    };
    auto text = [](const QByteArray& words) {
        const QByteArray content = "BT /F1 24 Tf 20 100 Td (" + words + ") Tj ET";
        return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
               "\nendstream";
    };
    // The numbers in the references depend on the order of this list: pages 3 and 6 are sound and
    // show "One" (7) and "Three" (8) in font 4. `kid` is put between them as given; "5 0 R", for
    // example, names the array, which is no page.
    return makeRawPdf(path, {"<< /Type /Catalog /Pages 2 0 R >>",
                             "<< /Type /Pages /Kids [3 0 R " + kid + " 6 0 R] /Count 3 >>",
                             page("7"), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                             "[1 2]", page("8"), text("One"), text("Three")});
}

void runQpdf(const QStringList& arguments)
{
    const QString qpdf = platform::ToolLocator::qpdf();
    if (qpdf.isEmpty())
        throw std::runtime_error("qpdf is not installed");
    // The exception carries the arguments and qpdf's error output, so a failed fixture explains
    // itself in the test log.
    const platform::ProcessRunner::Result run = platform::ProcessRunner::run(qpdf, arguments);
    if (!run.ok())
        throw std::runtime_error("qpdf " + arguments.join(QLatin1Char(' ')).toStdString() +
                                 " failed: " + run.standardError.toStdString());
}

QString makeLockedPdf(const QString& source, const QString& path, const QString& userPassword,
                      const QString& ownerPassword)
{
    // qpdf takes the two passwords and the key length in bits by position; "--" ends the
    // encryption options, and the file names follow.
    runQpdf({QStringLiteral("--encrypt"), userPassword, ownerPassword, QStringLiteral("256"),
             QStringLiteral("--"), source, path});
    return path;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too, and an existing file is replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

// Numbers the objects as makeRawPdf() does, with the catalog first, but returns the bytes instead
// of writing them.
QByteArray rawPdf(const QList<QByteArray>& objects)
{
    QByteArray file = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << file.size();
        file += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    file += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    file += "trailer << /Root 1 0 R /Size " + QByteArray::number(objects.size() + 1) +
            " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return file;
}

// One byte per pixel, row by row from the top, so `samples` should hold width * height bytes.
QString makeGrayImagePdf(const QString& path, int width, int height, const QByteArray& samples)
{
    return makeImagePdf(path, width, height, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                        samples);
}

QString makeImagePdf(const QString& path, int width, int height, const QByteArray& entries,
                     const QByteArray& samples, const QByteArray& softMask,
                     const QByteArray& softMaskEntries)
{
    const auto flateStream = [](const QByteArray& dict, const QByteArray& data) {
        // qCompress() puts four bytes with the unpacked length in front, which a PDF reader's
        // FlateDecode would not understand.
        const QByteArray deflated = qCompress(data, 9).mid(4);  // the zlib stream itself
        return "<< " + dict + " /Filter /FlateDecode /Length " +
               QByteArray::number(deflated.size()) + " >>\nstream\n" + deflated + "\nendstream";
    };
    const QByteArray size =
        "/Width " + QByteArray::number(width) + " /Height " + QByteArray::number(height);
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
        "/Resources << /XObject << /Im0 5 0 R >> >> >>",
        "<< /Length 23 >>\nstream\nq 100 0 0 100 0 0 cm /Im0 Do Q\nendstream",
        flateStream("/Type /XObject /Subtype /Image " + size + " " + entries +
                        (softMask.isEmpty() ? QByteArray() : QByteArray(" /SMask 6 0 R")),
                    samples),
    };
    // The mask becomes object 6, which the image's /SMask entry names under the same condition, so
    // the reference and the object appear together. It shares the image's width and height.
    if (!softMask.isEmpty())
        objects << flateStream("/Type /XObject /Subtype /Image " + size +
                                   " /ColorSpace /DeviceGray /BitsPerComponent 8 " +
                                   softMaskEntries,
                               softMask);
    return writeFile(path, rawPdf(objects));
}

// Drops only the leading lines that report added files and stops at the first other line, so a
// later one of that kind stays. "a.tif added to the list\nDone\n" gives "Done\n". A last line
// without a line end is kept whatever it says.
QString RunResult::runLog() const
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = out.indexOf(QLatin1Char('\n'), start);
        if (end < 0 || !QStringView(out).mid(start, end - start).endsWith(u" added to the list"))
            return out.mid(start);
        start = end + 1;
    }
}

// `dir` must exist. The job file has a fixed name, so a second run in the same folder replaces the
// first one's job.
RunResult runJob(const QJsonObject& job, const QString& dir, const RunOptions& options)
{
    const QString jobPath = dir + QStringLiteral("/job.json");
    writeFile(jobPath, QJsonDocument(job).toJson());
    return runJobFile(jobPath, options);
}

RunResult runJobFile(const QString& jobPath, const RunOptions& options)
{
    QProcess process;
    // The given variables are laid over the inherited environment, so PATH and the like remain.
    // With none given, the process inherits everything as it is.
    if (!options.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = options.environment.begin(); it != options.environment.end(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
    }
    process.start(options.program.isEmpty() ? QStringLiteral(QRVN_RUN_BINARY) : options.program,
                  QStringList(options.arguments) << jobPath);
    RunResult result;
    // Waits up to two minutes. The wait also fails when the program could not be started, which
    // gives the same message. After kill() the second wait lets the process end before its
    // QProcess is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("qrvn-run did not finish");
        return result;
    }
    // A crash has no exit code of its own and is reported as -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

}  // namespace qrvn::test
