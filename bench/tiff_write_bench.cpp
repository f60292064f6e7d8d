// Writes a Letter page at 300 dpi (2550 x 3300) as CCITT G4 and as LZW with TiffWriter, and
// times libtiff's tiffcp (-c g4, -c lzw) on the same raster stored uncompressed. Prints
// median times and file sizes; asserts nothing.
//
//   tiff_write_bench [runs]      (default 5 runs; the median is printed)
//
// TiffWriter is timed twice: from the RGB32 page a conversion stage hands it (so the
// conversion to 1 bit or to packed RGB is included), and from a page already in the
// stored layout (Format_Mono, Format_RGB888), which is what tiffcp starts from. tiffcp's
// times include starting the process and reading the uncompressed file.
//
// Then TiffWriter's LZW coder against libtiff's own, in process, on the same RGB888 rows of
// two pages (the typed page, and the same page with a band of colour drawings): the runs
// alternate between the coders, and each line gives the median time, the file size and
// both against libtiff's coder in its default strips (one row of a Letter page, which is
// how TiffWriter wrote LZW before it had its own coder) and in strips of 64 rows.
#include "BenchTiming.h"
#include "platform/image/TiffReader.h"
#include "platform/image/TiffWriter.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/ToolLocator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace qrvn::platform;

