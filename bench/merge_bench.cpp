// What the PDF Merger's job costs against the tool a user would script instead: 50 PDF
// files of 6 pages each (300 Letter pages of text and vector art in all) merged into one
// by `processmergepdfkit` ("Merge All", in this process) against
// `qpdf --empty --pages FILES -- out.pdf`. Runs alternate between the job and qpdf, each
// side the fastest of the repetitions (the machine may be shared). Prints seconds and the
// ratio, and the page count of both outputs; asserts nothing.
//   merge_bench [repetitions]
#include "BenchDocuments.h"
#include "BenchTiming.h"
#include "inputlist/JobTable.h"
#include "jobs/JobStatus.h"
#include "merge/MergeJob.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/system/ProcessRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using qrvn::platform::ProcessRunner;

using qrvn::bench::seconds;

namespace {

bool qpdf(const QStringList& arguments)
{
    const ProcessRunner::Result result =
        ProcessRunner::run(QStringLiteral("qpdf"), arguments, {}, 600000);
    if (!result.ok())
        std::fprintf(stderr, "qpdf failed: %s\n", result.standardError.constData());
    return result.ok();
}

int pages(const QString& path)
{
    auto document = qrvn::platform::QpdfDocument::open(path);
    return document ? document->pageCount() : -1;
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
    return 0;
}
