// Writes a Letter page at 300 dpi (2550 x 3300 RGB) as JPEG quality 80 with JpegWriter (with
// optimised Huffman tables, and with the standard ones as page files are written) and with
// libjpeg-turbo's cjpeg (-quality 80 -optimize) from the same raster saved as PPM, and
// prints the times, sizes and the fidelity of both.
//
//   jpeg_write_bench [runs]      (default 5 runs; the median is printed)
#include "BenchTiming.h"
#include "platform/image/JpegReader.h"
#include "platform/image/JpegWriter.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/ToolLocator.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace qrvn::platform;

namespace {

// A page that looks like a scan: paper, lines of text, a photograph-like gradient with
// some grain.
QImage makePage()
{
    // Format_RGB32 keeps each pixel in one 32-bit QRgb, which the cast of scanLine() below depends
    // on.
    QImage page(2550, 3300, QImage::Format_RGB32);
    page.fill(QColor(250, 248, 240));
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(42);
    p.setFont(font);
    p.setPen(QColor(30, 30, 40));
    // Baselines run from y = 300 to 300 + 39 * 60 = 2640, so the text stays above the gradient
    // that starts at y = 2750.
    for (int line = 0; line < 40; ++line)
        p.drawText(200, 300 + line * 60,
                   QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog 0123456789")
                       .arg(line));
    QLinearGradient gradient(200, 2800, 2350, 3200);
    gradient.setColorAt(0, QColor(20, 90, 160));
    gradient.setColorAt(1, QColor(230, 160, 40));
    p.fillRect(200, 2750, 2150, 450, gradient);
    // Painting ends here, before the loop below writes to the image's rows directly.
    p.end();
    // The fixed seed gives the same grain in every run of the program, so sizes and PSNR can be
    // compared between runs.
    quint32 seed = 12345;
    for (int y = 2750; y < 3200; ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 200; x < 2350; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The top four
            // bits give 0 to 15, so the grain lies between -8 and 7; the first pixel's seed
            // becomes 87628868, whose top bits are 0, so its grain is -8. All three channels get
            // the same grain, clamped so that none wraps past 0 or 255.
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            const QRgb c = line[x];
            line[x] =
                qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                     std::clamp(qBlue(c) + grain, 0, 255));
        }
    }
    return page;
}

using qrvn::bench::medianMs;
using qrvn::bench::timeRuns;

// Peak signal-to-noise ratio in dB, from the squared error averaged over all three channels: a
// mean of 65.025 gives 10 * log10(65025 / 65.025) = 30 dB. Images of different sizes, a null one
// included, give 0; identical pixels give infinity, which avoids dividing by zero.
double psnr(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 0;
    // Either image may come in another pixel format; both are converted so that their rows can be
    // read as QRgb.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int dr = qRed(p[col]) - qRed(q[col]);
            const int dg = qGreen(p[col]) - qGreen(q[col]);
            const int db = qBlue(p[col]) - qBlue(q[col]);
            // One pixel adds at most 3 * 255 * 255 = 195075, which fits an int, but the total over
            // a page of 8.4 million pixels would not, hence the double.
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

// A file that cannot be opened gives an empty array, which is printed as 0 bytes.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is constructed, so the variable has
    // to be set before that. A value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // atoi gives 0 for text that is no number, and std::max raises that to one run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QImage page = makePage();
    std::printf("raster: %d x %d RGB, %d runs, median times\n", page.width(), page.height(), runs);

    JpegWriteOptions options;
    options.quality = 80;
    const QString ours = dir.filePath(QStringLiteral("ours.jpg"));
    // Every run writes to the same path, so the file read back later is the last run's.
    const auto fileRuns =
        timeRuns(runs, [&] { return JpegWriter::write(page, ours, options).ok(); });
    // A fresh buffer in each run keeps one run's output from adding to another's and leaves the
    // disk out of the time.
    const auto memoryRuns = timeRuns(runs, [&] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        return JpegWriter::write(page, buffer, options).ok();
    });
    if (fileRuns.empty() || memoryRuns.empty()) {
        std::fprintf(stderr, "JpegWriter failed\n");
        return 1;
    }
    const QByteArray ourBytes = readAll(ours);
    std::printf("JpegWriter q80, file (atomic):   %8.1f ms  %9lld bytes\n", medianMs(fileRuns),
                static_cast<long long>(ourBytes.size()));
    std::printf("JpegWriter q80, memory:          %8.1f ms\n", medianMs(memoryRuns));
    // As the page writer codes pages: the standard Huffman tables, in one pass.
    JpegWriteOptions onePass = options;
    onePass.optimizeCoding = false;
    QByteArray onePassBytes;
    const auto onePassRuns = timeRuns(runs, [&] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const bool ok = JpegWriter::write(page, buffer, onePass).ok();
        // The buffer dies with the lambda, so its bytes are kept for the size printed below;
        // QByteArray shares its data, so this adds next to nothing to the timed run.
        onePassBytes = buffer.data();
        return ok;
    });
    // A failure here only drops this line of the output, while a failure of the two cases above
    // ends the program.
    if (!onePassRuns.empty())
        std::printf("JpegWriter q80, standard tables: %8.1f ms  %9lld bytes  (memory)\n",
                    medianMs(onePassRuns), static_cast<long long>(onePassBytes.size()));

    const QString cjpeg = ToolLocator::firstExecutable({QStringLiteral("/usr/bin/cjpeg")});
    // A missing cjpeg counts as success, but the PSNR of JpegWriter is then not printed either.
    if (cjpeg.isEmpty()) {
        std::printf("cjpeg: not installed, no comparison\n");
        return 0;
    }
    const QString ppm = dir.filePath(QStringLiteral("page.ppm"));
    QElapsedTimer ppmTimer;
    ppmTimer.start();
    if (!page.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(ppm));
        return 1;
    }
    // This time includes the conversion to RGB888 and is reported apart, because the PPM is
    // written once and not in each cjpeg run.
    const double ppmMs = ppmTimer.nsecsElapsed() / 1e6;
    const QString theirs = dir.filePath(QStringLiteral("cjpeg.jpg"));
    const QStringList arguments{QStringLiteral("-quality"),
                                QStringLiteral("80"),
                                QStringLiteral("-optimize"),
                                QStringLiteral("-outfile"),
                                theirs,
                                ppm};
    const auto cjpegRuns =
        timeRuns(runs, [&] { return ProcessRunner::run(cjpeg, arguments).ok(); });
    if (cjpegRuns.empty()) {
        std::fprintf(stderr, "cjpeg failed\n");
        return 1;
    }
    const QByteArray theirBytes = readAll(theirs);
    std::printf("cjpeg -quality 80 -optimize:     %8.1f ms  %9lld bytes  (process start included;"
                " writing the PPM took %.1f ms more, once)\n",
                medianMs(cjpegRuns), static_cast<long long>(theirBytes.size()), ppmMs);

    // Both files are decoded by the same reader, so a difference in PSNR comes from the encoders.
    const JpegReadResult a = JpegReader::read(ours);
    const JpegReadResult b = JpegReader::read(theirs);
    std::printf("PSNR against the raster:        JpegWriter %.2f dB, cjpeg %.2f dB\n",
                psnr(page, a.image), psnr(page, b.image));
    // Compares the optimised file byte for byte, headers included, so "no" can appear even when
    // both PSNR figures are equal.
    std::printf("identical files:                 %s\n", ourBytes == theirBytes ? "yes" : "no");
    return 0;
}
