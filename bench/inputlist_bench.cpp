// What adding files to the "Control Center" list costs: drops of PDFs and of TIFFs and a
// folder import of many small TIFFs, each through FileImport as the window adds them (the
// row adder on its worker thread, the rows into the list model), against pdfinfo reading
// the same PDFs one process per file, as a user's script would count their pages, and
// against the same rows made one file after another on one thread. Prints
// milliseconds per file, the fastest of the repetitions (the machine may be shared), and
// the peak memory of the process; asserts nothing.
//   inputlist_bench [files] [folder files] [repetitions]
// Defaults: 2000 files (half PDFs of 5 pages, half TIFFs of 3 pages), 10000 folder files
// (one-page TIFFs in 100 sub-folders, with a link back to the top), 3 repetitions.
#include "inputlist/ConversionList.h"
#include "inputlist/FileImport.h"
#include "inputlist/RowAdder.h"
#include "inputlist/ScriptedPasswordPrompt.h"
#include "inputlist/SubFolderQuestion.h"
#include "mainwindow/ControlModel.h"
#include "platform/image/TiffWriter.h"
#include "platform/pdf/PageCounter.h"
#include "platform/pdf/PdfInfo.h"
#include "platform/system/ProcessRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

class AlwaysYes : public qrvn::SubFolderQuestion
{
public:
    bool askSubFolders() override { return true; }
};

long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void copies(const QString& source, const QString& folder, const QString& stem, int count,
            QStringList* made = nullptr)
{
    const QString suffix = QLatin1Char('.') + QFileInfo(source).suffix();
    for (int i = 0; i < count; ++i) {
        const QString path =
            folder + QStringLiteral("/%1%2").arg(stem).arg(i, 5, 10, QLatin1Char('0')) + suffix;
        QFile::copy(source, path);
        if (made)
            made->append(path);
    }
}

QString makePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setTitle(QStringLiteral("Bench document"));
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Page %1").arg(page));
    }
    return path;
}

QString makeTiff(const QString& path, int pages)
{
    QImage page(64, 48, QImage::Format_Grayscale8);
    page.fill(200);
    qrvn::platform::TiffWriter writer;
    writer.open(path);
    for (int i = 0; i < pages; ++i)
        writer.appendPage(page, {});
    writer.close();
    return path;
}

