// What reading a PDF file in a qrvn-worker helper costs against reading it in this process:
// the same pages rendered both ways, alternately, on one warm document each. Every
// rendering's pixels are read once (a checksum), as a conversion reads them, so a mapping
// of shared memory that is not filled in yet would show. Prints milliseconds per page,
// the fastest pass of the repetitions (the machine may be shared), and what the helper
// adds; asserts nothing.
//   pdf_worker_bench [pages] [repetitions] [dpi]   (dpi: only that resolution)
#include "BenchDocuments.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/system/ToolLocator.h"
#include "platform/worker/WorkerProcess.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using qrvn::platform::PdfDocument;
using qrvn::platform::PdfRenderOptions;

namespace {

double fastest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

quint64 checksum(const QImage& image)
{
    quint64 sum = 0;
    const qsizetype words = image.sizeInBytes() / qsizetype(sizeof(quint64));
    const uchar* bits = image.constBits();
    for (qsizetype i = 0; i < words; ++i) {
        quint64 word;
        std::memcpy(&word, bits + i * sizeof word, sizeof word);
        sum += word;
    }
    return sum;
}

// Milliseconds per page for rendering every page of `document` once.
double pass(const PdfDocument& document, double dpi, bool antialias, quint64& sum)
{
    QElapsedTimer timer;
    timer.start();
    for (int page = 0; page < document.pageCount(); ++page)
        sum += checksum(document.render(page, dpi, PdfRenderOptions{antialias}));
    return timer.nsecsElapsed() / 1e6 / document.pageCount();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
    const double onlyDpi = argc > 3 ? atof(argv[3]) : 0;
    const QString program = qrvn::platform::ToolLocator::worker();
    if (program.isEmpty()) {
        std::printf("qrvn-worker not found beside this program\n");
        return 1;
    }

    QTemporaryDir dir;
    struct Document
    {
        const char* name;
        QString path;
    };
    const Document documents[] = {
        {"text and vector art", dir.filePath(QStringLiteral("art.pdf"))},
        {"text only", dir.filePath(QStringLiteral("text.pdf"))},
    };
    qrvn::bench::makeTextAndArtPdf(documents[0].path, pages);
    qrvn::bench::makeTextPdf(documents[1].path, pages);

    qrvn::platform::WorkerProcess worker(program);
    QElapsedTimer start;
    start.start();
    if (!worker.ensureStarted()) {
        std::printf("qrvn-worker does not start\n");
        return 1;
    }
    std::printf("helper start: %.1f ms\n", start.nsecsElapsed() / 1e6);
    std::printf("%d Letter pages per document, fastest of %d passes, one warm document "
                "each way\n\n",
                pages, repetitions);
    std::printf("| document | dpi | smoothing | in process ms/page | helper ms/page | helper "
                "costs |\n| --- | ---: | --- | ---: | ---: | ---: |\n");

    quint64 sum = 0;
    for (const Document& d : documents) {
        const auto local = PdfDocument::openInProcess(d.path);
        const auto helper = PdfDocument::open(d.path, worker);
        if (!local || !helper) {
            std::printf("cannot open %s\n", d.name);
            return 1;
        }
        for (const double dpi : {72.0, 150.0, 300.0}) {
            if (onlyDpi > 0 && dpi != onlyDpi)
                continue;
            for (const bool antialias : {true, false}) {
                // Warm both: glyph caches (they take a few passes), the kept blocks.
                for (int warm = 0; warm < 3; ++warm) {
                    pass(*local, dpi, antialias, sum);
                    pass(*helper, dpi, antialias, sum);
                }
                std::vector<double> ours, theirs;
                for (int r = 0; r < repetitions; ++r) {
                    ours.push_back(pass(*local, dpi, antialias, sum));
                    theirs.push_back(pass(*helper, dpi, antialias, sum));
                }
                const double a = fastest(ours), b = fastest(theirs);
                std::printf("| %s | %.0f | %s | %.2f | %.2f | %+.1f%% |\n", d.name, dpi,
                            antialias ? "on" : "off", a, b, (b / a - 1) * 100);
                std::fflush(stdout);
            }
        }
    }
    return sum == 0 ? 1 : 0;
}
