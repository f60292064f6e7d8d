// What the PDF Merger's job costs against the tool a user would script instead: 50 PDF
// files of 6 pages each (300 Letter pages of text and vector art in all) merged into one
// by `processmergepdfkit` ("Merge All", in this process) against
// `qpdf --empty --pages FILES -- out.pdf`. Then the real manuals of bench/corpus (gnuplot,
// asymptote, maxima, copied in turn into 5 and 15 files) merged the same way, and, given
// qrvn-run, by whole qrvn-run commands as a user would run them: the merge job
// ("job": "merge") and the output mode "Merge All Documents to a Single PDF File" at
// "As Is". Runs alternate between ours and qpdf, each side the fastest of the repetitions
// (the machine may be shared). Prints seconds, the ratio, the load average and the page
// count of the outputs; asserts nothing. A second qrvn-run (the build before a change) runs
// the same commands in the same rounds.
//   merge_bench [repetitions] [corpus folder] [qrvn-run] [baseline qrvn-run]
#include "BenchDocuments.h"
#include "BenchTiming.h"
#include "inputlist/JobTable.h"
#include "jobs/JobStatus.h"
#include "merge/MergeJob.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/system/ProcessRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using qrvn::platform::ProcessRunner;

using qrvn::bench::seconds;

namespace {

bool qpdf(const QStringList& arguments)
{
    const ProcessRunner::Result result = ProcessRunner::run(
        QStandardPaths::findExecutable(QStringLiteral("qpdf")), arguments, {}, 600000);
    if (!result.ok())
        std::fprintf(stderr, "qpdf failed: %s\n", result.standardError.constData());
    return result.ok();
}

int pages(const QString& path)
{
    auto document = qrvn::platform::QpdfDocument::open(path);
    return document ? document->pageCount() : -1;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 0);
}

bool writeJson(const QString& path, const QJsonObject& job)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(job).toJson()) > 0;
}

// The merge job through qrvn-run, or the output mode "Merge All Documents to a Single PDF
// File" at "As Is" when `mode`, of `files` into `out` as `name`.
QJsonObject qrvnJob(bool mode, const QStringList& files, const QString& out, const QString& name)
{
    QJsonObject controls;
    if (mode) {
        controls.insert(QStringLiteral("imageformat"),
                        QStringLiteral("Merge All Documents to a Single PDF File"));
        controls.insert(QStringLiteral("resizingmethod"), QStringLiteral("As Is"));
        controls.insert(QStringLiteral("savein"), out);
        controls.insert(QStringLiteral("combinefilename"), name);
    } else {
        controls.insert(QStringLiteral("mergemethod"), QStringLiteral("Merge All"));
        controls.insert(QStringLiteral("mergesavein"), out);
        controls.insert(QStringLiteral("mergefilename"), name);
    }
    QJsonObject job;
    if (!mode)
        job.insert(QStringLiteral("job"), QStringLiteral("merge"));
    job.insert(QStringLiteral("controls"), controls);
    job.insert(QStringLiteral("files"), QJsonArray::fromStringList(files));
    return job;
}

