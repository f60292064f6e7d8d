#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QThread>

#include <tiffio.h>

#include <stdexcept>
#include <vector>

namespace qrvn::test {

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
    for (int page = 0; page < o.pages; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, o.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, o.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, o.bitsPerSample);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, o.samplesPerPixel);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                     o.samplesPerPixel == 3 ? PHOTOMETRIC_RGB
                     : o.bitsPerSample == 1 ? PHOTOMETRIC_MINISWHITE
                                            : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, o.dpi);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, o.dpi);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (!o.copyright.isEmpty())
            TIFFSetField(tif, TIFFTAG_COPYRIGHT, o.copyright.toUtf8().constData());
        if (o.pages > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, o.pages);
        }
        const int bytesPerRow = (o.width * o.bitsPerSample * o.samplesPerPixel + 7) / 8;
        // A light background with a darker band whose place depends on the page.
        auto pixelRow = [&](int y) {
            std::vector<unsigned char> row(bytesPerRow, o.bitsPerSample == 1 ? 0x00 : 0xF0);
            const bool band = (y / 8) % o.pages == page % o.pages && y % 8 < 4;
            if (band)
                std::fill(row.begin(), row.begin() + bytesPerRow / 2,
                          o.bitsPerSample == 1 ? 0xFF : 0x20);
            return row;
        };
        if (o.tiled) {
            const int tw = 16, th = 16;
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, th);
            const tmsize_t tileSize = TIFFTileSize(tif);
            std::vector<unsigned char> tile(tileSize);
            const int spp = o.samplesPerPixel;
            for (int ty = 0; ty < o.height; ty += th) {
                for (int tx = 0; tx < o.width; tx += tw) {
                    for (int y = 0; y < th; ++y) {
                        const auto row = pixelRow(std::min(ty + y, o.height - 1));
                        for (int x = 0; x < tw * spp; ++x) {
                            const int sx = std::min(tx * spp + x, bytesPerRow - 1);
                            tile[y * tw * spp + x] = row[sx];
                        }
                    }
                    TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
                }
            }
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
            for (int y = 0; y < o.height; ++y) {
                auto row = pixelRow(y);
                TIFFWriteScanline(tif, row.data(), y, 0);
            }
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return path;
}

QString makeImage(const QString& path, int width, int height, const char* format, QColor fill)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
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
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(36);
    painter.setFont(font);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.drawText(72, 144, QStringLiteral("Page %1").arg(page));
    }
    painter.end();
    return path;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

RunResult runJob(const QJsonObject& job, const QString& dir)
{
    const QString jobPath = dir + QStringLiteral("/job.json");
    writeFile(jobPath, QJsonDocument(job).toJson());
    QProcess process;
    process.start(QStringLiteral(QRVN_RUN_BINARY), {jobPath});
    RunResult result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("qrvn-run did not finish");
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

}  // namespace qrvn::test
