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
#include "BenchTiming.h"
#include "platform/system/ProcessRunner.h"
#include "platform/image/TiffReader.h"
#include "platform/image/TiffWriter.h"
#include "platform/system/ToolLocator.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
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

} // namespace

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
    QString error;
    // Uncompressed inputs for tiffcp: RGB as TiffWriter stores it, and the bilevel page
    // unpacked by tiffcp itself from a G4 file.
    const bool haveInputs =
        TiffWriter::writeFile(file("raw-rgb.tif"), page, options(1), &error) &&
        TiffWriter::writeFile(file("seed-g4.tif"), page, options(4), &error) &&
        (tiffcp.isEmpty() ||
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
               runs, [&] { return TiffWriter::writeFile(file("ours-g4.tif"), page, options(4)); })),
           file("ours-g4.tif"));
    report(
        "TiffWriter from Mono",
        medianMs(timeRuns(
            runs, [&] { return TiffWriter::writeFile(file("ours-g4m.tif"), mono, options(4)); })),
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
    report(
        "TiffWriter from RGB32",
        medianMs(timeRuns(
            runs, [&] { return TiffWriter::writeFile(file("ours-lzw.tif"), page, options(5)); })),
        file("ours-lzw.tif"));
    report("TiffWriter from RGB888",
           medianMs(timeRuns(
               runs,
               [&] { return TiffWriter::writeFile(file("ours-lzwp.tif"), rgb888, options(5)); })),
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

    // The page read back through the large-page path, reduced to 1000 px.
    TiffReader reader;
    QElapsedTimer timer;
    timer.start();
    const bool reduced = reader.open(file("ours-g4.tif")) && reader.readReduced(1000).has_value();
    std::printf("Reading the G4 page reduced to 1000 px: %s, %.1f ms\n", reduced ? "ok" : "failed",
                timer.nsecsElapsed() / 1e6);
    return 0;
}
