// Rendering speed of PdfDocument at 300 dpi against poppler's own pdftoppm on the same
// pages. Prints wall time per page; asserts nothing.
//   pdf_render_bench [pages] [repetitions]
#include "BenchDocuments.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/ToolLocator.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using qrvn::platform::PdfDocument;

namespace {

constexpr double kDpi = 300;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
    qrvn::bench::makeTextAndArtPdf(pdf, pages);
    std::printf("%d Letter pages of text and vector art at %.0f dpi, %d repetitions (median)\n",
                pages, kDpi, repetitions);

    // Ours, one document for all pages (the rendering alone) and one per page (as a
    // conversion run opens it).
    std::vector<double> oneDocument;
    std::vector<double> documentPerPage;
    qint64 checksum = 0;
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        const auto document = PdfDocument::open(pdf);
        if (!document) {
            std::printf("cannot open the test document\n");
            return 1;
        }
        for (int page = 0; page < pages; ++page)
            checksum += document->render(page, kDpi).width();
        oneDocument.push_back(timer.nsecsElapsed() / 1e6 / pages);

        timer.restart();
        for (int page = 0; page < pages; ++page)
            checksum += PdfDocument::open(pdf)->render(page, kDpi).height();
        documentPerPage.push_back(timer.nsecsElapsed() / 1e6 / pages);
    }

    // pdftoppm, one process for all pages, writing PPM files into a temporary folder.
    const QString pdftoppm =
        qrvn::platform::ToolLocator::firstExecutable({QStringLiteral("/usr/bin/pdftoppm")});
    std::vector<double> tool;
    for (int r = 0; !pdftoppm.isEmpty() && r < repetitions; ++r) {
        QTemporaryDir out;
        QElapsedTimer timer;
        timer.start();
        const auto run = qrvn::platform::ProcessRunner::run(
            pdftoppm, {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"),
                       QStringLiteral("1"), QStringLiteral("-l"), QString::number(pages), pdf,
                       out.filePath(QStringLiteral("page"))});
        const double ms = timer.nsecsElapsed() / 1e6 / pages;
        if (!run.ok()) {
            std::printf("pdftoppm failed: %s\n", run.standardError.constData());
            break;
        }
        tool.push_back(ms);
    }

    std::printf("PdfDocument::render, one document:   %8.1f ms/page\n", median(oneDocument));
    std::printf("PdfDocument open + render per page:  %8.1f ms/page\n", median(documentPerPage));
    if (tool.empty()) {
        std::printf("pdftoppm not available\n");
    } else {
        const double theirs = median(tool);
        std::printf("pdftoppm -r 300 (PPM files):         %8.1f ms/page\n", theirs);
        std::printf("ours / pdftoppm:                     %8.2f\n", median(oneDocument) / theirs);
    }
    return checksum > 0 ? 0 : 1;
}
