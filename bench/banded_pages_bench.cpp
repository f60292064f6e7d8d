// One Letter page of text and vector art at the highest resolution, rendered in bands by
// the hot-folder worker (one thread, its helper process) into LZW and CCITT G4 TIFF,
// against `gs -sDEVICE=tiffg4` and `pdftoppm -tiff -tiffcompression lzw` at the same
// resolution. Each side runs as a process of its own, in turn, twice; its faster run
// counts (the machine may be shared). Prints each side's wall time and peak resident
// memory: of the process, and for the worker also of its helper, which holds the page's
// bands; asserts nothing.
//   banded_pages_bench [dpi]               (2400 by default)
//   banded_pages_bench --worker COMPRESSION PDF FOLDER   (one side, run by the bench)
#include "BenchDocuments.h"
#include "automator/AutomatorLog.h"
#include "automator/AutomatorSnapshot.h"
#include "automator/HotFolderWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

// Converts `pdf` through a hot folder in `folder`; prints this process's peak and its
// helper's, in MiB. Returns the exit code.
int runWorker(const QString& compression, const QString& pdf, const QString& folder)
{
    const QString hot = folder + QStringLiteral("/hot/");
    QDir(hot).removeRecursively();
    QDir(folder + QStringLiteral("/out/")).removeRecursively();
    QDir().mkpath(hot);
    QFile::copy(pdf, hot + QStringLiteral("page.pdf"));
    int taken = 0;
    QString last;
    {
        qrvn::AutomatorSnapshot snapshot;
        snapshot.ahotfolder = hot;
        snapshot.asavein = folder + QStringLiteral("/out/");
        snapshot.adpi = qEnvironmentVariable("QRVN_BENCH_DPI", QStringLiteral("2400"));
        snapshot.atiffcompression = compression;
        qrvn::AutomatorLog log;
        std::atomic<bool> stop{false};
        qrvn::HotFolderWorker worker([&] { return snapshot; }, log, stop);
        worker.setThreadCount(1);
        worker.runPass();  // sees the file; the next pass takes it
        taken = worker.runPass();
        last = log.lines().value(0);
    }
    rusage own{};
    getrusage(RUSAGE_SELF, &own);
    rusage helper{};
    getrusage(RUSAGE_CHILDREN, &helper);
    std::printf("%ld %ld\n", own.ru_maxrss / 1024, helper.ru_maxrss / 1024);
    if (taken != 1)
        std::fprintf(stderr, "the page was not converted: %s\n", qPrintable(last));
    return taken == 1 ? 0 : 1;
}

struct Run
{
    double seconds = 1e9;
    long peakMiB = 0;        // the process
    long helperPeakMiB = 0;  // its largest child
    bool ok = false;
};

// Runs `arguments` (the program first) as a process of its own; with `reportsPeaks`, its
// output's first line holds its own and its helper's peaks.
Run runProcess(const QStringList& arguments, bool reportsPeaks)
{
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    int output[2];
    if (pipe(output) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    const QByteArray program = QStandardPaths::findExecutable(arguments.first()).toLocal8Bit();
    const int spawned = posix_spawn(&pid, program.isEmpty() ? argv[0] : program.constData(),
                                    &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(output[0]);
    Run run;
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMiB = usage.ru_maxrss / 1024;
    if (reportsPeaks)
        std::sscanf(text.constData(), "%ld %ld", &run.peakMiB, &run.helperPeakMiB);
    return run;
}

Run fastest(const QStringList& arguments, bool reportsPeaks)
{
    Run best;
    for (int round = 0; round < 2; ++round) {
        const Run run = runProcess(arguments, reportsPeaks);
        if (run.ok && run.seconds < best.seconds)
            best = run;
        best.peakMiB = std::max(best.peakMiB, run.peakMiB);
        best.helperPeakMiB = std::max(best.helperPeakMiB, run.helperPeakMiB);
        best.ok = best.ok || run.ok;
    }
    return best;
}

void print(const char* name, const Run& run, double baseline)
{
    std::printf("%-28s %7.2f s  %5.2f x  peak %5ld MiB", name, run.seconds, run.seconds / baseline,
                run.peakMiB);
    if (run.helperPeakMiB > 0)
        std::printf(" + helper %5ld MiB", run.helperPeakMiB);
    std::printf("%s\n", run.ok ? "" : "  (failed)");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--worker") == 0) {
        QGuiApplication app(argc, argv);
        return runWorker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    }
    QGuiApplication app(argc, argv);
    const QString dpi = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("2400");
    qputenv("QRVN_BENCH_DPI", dpi.toLatin1());
    QTemporaryDir root;
    const QString pdf = root.path() + QStringLiteral("/page.pdf");
    qrvn::bench::makeTextAndArtPdf(pdf, 1);
    const QString self = QCoreApplication::applicationFilePath();
    const QString folder = root.path();

    const Run gs =
        fastest({QStringLiteral("gs"), QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"),
                 QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"),
                 QStringLiteral("-sDEVICE=tiffg4"), QStringLiteral("-r") + dpi,
                 QStringLiteral("-sOutputFile=") + folder + QStringLiteral("/gs.tif"), pdf},
                false);
    const Run g4 =
        fastest({self, QStringLiteral("--worker"), QStringLiteral("CCITT G4"), pdf, folder}, true);
    const Run lzw =
        fastest({self, QStringLiteral("--worker"), QStringLiteral("LZW"), pdf, folder}, true);
    const Run poppler =
        fastest({QStringLiteral("pdftoppm"), QStringLiteral("-r"), dpi, QStringLiteral("-tiff"),
                 QStringLiteral("-tiffcompression"), QStringLiteral("lzw"),
                 QStringLiteral("-singlefile"), pdf, folder + QStringLiteral("/pdftoppm")},
                false);

    std::printf("one Letter page of text and vector art at %s dpi\n", qPrintable(dpi));
    print("gs tiffg4", gs, gs.seconds);
    print("hot folder, CCITT G4", g4, gs.seconds);
    print("pdftoppm -tiff, LZW", poppler, poppler.seconds);
    print("hot folder, LZW", lzw, poppler.seconds);
    return 0;
}