// The fastest of `runs` timings of `run`, in milliseconds.
double fastestMs(int runs, const std::function<void()>& run)
{
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        const double ms = timer.nsecsElapsed() / 1e6;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int files = argc > 1 ? std::max(2, atoi(argv[1])) : 2000;
    const int folderFiles = argc > 2 ? std::max(100, atoi(argv[2])) : 10000;
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;

    QTemporaryDir dir;
    const QString pdfs = dir.filePath(QStringLiteral("pdfs"));
    const QString tiffs = dir.filePath(QStringLiteral("tiffs"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(pdfs);
    QDir().mkpath(tiffs);
    QStringList pdfFiles, tiffFiles;
    copies(makePdf(dir.filePath(QStringLiteral("one.pdf")), 5), pdfs, QStringLiteral("doc"),
           files / 2, &pdfFiles);
    copies(makeTiff(dir.filePath(QStringLiteral("one.tif")), 3), tiffs, QStringLiteral("scan"),
           files - files / 2, &tiffFiles);
    const QString small = makeTiff(dir.filePath(QStringLiteral("small.tif")), 1);
    for (int d = 0; d < 100; ++d) {
        const QString sub = folder + QStringLiteral("/sub%1").arg(d, 3, 10, QLatin1Char('0'));
        QDir().mkpath(sub);
        copies(small, sub, QStringLiteral("page"), folderFiles / 100);
    }
    QFile::link(folder, folder + QStringLiteral("/sub000/loop"));
    const long peakBefore = peakMiB();

    std::unique_ptr<qrvn::ControlModel> controls(qrvn::ControlModel::createMainWindow());
    qrvn::ConversionList list(*controls);
    qrvn::ScriptedPasswordPrompt prompt;
    AlwaysYes yes;
    qrvn::FileImport import(*controls, list, prompt, yes);
    int added = 0;
    const auto addAndWait = [&](const std::function<bool()>& start) {
        list.clear();
        QEventLoop loop;
        QObject::connect(&import, &qrvn::FileImport::finished, &loop, &QEventLoop::quit);
        if (start())
            loop.exec();
        added = list.rowCount();
    };

    const double pdfMs =
        fastestMs(runs, [&] { addAndWait([&] { return import.dropFiles(pdfFiles); }); });
    const int pdfRows = added;
    const double tiffMs =
        fastestMs(runs, [&] { addAndWait([&] { return import.dropFiles(tiffFiles); }); });
    const int tiffRows = added;
    const double bothMs = fastestMs(
        runs, [&] { addAndWait([&] { return import.dropFiles(pdfFiles + tiffFiles); }); });
    const double scanMs = fastestMs(
        runs, [&] { qrvn::FileImport::loadrecursive(folder, true, {QStringLiteral(".TIF")}); });
    const double folderMs =
        fastestMs(runs, [&] { addAndWait([&] { return import.loadfolders(folder, QString()); }); });
    const int folderRows = added;
    const long peakAfter = peakMiB();
    // The same rows made one file after another on this thread, without reading ahead.
    const auto oneByOne = [&](const QStringList& paths) {
        return fastestMs(runs, [&] {
            qrvn::RowAdder adder(prompt);
            for (const QString& path : paths)
                adder.rowFor({path, QFileInfo(path).fileName()}, {});
        });
    };
    const double pdfSerialMs = oneByOne(pdfFiles);
    const double tiffSerialMs = oneByOne(tiffFiles);
    // What a PDF row costs by parts, on this thread: the page count (poppler, as pdfinfo
    // opens a file) and the document information (qpdf).
    const double countMs = fastestMs(runs, [&] {
        for (const QString& path : pdfFiles)
            qrvn::platform::countPages(path);
    });
    const double infoMs = fastestMs(runs, [&] {
        for (const QString& path : pdfFiles)
            qrvn::platform::readPdfInfo(path);
    });

    // The peer: pdfinfo on each PDF, one process per file, on a sample of 100.
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const int sample = std::min<int>(100, int(pdfFiles.size()));
    double pdfinfoMs = -1;
    if (!pdfinfo.isEmpty()) {
        pdfinfoMs = fastestMs(runs, [&] {
            for (int i = 0; i < sample; ++i)
                qrvn::platform::ProcessRunner::run(pdfinfo, {pdfFiles.at(i)});
        });
    }

    std::printf("files: %d PDFs (5 pages), %d TIFFs (3 pages); folder: %d one-page TIFFs\n",
                int(pdfFiles.size()), int(tiffFiles.size()), folderFiles);
    std::printf("PDF drop: %.1f ms for %d rows, %.3f ms a file\n", pdfMs, pdfRows,
                pdfMs / pdfFiles.size());
    std::printf("TIFF drop: %.1f ms for %d rows, %.3f ms a file\n", tiffMs, tiffRows,
                tiffMs / tiffFiles.size());
    std::printf("PDF + TIFF drop: %.1f ms for %d files, %.3f ms a file\n", bothMs,
                int(pdfFiles.size() + tiffFiles.size()),
                bothMs / (pdfFiles.size() + tiffFiles.size()));
    std::printf("folder scan alone: %.1f ms for %d files\n", scanMs, folderFiles);
    std::printf("folder import: %.1f ms for %d rows, %.3f ms a file\n", folderMs, folderRows,
                folderMs / folderFiles);
    std::printf("one file after another: %.3f ms a PDF, %.3f ms a TIFF\n",
                pdfSerialMs / pdfFiles.size(), tiffSerialMs / tiffFiles.size());
    std::printf("of a PDF row: page count %.3f ms, document information %.3f ms\n",
                countMs / pdfFiles.size(), infoMs / pdfFiles.size());
    if (pdfinfoMs >= 0)
        std::printf("pdfinfo, a process per file: %.3f ms a file (%d files); the adder takes "
                    "%.2fx its time a PDF\n",
                    pdfinfoMs / sample, sample, (pdfMs / pdfFiles.size()) / (pdfinfoMs / sample));
    std::printf("peak memory: %ld MiB after making the files, %ld MiB after the additions\n",
                peakBefore, peakAfter);
    return 0;
}