// The manuals merged into one: in this process, and by qrvn-run commands when given one.
void manuals(int repetitions, const QString& corpus, const QStringList& qrvnRuns,
             const QString& work)
{
    const QStringList manuals{QStringLiteral("text-gnuplot.pdf"),
                              QStringLiteral("vector-asymptote.pdf"),
                              QStringLiteral("colour-maximabook.pdf")};
    for (const QString& manual : manuals) {
        if (!QFileInfo::exists(QDir(corpus).filePath(manual))) {
            std::printf("no %s in %s: no manuals merged\n", qPrintable(manual), qPrintable(corpus));
            return;
        }
    }
    std::printf("\n| manuals | pages | case | ours s | qpdf s | ours / qpdf | load |\n");
    std::printf("| ---: | ---: | --- | ---: | ---: | ---: | ---: |\n");
    for (const int count : {5, 15}) {
        const QString folder = QDir(work).filePath(QStringLiteral("manuals%1").arg(count));
        QDir().mkpath(folder);
        QStringList files;
        qrvn::JobTable table;
        for (int i = 0; i < count; ++i) {
            const QString file = QDir(folder).filePath(
                QStringLiteral("m%1.pdf").arg(i + 1, 2, 10, QLatin1Char('0')));
            QFile::copy(QDir(corpus).filePath(manuals[i % manuals.size()]), file);
            files << file;
            table.appendRow({QFileInfo(file).fileName(), file, QString()});
        }
        const QString out = QDir(folder).filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        const QString peerOut = QDir(out).filePath(QStringLiteral("peer.pdf"));
        const QStringList peerArguments =
            QStringList{QStringLiteral("--empty"), QStringLiteral("--pages")} + files +
            QStringList{QStringLiteral("--"), peerOut};
        const qrvn::MergeSnapshot snapshot{QStringLiteral("Merge All"), 0,
                                           QStringLiteral("ours.pdf"), out, false};
        struct Case
        {
            const char* name;
            std::function<bool()> run;
            QString output;
            double best = 1e9;
        };
        std::vector<Case> cases;
        cases.push_back({"PDF Merger job, in process",
                         [&] {
                             qrvn::JobStatus status;
                             qrvn::processmergepdfkit(snapshot, table, status);
                             return true;
                         },
                         QDir(out).filePath(QStringLiteral("ours.pdf"))});
        for (qsizetype build = 0; build < qrvnRuns.size(); ++build) {
            const QString qrvnRun = qrvnRuns[build];
            for (const bool mode : {false, true}) {
                const QString name = QStringLiteral("%1%2.pdf")
                                         .arg(mode ? QStringLiteral("mode") : QStringLiteral("job"))
                                         .arg(build);
                const QString json = QDir(folder).filePath(name + QStringLiteral(".json"));
                writeJson(json, qrvnJob(mode, files, out, name));
                const char* caption = build == 0
                                          ? (mode ? "qrvn-run, Merge All Documents, As Is"
                                                  : "qrvn-run, PDF Merger job")
                                          : (mode ? "baseline qrvn-run, Merge All Documents, As Is"
                                                  : "baseline qrvn-run, PDF Merger job");
                cases.push_back({caption,
                                 [=] {
                                     QFile::remove(QDir(out).filePath(name));
                                     return ProcessRunner::run(qrvnRun, {json}, {}, 600000).ok();
                                 },
                                 QDir(out).filePath(name)});
            }
        }
        double peer = 1e9;
        for (int i = 0; i < repetitions; ++i) {
            for (Case& c : cases) {
                c.best = std::min(c.best, seconds(c.run));
                peer = std::min(peer, seconds([&] { return qpdf(peerArguments); }));
            }
        }
        const int peerPages = pages(peerOut);
        for (const Case& c : cases)
            std::printf("| %d | %d / %d | %s | %.3f | %.3f | %.2fx | %s |\n", count,
                        pages(c.output), peerPages, c.name, c.best, peer, c.best / peer,
                        qPrintable(loadAverage()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.pdf"));
    qrvn::bench::makeTextAndArtPdf(source, 300);
    const QString parts = dir.filePath(QStringLiteral("parts"));
    QDir().mkpath(parts);
    if (!qpdf({QStringLiteral("--split-pages=6"), source, parts + QStringLiteral("/part-%d.pdf")}))
        return 1;
    QStringList files;
    for (const QString& name :
         QDir(parts).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        files << QDir(parts).filePath(name);
    qint64 bytes = 0;
    qrvn::JobTable table;
    for (const QString& file : files) {
        table.appendRow({QFileInfo(file).fileName(), file, QString()});
        bytes += QFileInfo(file).size();
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const qrvn::MergeSnapshot snapshot{QStringLiteral("Merge All"), 0, QStringLiteral("ours.pdf"),
                                       out, false};
    const QString peerOut = QDir(out).filePath(QStringLiteral("peer.pdf"));
    const QStringList peerArguments =
        QStringList{QStringLiteral("--empty"), QStringLiteral("--pages")} + files +
        QStringList{QStringLiteral("--"), peerOut};

    double ours = 1e9;
    double peer = 1e9;
    for (int i = 0; i < repetitions; ++i) {
        ours = std::min(ours, seconds([&] {
                            qrvn::JobStatus status;
                            qrvn::processmergepdfkit(snapshot, table, status);
                            return true;
                        }));
        peer = std::min(peer, seconds([&] { return qpdf(peerArguments); }));
    }
    std::printf("%lld files, %.1f MB in all\n", qlonglong(files.size()), bytes / 1e6);
    std::printf("| case | ours s | peer s | ours / peer | pages ours / peer |\n");
    std::printf("| --- | ---: | ---: | ---: | --- |\n");
    std::printf("| Merge All, 50 files, 300 pages | %.3f | %.3f | %.2fx | %d / %d |\n", ours, peer,
                ours / peer, pages(QDir(out).filePath(QStringLiteral("ours.pdf"))), pages(peerOut));
    QStringList qrvnRuns;
    for (int i = 3; i < std::min(argc, 5); ++i)
        qrvnRuns << QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
    manuals(repetitions,
            argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("bench/corpus"), qrvnRuns,
            dir.path());
    return 0;
}
