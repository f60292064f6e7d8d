// The hot folder against Ghostscript: `files` one-page PDFs (text and vector art, Letter)
// dropped into the hot folder at once and converted to CCITT G4 TIFF at `dpi` by the
// hot-folder worker (all cores, a helper process per thread), against
// `gs -sDEVICE=tiffg4` run over the same files one by one. Each side runs twice, in turn,
// and its faster run counts (the machine may be shared). Prints pages per second of both,
// their ratio and the peak resident memory of this process; asserts nothing.
//   automator_bench [files] [dpi] [threads]  (threads: 0, the default, is one per core)
#include "BenchDocuments.h"
#include "automator/AutomatorLog.h"
#include "automator/AutomatorSnapshot.h"
#include "automator/HotFolderWorker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

double workerSeconds(const QString& sources, const QString& root, const QString& dpi, int files,
                     int threads)
{
    const QString hot = root + QStringLiteral("/hot/");
    QDir(hot).removeRecursively();
    QDir(root + QStringLiteral("/out/")).removeRecursively();
    QDir().mkpath(hot);
    for (int i = 0; i < files; ++i)
        QFile::copy(sources + QStringLiteral("/%1.pdf").arg(i),
                    hot + QStringLiteral("%1.pdf").arg(i));
    qrvn::AutomatorSnapshot snapshot;
    snapshot.ahotfolder = hot;
    snapshot.asavein = root + QStringLiteral("/out/");
    snapshot.adpi = dpi;
    snapshot.atiffcompression = QStringLiteral("CCITT G4");
    qrvn::AutomatorLog log;
    std::atomic<bool> stop{false};
    qrvn::HotFolderWorker worker([&] { return snapshot; }, log, stop);
    worker.setThreadCount(threads);
    worker.runPass();  // sees the files; the next pass takes them
    QElapsedTimer timer;
    timer.start();
    const int taken = worker.runPass();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const int written = int(QDir(snapshot.asavein).entryList({QStringLiteral("*.tif")}).size());
    if (taken != files || written != files)
        std::printf("the worker took %d and wrote %d of %d files; its last line: %s\n", taken,
                    written, files, qPrintable(log.lines().value(0)));
    return seconds;
}

double ghostscriptSeconds(const QString& sources, const QString& root, const QString& dpi,
                          int files)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < files; ++i) {
        QProcess gs;
        gs.start(QStringLiteral("gs"),
                 {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                  QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=tiffg4"),
                  QStringLiteral("-r") + dpi,
                  QStringLiteral("-sOutputFile=") + root + QStringLiteral("/gs.tif"),
                  sources + QStringLiteral("/%1.pdf").arg(i)});
        gs.waitForFinished(-1);
    }
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const QString dpi = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("300");
    const int threads = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    QTemporaryDir root;
    const QString sources = root.path() + QStringLiteral("/sources");
    QDir().mkpath(sources);
    qrvn::bench::makeTextAndArtPdf(sources + QStringLiteral("/0.pdf"), 1);
    for (int i = 1; i < files; ++i)
        QFile::copy(sources + QStringLiteral("/0.pdf"), sources + QStringLiteral("/%1.pdf").arg(i));

    double worker = 1e9;
    double gs = 1e9;
    for (int round = 0; round < 2; ++round) {
        worker = std::min(worker, workerSeconds(sources, root.path(), dpi, files, threads));
        gs = std::min(gs, ghostscriptSeconds(sources, root.path(), dpi, files));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d one-page PDFs at %s dpi, CCITT G4, %d threads on %d cores\n", files,
                qPrintable(dpi), threads > 0 ? threads : QThread::idealThreadCount(),
                QThread::idealThreadCount());
    std::printf("hot folder   %8.1f pages/s\n", files / worker);
    std::printf("gs one by one%8.1f pages/s\n", files / gs);
    std::printf("ratio        %8.2f x\n", gs / worker);
    rusage helpers{};
    getrusage(RUSAGE_CHILDREN, &helpers);
    std::printf("peak RSS of this process %ld MiB, of the largest helper or gs %ld MiB\n",
                usage.ru_maxrss / 1024, helpers.ru_maxrss / 1024);
    return 0;
}
