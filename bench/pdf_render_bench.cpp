// Rendering speed and memory of one worker's PDF rendering at 300 dpi, against poppler's
// own pdftoppm and Ghostscript's tiffg4 device on the same pages in the same run. Each row
// runs in a process of its own (this program again, or the tool), one thread, so its peak
// resident memory is that of one worker. Prints milliseconds per page (median of the
// repetitions, every page rendered once per repetition, pixels read once as a writer
// reads them) and the peak; asserts nothing.
//   pdf_render_bench [pages] [repetitions]
#include "BenchDocuments.h"
#include "platform/image/BilevelConversion.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PopplerPdfBackend.h"
#include "platform/system/ProcessEnvironment.h"
#include "platform/system/ToolLocator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

using qrvn::platform::PdfRenderOptions;
using qrvn::platform::PopplerPdfBackend;

namespace {

constexpr double kDpi = 300;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Row
{
    const char* name;
    const char* kind;  // what the child renders: colour or fax
    bool core;         // poppler's core and kept page buffers (the programs' set-up)
};

const Row kRows[] = {
    {"nothing rendered: the process itself", "none", true},
    {"colour, poppler-qt6 (RGB32)", "colour", false},
    {"colour, poppler core (RGB888)", "colour", true},
    {"colour, poppler core XBGR8 (RGB32)", "colour32", true},
    {"fax, poppler-qt6 + threshold", "fax", false},
    {"fax, poppler core RGB888 + threshold", "fax", true},
    {"fax, poppler core XBGR8 + 32-bit threshold", "fax32", true},
};

// The child: renders every page `repetitions` times, prints the median ms per page.
int child(const Row& row, const QString& pdf, int repetitions)
{
    if (row.core)
        qrvn::platform::keepPageBuffers();
    const auto backend = PopplerPdfBackend::open(
        pdf, nullptr,
        row.core ? PopplerPdfBackend::Renderer::Core : PopplerPdfBackend::Renderer::QtInterface);
    if (!backend)
        return 1;
    PdfRenderOptions options;
    options.bilevel = std::strcmp(row.kind, "fax") == 0;
    const bool fax32 = std::strcmp(row.kind, "fax32") == 0;
    options.rgb32 = fax32 || std::strcmp(row.kind, "colour32") == 0;
    options.antialias = !fax32;
    const int pages = std::strcmp(row.kind, "none") == 0 ? 0 : backend->pageCount();
    std::vector<double> ms;
    quint64 sum = 0;
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int page = 0; page < pages; ++page) {
            QImage image = backend->render(page, kDpi, options, qint64(1) << 30, nullptr);
            if (fax32)
                image = qrvn::platform::thresholdToMono(image);
            // Every row read once, as a writer does.
            for (int y = 0; y < image.height(); y += 1)
                sum += image.constScanLine(y)[image.bytesPerLine() - 1];
        }
        ms.push_back(timer.nsecsElapsed() / 1e6 / std::max(1, pages));
    }
    std::printf("%.2f %llu\n", median(ms), static_cast<unsigned long long>(sum));
    return 0;
}

struct Measured
{
    double ms = -1;       // rendering per page, as the process itself timed it; -1: unknown
    double wallMs = -1;   // the whole process's wall time per page; -1 when it failed
    double peakMiB = -1;  // maximum resident set size
};

// Runs `arguments` to its end: its peak memory, its wall time per page and, unless
// `timed` (a tool), the time per page it printed.
Measured spawnAndWait(const std::vector<std::string>& arguments, int pages, bool timed,
                      QTemporaryDir& dir)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string out = dir.filePath(QStringLiteral("child.out")).toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Measured result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return result;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall = timer.nsecsElapsed() / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result;
    result.peakMiB = usage.ru_maxrss / 1024.0;
    result.wallMs = wall / pages;
    if (FILE* f = timed ? nullptr : std::fopen(out.c_str(), "r")) {
        if (std::fscanf(f, "%lf", &result.ms) != 1)
            result.ms = -1;
        std::fclose(f);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        QGuiApplication app(argc, argv);
        return child(kRows[std::atoi(argv[2])], QString::fromLocal8Bit(argv[3]),
                     std::max(1, std::atoi(argv[4])));
    }
    QGuiApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
    qrvn::bench::makeTextAndArtPdf(pdf, pages);
    std::printf("%d Letter pages of text and vector art at %.0f dpi, one thread, %d "
                "repetitions (median); each row a process of its own\n\n",
                pages, kDpi, repetitions);
    std::printf("| row | rendering ms/page | whole process ms/page | peak MiB |\n"
                "| --- | ---: | ---: | ---: |\n");

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    auto print = [](const char* name, const Measured& m) {
        if (m.wallMs < 0) {
            std::printf("| %s | failed | | |\n", name);
        } else {
            const std::string ms =
                m.ms < 0 ? std::string() : QString::number(m.ms, 'f', 1).toStdString();
            std::printf("| %s | %s | %.1f | %.0f |\n", name, ms.c_str(), m.wallMs, m.peakMiB);
        }
        std::fflush(stdout);
    };
    // Rows and tools in turn, repeated, so a change in the machine's load touches all.
    std::vector<std::vector<Measured>> runs(std::size(kRows) + 2);
    for (int r = 0; r < repetitions; ++r) {
        for (size_t i = 0; i < std::size(kRows); ++i)
            runs[i].push_back(spawnAndWait(
                {self, "--child", std::to_string(i), pdf.toStdString(), "1"}, pages, false, dir));
        const QString pdftoppm =
            qrvn::platform::ToolLocator::firstExecutable({QStringLiteral("/usr/bin/pdftoppm")});
        if (!pdftoppm.isEmpty())
            runs[std::size(kRows)].push_back(
                spawnAndWait({pdftoppm.toStdString(), "-r", "300", pdf.toStdString(),
                              dir.filePath(QStringLiteral("ppm")).toStdString()},
                             pages, true, dir));
        const QString gs =
            qrvn::platform::ToolLocator::firstExecutable({QStringLiteral("/usr/bin/gs")});
        if (!gs.isEmpty())
            runs[std::size(kRows) + 1].push_back(spawnAndWait(
                {gs.toStdString(), "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffg4",
                 "-r300", "-o", dir.filePath(QStringLiteral("g4-%03d.tif")).toStdString(),
                 pdf.toStdString()},
                pages, true, dir));
    }
    auto summary = [](const std::vector<Measured>& all) {
        Measured m;
        std::vector<double> ms, wall, peak;
        for (const Measured& one : all) {
            if (one.wallMs < 0)
                return Measured();
            ms.push_back(one.ms);
            wall.push_back(one.wallMs);
            peak.push_back(one.peakMiB);
        }
        if (wall.empty())
            return Measured();
        m.ms = median(ms);
        m.wallMs = median(wall);
        m.peakMiB = *std::max_element(peak.begin(), peak.end());
        return m;
    };
    for (size_t i = 0; i < std::size(kRows); ++i)
        print(kRows[i].name, summary(runs[i]));
    print("pdftoppm -r 300 (PPM files, whole process)", summary(runs[std::size(kRows)]));
    print("gs -sDEVICE=tiffg4 -r300 (whole process)", summary(runs[std::size(kRows) + 1]));
    return 0;
}
