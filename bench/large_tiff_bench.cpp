// Loads an oversized TIFF page the way a conversion does (longer side reduced to 20000)
// and reports the time and the process's peak memory. The page is written first as an
// LZW-compressed gray TIFF, so the file stays small while its decoded page is large.
//
//   ninja -C build bench && build/bin/large_tiff_bench [width height]

#include "engine/stages/LargeTiffPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <tiffio.h>

#include <cstdio>
#include <vector>

namespace {

long peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

bool writePage(const QString& path, int width, int height)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    std::vector<unsigned char> row(size_t(width), 0xF0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 97)
            row[size_t(x)] = (y % 50 == 0) ? 0x10 : 0xF0;
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) {
            TIFFClose(tif);
            return false;
        }
    }
    TIFFClose(tif);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 30000;
    const int height = argc > 2 ? std::atoi(argv[2]) : 24000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.tif"));
    if (!writePage(path, width, height)) {
        std::fprintf(stderr, "cannot write the test page\n");
        return 1;
    }
    const long before = peakRssMiB();
    QElapsedTimer timer;
    timer.start();
    const qrvn::LargeTiffPage page = qrvn::loadtiff(path, qrvn::ConversionPageLimit, 1);
    const qint64 ms = timer.elapsed();
    if (page.result != qrvn::LargeTiffPage::Result::Ok) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(page.message));
        return 1;
    }
    const double fullMiB = double(width) * height / (1024.0 * 1024.0);
    const double outMiB = double(page.image.sizeInBytes()) / (1024.0 * 1024.0);
    std::printf("page %dx%d (8-bit gray, %.0f MiB decoded) -> %dx%d (%.0f MiB) in %lld ms\n", width,
                height, fullMiB, page.image.width(), page.image.height(), outMiB,
                static_cast<long long>(ms));
    std::printf("peak memory: %ld MiB (%ld MiB before loading)\n", peakRssMiB(), before);
    return 0;
}
