// What the PDF output modes cost against the tools a user would script instead:
//   - "Merge All Documents to a Single PDF File", "As Is": 150 pages of 5 PDFs against
//     qpdf --empty --pages a.pdf b.pdf ... -- out.pdf;
//   - the same mode on JPEG photos (about 20 MB) against img2pdf;
//   - "Extract to Multiple Single Page PDF Files" on the 150 pages, pages per second
//     against qpdf --split-pages.
// Each run is a whole processallpdf job (finishing included, compression level 1, no
// passwords) on all cores; runs alternate with the peer's and each side takes its fastest.
// Prints seconds and ratios; asserts nothing.
//   pdf_modes_bench [repetitions]
#include "BenchDocuments.h"
#include "BenchPdfModes.h"
#include "BenchPhotos.h"
#include "platform/image/JpegWriter.h"
#include "platform/system/ProcessRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

using qrvn::platform::ProcessRunner;

namespace {

bool tool(const QString& program, const QStringList& arguments)
{
    return ProcessRunner::run(program, arguments, {}, 600000).ok();
}

// The fastest of `repetitions` runs of each, alternating.
std::pair<double, double> fastest(int repetitions, const std::function<bool()>& ours,
                                  const std::function<bool()>& peer)
{
    double best[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    for (int i = 0; i < repetitions; ++i) {
        const std::function<bool()>* sides[2] = {&ours, &peer};
        for (int s = 0; s < 2; ++s) {
            QElapsedTimer timer;
            timer.start();
            if (!(*sides[s])())
                std::fprintf(stderr, "a run failed\n");
            best[s] = std::min(best[s], timer.nsecsElapsed() / 1e9);
        }
    }
    return {best[0], best[1]};
}

// One processallpdf job over `files` into `out` (emptied first).
bool runMode(const QString& mode, const QStringList& files, const QString& out)
{
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QList<std::pair<QString, int>> pages;
    for (const QString& file : files)
        pages.append({file, QFileInfo(file).suffix() == QLatin1String("pdf") ? 30 : 1});
    qrvn::bench::runPdfMode(mode, pages, out);
    return !QDir(out).isEmpty();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));

    QStringList pdfs;
    for (int i = 0; i < 5; ++i) {
        const QString path = dir.filePath(QStringLiteral("doc%1.pdf").arg(i));
        qrvn::bench::makeTextAndArtPdf(path, 30);
        pdfs << path;
    }
    qint64 photoBytes = 0;
    const QStringList photos =
        qrvn::bench::makePhotoJpegs(dir.path(), 20 * 1000 * 1000, &photoBytes);

    const QString merge = QStringLiteral("Merge All Documents to a Single PDF File");
    const QString perPage = QStringLiteral("Extract to Multiple Single Page PDF Files");
    const QString peerOut = dir.filePath(QStringLiteral("peer"));
    const auto [mergeOurs, mergePeer] = fastest(
        repetitions, [&] { return runMode(merge, pdfs, out); },
        [&] {
            return tool(QStringLiteral("qpdf"),
                        QStringList{QStringLiteral("--empty"), QStringLiteral("--pages")}
                            << pdfs << QStringLiteral("--")
                            << dir.filePath(QStringLiteral("qpdf.pdf")));
        });
    const auto [photoOurs, photoPeer] = fastest(
        repetitions, [&] { return runMode(merge, photos, out); },
        [&] {
            return tool(QStringLiteral("img2pdf"),
                        QStringList(photos)
                            << QStringLiteral("-o") << dir.filePath(QStringLiteral("img2pdf.pdf")));
        });
    const auto [splitOurs, splitPeer] = fastest(
        repetitions, [&] { return runMode(perPage, pdfs, out); },
        [&] {
            QDir(peerOut).removeRecursively();
            QDir().mkpath(peerOut);
            bool ok = true;
            for (const QString& pdf : pdfs)
                ok = tool(QStringLiteral("qpdf"),
                          {QStringLiteral("--split-pages"), pdf,
                           QDir(peerOut).filePath(QFileInfo(pdf).completeBaseName() +
                                                  QStringLiteral("-%d.pdf"))}) &&
                     ok;
            return ok;
        });
    std::printf(
        "| case | ours s | peer | peer s | ours / peer |\n| --- | ---: | --- | ---: | ---: |\n");
    std::printf("| merge 150 PDF pages As Is | %.3f | qpdf --empty --pages | %.3f | %.2fx |\n",
                mergeOurs, mergePeer, mergeOurs / mergePeer);
    std::printf("| %lld JPEG photos (%.1f MB) to one PDF | %.3f | img2pdf | %.3f | %.2fx |\n",
                static_cast<long long>(photos.size()), photoBytes / 1e6, photoOurs, photoPeer,
                photoOurs / photoPeer);
    std::printf("| 150 pages to single-page PDFs | %.3f (%.0f pages/s) | qpdf --split-pages | %.3f "
                "(%.0f pages/s) | %.2fx |\n",
                splitOurs, 150 / splitOurs, splitPeer, 150 / splitPeer, splitOurs / splitPeer);
    return 0;
}
