// What the libqpdf jobs cost as documents grow: Bates numbering (`batesprocessall`), the
// Merger's "Merge All" (`processmergepdfkit`) and the PDF output mode "Merge All Documents
// to a Single PDF File" (`processallpdf`, "As Is") of one file of N distinct small pages,
// for each N given (the time per page should stay flat as N doubles), and Bates numbering
// of a small file whose page tree lists one page 20,000 times (left out with --no-listed).
// Prints seconds and microseconds per page; asserts nothing.
//   qpdf_pages_bench [--no-listed] [N ...]   (default 2000 4000 8000)
#include "BenchPdfModes.h"
#include "BenchTiming.h"
#include "bates/BatesJob.h"
#include "inputlist/JobTable.h"
#include "jobs/JobStatus.h"
#include "merge/MergeJob.h"
#include "platform/pdf/QpdfDocument.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using qrvn::bench::seconds;

namespace {

// A PDF of `pages` pages of a few words each in one flat page tree, or of one such page
// listed `pages` times when `repeated`.
QString makePdf(const QString& path, int pages, bool repeated)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", QByteArray(),
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray kids;
    const int distinct = repeated ? 1 : pages;
    for (int i = 0; i < distinct; ++i) {
        const QByteArray text =
            "BT /F1 24 Tf 72 700 Td (Page " + QByteArray::number(i + 1) + ") Tj ET";
        objects.append("<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text +
                       "\nendstream");
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                       QByteArray::number(objects.size()) +
                       " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    }
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(repeated ? 5 : 5 + 2 * i) + " 0 R ";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return qrvn::test::makeRawPdf(path, objects);
}

qrvn::JobTable tableOf(const QString& path)
{
    qrvn::JobTable table;
    table.appendRow({path, QFileInfo(path).fileName(), QString()});
    return table;
}

int pageCount(const QString& path)
{
    auto document = qrvn::platform::QpdfDocument::open(path);
    return document ? document->pageCount() : -1;
}

double bates(const QString& source, const QString& out)
{
    qrvn::BatesSnapshot snapshot;
    snapshot.mbstartingno = 1;
    snapshot.mbnoofdigits = 6;
    snapshot.mbprefix = QStringLiteral("B");
    snapshot.mbalignment = QStringLiteral("Bottom Right");
    snapshot.mbfonttype = QStringLiteral("Helvetica");
    snapshot.mbfontsize = 10;
    snapshot.mbsavein = out;
    return seconds([&] {
        qrvn::JobStatus status;
        qrvn::batesprocessall(snapshot, tableOf(source), status);
        return true;
    });
}

double merge(const QString& source, const QString& out)
{
    const qrvn::MergeSnapshot snapshot{QStringLiteral("Merge All"), 0, QStringLiteral("merged.pdf"),
                                       out, false};
    qrvn::JobTable table;
    table.appendRow({QFileInfo(source).fileName(), source, QString()});
    return seconds([&] {
        qrvn::JobStatus status;
        qrvn::processmergepdfkit(snapshot, table, status);
        return true;
    });
}

double pdfMerge(const QString& source, int pages, const QString& out)
{
    return seconds([&] {
        qrvn::bench::runPdfMode(QStringLiteral("Merge All Documents to a Single PDF File"),
                                {{source, pages}}, out);
        return true;
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QList<int> sizes;
    bool listed = true;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--no-listed")
            listed = false;
        else
            sizes << std::max(1, atoi(argv[i]));
    }
    if (sizes.isEmpty())
        sizes = {2000, 4000, 8000};
    QTemporaryDir dir;
    std::printf(
        "| job | pages | s | us / page | pages out |\n| --- | ---: | ---: | ---: | ---: |\n");
    auto row = [](const char* job, int pages, double s, const QString& out) {
        std::printf("| %s | %d | %.2f | %.0f | %d |\n", job, pages, s, s * 1e6 / pages,
                    pageCount(out));
        std::fflush(stdout);
    };
    for (int pages : sizes) {
        const QString source =
            makePdf(dir.filePath(QStringLiteral("pages%1.pdf").arg(pages)), pages, false);
        const QString out = dir.filePath(QStringLiteral("out%1").arg(pages));
        QDir().mkpath(out);
        row("Bates", pages, bates(source, out), QDir(out).filePath(QFileInfo(source).fileName()));
        row("Merge All", pages, merge(source, out),
            QDir(out).filePath(QStringLiteral("merged.pdf")));
        row("PDF mode, merge", pages, pdfMerge(source, pages, out),
            QDir(out).filePath(QStringLiteral("All.pdf")));
    }
    if (!listed)
        return 0;
    const int repeats = 20000;
    const QString source = makePdf(dir.filePath(QStringLiteral("repeated.pdf")), repeats, true);
    const QString out = dir.filePath(QStringLiteral("outrepeated"));
    QDir().mkpath(out);
    std::printf("one page listed %d times: %lld bytes\n", repeats,
                qlonglong(QFileInfo(source).size()));
    row("Bates, one page listed", repeats, bates(source, out),
        QDir(out).filePath(QFileInfo(source).fileName()));
    return 0;
}