namespace {

// A typed page: white paper, 40 lines of black text, a ruled box.
QImage makePage()
{
    QImage page(2550, 3300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(42);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int line = 0; line < 40; ++line)
        p.drawText(200, 300 + line * 60,
                   QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog 0123456789")
                       .arg(line));
    p.setPen(QPen(Qt::black, 6));
    p.drawRect(200, 2750, 2150, 450);
    p.end();
    return page;
}

// The typed page with a band of colour drawings over its lower part: a gradient, a grid and
// coloured curves, as on a page of a technical manual.
QImage withDrawings(QImage page)
{
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect panel(200, 2000, 2150, 700);
    QLinearGradient gradient(panel.topLeft(), panel.bottomRight());
    gradient.setColorAt(0, QColor(30, 90, 200));
    gradient.setColorAt(1, QColor(240, 200, 40));
    p.fillRect(panel, gradient);
    for (int i = 0; i < 40; ++i) {
        QPainterPath curve;
        curve.moveTo(220 + i * 50, 2700);
        curve.cubicTo(400 + i * 37, 1900 + (i * 151) % 500, 1200 + i * 20, 2750, 2300 - i * 12,
                      2100 + (i * 97) % 540);
        p.setPen(QPen(QColor::fromHsv((i * 9) % 360, 200, 200), 5));
        p.drawPath(curve);
        // A dot chart over the panel, in shades of gray.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(i * 6, i * 6, i * 6));
        p.drawEllipse(QPoint(260 + i * 52, 2650 - (i * i * 7) % 600), 14, 14);
    }
    p.end();
    return page;
}

// `rgb` (Format_RGB888) as an LZW TIFF coded by libtiff itself, in strips of
// `rowsPerStrip` rows (0: libtiff's default strip size).
bool writeWithLibtiff(const QString& path, const QImage& rgb, int rowsPerStrip)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                 rowsPerStrip > 0 ? uint32_t(rowsPerStrip) : TIFFDefaultStripSize(tif, 0));
    std::vector<unsigned char> row(size_t(rgb.width()) * 3);
    bool ok = true;
    for (int y = 0; ok && y < rgb.height(); ++y) {
        // libtiff may code in place: each row goes through a copy, as TiffWriter did.
        std::memcpy(row.data(), rgb.constScanLine(y), row.size());
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// Our coder and libtiff's on the same rows, alternating; one line per coder.
void compareCoders(const char* name, const QImage& page, int runs, const QTemporaryDir& dir)
{
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    const QString ours = dir.filePath(QStringLiteral("coder-ours.tif"));
    const QString plain = dir.filePath(QStringLiteral("coder-libtiff.tif"));
    const QString strips = dir.filePath(QStringLiteral("coder-libtiff64.tif"));
    std::vector<qint64> oursNs, plainNs, stripsNs;
    TiffPageOptions lzw;
    lzw.compression = 5;
    auto timeOnce = [](std::vector<qint64>& into, const std::function<bool()>& write) {
        QElapsedTimer timer;
        timer.start();
        if (write())
            into.push_back(timer.nsecsElapsed());
    };
    for (int i = 0; i < runs; ++i) {
        timeOnce(oursNs, [&] { return TiffWriter::writeFile(ours, rgb, lzw).ok(); });
        timeOnce(plainNs, [&] { return writeWithLibtiff(plain, rgb, 0); });
        timeOnce(stripsNs, [&] { return writeWithLibtiff(strips, rgb, 64); });
    }
    const double oursMs = qrvn::bench::medianMs(oursNs);
    const double plainMs = qrvn::bench::medianMs(plainNs);
    const double stripsMs = qrvn::bench::medianMs(stripsNs);
    const qint64 oursSize = QFileInfo(ours).size();
    const qint64 plainSize = QFileInfo(plain).size();
    const qint64 stripsSize = QFileInfo(strips).size();
    std::printf("%s\n", name);
    std::printf("  %-34s %8.1f ms %10lld bytes\n", "libtiff LZW, default strips", plainMs,
                plainSize);
    std::printf("  %-34s %8.1f ms %10lld bytes\n", "libtiff LZW, 64-row strips", stripsMs,
                stripsSize);
    std::printf("  %-34s %8.1f ms %10lld bytes  time %.2fx / %.2fx, size %.2fx / %.2fx\n",
                "TiffWriter (own coder, 64 rows)", oursMs, oursSize, oursMs / plainMs,
                oursMs / stripsMs, double(oursSize) / double(plainSize),
                double(oursSize) / double(stripsSize));
}

using qrvn::bench::medianMs;
using qrvn::bench::timeRuns;

TiffPageOptions options(qint64 compression)
{
    TiffPageOptions o;
    o.compression = compression;
    o.dpi = 300;
    o.software = QStringLiteral("Quorvane v" QRVN_VERSION);
    return o;
}

void report(const char* what, double ms, const QString& file)
{
    if (ms < 0) {
        std::printf("  %-34s failed\n", what);
        return;
    }
    std::printf("  %-34s %8.1f ms %10lld bytes\n", what, ms, QFileInfo(file).size());
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    auto file = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };

    const QImage page = makePage();
    const QImage mono = page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    const QImage rgb888 = page.convertToFormat(QImage::Format_RGB888);
    std::printf("Letter page %d x %d, %d runs, median\n", page.width(), page.height(), runs);

    const QString tiffcp = ToolLocator::firstExecutable({QStringLiteral("/usr/bin/tiffcp")});
    // Uncompressed inputs for tiffcp: RGB as TiffWriter stores it, and the bilevel page
    // unpacked by tiffcp itself from a G4 file.
    ImageWriteResult written = TiffWriter::writeFile(file("raw-rgb.tif"), page, options(1));
    if (written.ok())
        written = TiffWriter::writeFile(file("seed-g4.tif"), page, options(4));
    const QString error = written.message;
    const bool haveInputs =
        written.ok() && (tiffcp.isEmpty() ||
                         ProcessRunner::run(tiffcp, {QStringLiteral("-c"), QStringLiteral("none"),
                                                     file("seed-g4.tif"), file("raw-bw.tif")})
                             .ok());
    if (!haveInputs) {
        std::printf("cannot write the input files: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("CCITT G4\n");
    report("TiffWriter from RGB32",
           medianMs(timeRuns(
               runs,
               [&] { return TiffWriter::writeFile(file("ours-g4.tif"), page, options(4)).ok(); })),
           file("ours-g4.tif"));
    report("TiffWriter from Mono",
           medianMs(timeRuns(
               runs,
               [&] { return TiffWriter::writeFile(file("ours-g4m.tif"), mono, options(4)).ok(); })),
           file("ours-g4m.tif"));
    if (!tiffcp.isEmpty())
        report("tiffcp -c g4 (uncompressed 1-bit)",
               medianMs(timeRuns(runs,
                                 [&] {
                                     return ProcessRunner::run(
                                                tiffcp, {QStringLiteral("-c"), QStringLiteral("g4"),
                                                         file("raw-bw.tif"), file("tiffcp-g4.tif")})
                                         .ok();
                                 })),
               file("tiffcp-g4.tif"));

    std::printf("LZW (8-bit RGB)\n");
    report("TiffWriter from RGB32",
           medianMs(timeRuns(
               runs,
               [&] { return TiffWriter::writeFile(file("ours-lzw.tif"), page, options(5)).ok(); })),
           file("ours-lzw.tif"));
    report(
        "TiffWriter from RGB888",
        medianMs(timeRuns(
            runs,
            [&] { return TiffWriter::writeFile(file("ours-lzwp.tif"), rgb888, options(5)).ok(); })),
        file("ours-lzwp.tif"));
    if (!tiffcp.isEmpty())
        report("tiffcp -c lzw (uncompressed RGB)",
               medianMs(timeRuns(runs,
                                 [&] {
                                     return ProcessRunner::run(tiffcp, {QStringLiteral("-c"),
                                                                        QStringLiteral("lzw"),
                                                                        file("raw-rgb.tif"),
                                                                        file("tiffcp-lzw.tif")})
                                         .ok();
                                 })),
               file("tiffcp-lzw.tif"));
    else
        std::printf("  tiffcp not found at /usr/bin/tiffcp: no comparison\n");

    std::printf("LZW coders on the same RGB888 rows, alternating (time, size: ours against "
                "libtiff's default strips / its 64-row strips)\n");
    compareCoders("typed page", page, runs, dir);
    compareCoders("typed page with colour drawings", withDrawings(page), runs, dir);

    // The page read back through the large-page path, reduced to 1000 px.
    TiffReader reader;
    QElapsedTimer timer;
    timer.start();
    const bool reduced = reader.open(file("ours-g4.tif")) && reader.readReduced(1000).has_value();
    std::printf("Reading the G4 page reduced to 1000 px: %s, %.1f ms\n", reduced ? "ok" : "failed",
                timer.nsecsElapsed() / 1e6);
    return 0;
}
