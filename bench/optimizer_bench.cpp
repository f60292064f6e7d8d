// What the PDF Optimizer's job does to PDFs of photos and text, against the tools a user
// would script instead. The bench makes two corpora of `files` PDFs of 3 Letter pages each:
// a column of body text, a band of vector art and a 1500 x 1000 picture shown at 5 x 3.33
// inches (300 dpi), stored by Qt's PDF writer as JPEG; the pictures are scenes of smooth
// light and soft shapes with fine grain in one corpus, gradients under heavy grain in the
// other; a third holds the scenes stored without loss (Flate). Each of the nine levels runs the job
// itself (`processall1`, "As Is", in this process, one file after the other as the job goes) over
// all files; the peers run once per file, as a script would:
//   gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook, the same with /screen, and
//   qpdf --object-streams=generate --compress-streams=y, and the same with
//   --optimize-images.
// Each side is the fastest of the repetitions, alternating (the machine may be shared).
// Prints, per case, the output's size against the input's, the milliseconds per page, the
// time against gs /ebook's, the lowest resolution an image is shown at in the output
// (pdfimages -list) and how close page 1 stays to the source's (PSNR of both drawn at
// 150 dpi by pdftoppm); asserts nothing.
//   optimizer_bench [files] [repetitions]
#include "BenchDocuments.h"
#include "BenchPhotos.h"
#include "BenchTiming.h"
#include "inputlist/JobTable.h"
#include "jobs/JobStatus.h"
#include "optimizer/OptimizerJob.h"
#include "optimizer/OptimizerProgress.h"
#include "platform/system/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

using qrvn::platform::ProcessRunner;

namespace {

constexpr int PagesPerFile = 3;

// A picture as a camera would take one: smooth light over soft-edged shapes, fine grain.
QImage scene(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    struct Blob
    {
        double x, y, r;
        QColor colour;
    };
    std::vector<Blob> blobs;
    for (int i = 0; i < 7; ++i)
        blobs.push_back({random.bounded(double(width)), random.bounded(double(height)),
                         60 + random.bounded(width / 4.0),
                         QColor::fromHsv(int(random.bounded(360)), 150, 210)});
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            double r = 90 + 100.0 * x / width, g = 120 + 80.0 * y / height, b = 160;
            for (const Blob& blob : blobs) {
                const double d = std::hypot(x - blob.x, y - blob.y) / blob.r;
                const double w = std::clamp(1.5 - d, 0.0, 1.0);
                r += w * (blob.colour.red() - r);
                g += w * (blob.colour.green() - g);
                b += w * (blob.colour.blue() - b);
            }
            const int grain = int(random.bounded(13)) - 6;
            row[x] = qRgb(std::clamp(int(r) + grain, 0, 255), std::clamp(int(g) + grain, 0, 255),
                          std::clamp(int(b) + grain, 0, 255));
        }
    }
    return image;
}

using PictureMaker = std::function<QImage(int width, int height, quint32 seed)>;

// Letter pages of text, vector art and a 300 dpi photo, stored as JPEG or, when
// `lossless`, Flate.
void makePhotoAndTextPdf(const QString& path, quint32 seed, const PictureMaker& picture,
                         bool lossless)
{
    QPdfWriter writer(path);
    qrvn::bench::asLetterPages(writer);
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::LosslessImageRendering, lossless);
    const QString sentence = QStringLiteral(
        "Every report pairs its pictures with the text that explains what they show. ");
    for (int page = 0; page < PagesPerFile; ++page) {
        if (page > 0)
            writer.newPage();
        painter.setFont(qrvn::bench::bodyFont());
        painter.setPen(Qt::black);
        for (int line = 0; line < 20; ++line)
            painter.drawText(54, 60 + line * 13, sentence.repeated(2).mid((line + page) % 9, 95));
        painter.drawImage(QRectF(54, 330, 360, 240),
                          picture(1500, 1000, seed * PagesPerFile + quint32(page)));
        painter.setPen(QPen(QColor(20, 60, 160), 1.5));
        for (int i = 0; i < 30; ++i)
            painter.drawLine(QPointF(54 + i * 17, 620), QPointF(558 - i * 11, 740));
    }
    painter.end();
}

bool tool(const QString& program, const QStringList& arguments)
{
    const ProcessRunner::Result result = ProcessRunner::run(program, arguments, {}, 600000);
    if (!result.ok())
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     result.standardError.constData());
    return result.ok();
}

qint64 folderBytes(const QString& folder)
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

// The lowest horizontal resolution any image of the folder's PDFs is shown at; 0 for none.
int lowestImagePpi(const QString& folder)
{
    int lowest = std::numeric_limits<int>::max();
    for (const QFileInfo& file :
         QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
        const ProcessRunner::Result list = ProcessRunner::run(
            QStringLiteral("pdfimages"), {QStringLiteral("-list"), file.filePath()});
        const QStringList lines = QString::fromUtf8(list.standardOutput).split(QLatin1Char('\n'));
        for (const QString& line : lines.mid(2)) {
            const QStringList cells = line.simplified().split(QLatin1Char(' '));
            if (cells.size() > 12)
                lowest = std::min(lowest, cells[12].toInt());
        }
    }
    return lowest == std::numeric_limits<int>::max() ? 0 : lowest;
}

// The peak signal-to-noise ratio of page 1 of `path` against page 1 of `reference`, both
// drawn at 150 dpi by pdftoppm, in dB; higher is closer.
double pagePsnr(const QString& path, const QString& reference, const QString& scratch)
{
    const auto draw = [&](const QString& pdf, const QString& name) {
        const QString stem = QDir(scratch).filePath(name);
        ProcessRunner::run(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
                           {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"),
                            QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                            QStringLiteral("-singlefile"), pdf, stem});
        return QImage(stem + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB888);
    };
    const QImage a = draw(path, QStringLiteral("a"));
    const QImage b = draw(reference, QStringLiteral("b"));
    if (a.isNull() || a.size() != b.size())
        return 0;
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width() * 3; ++x)
            squares += double(p[x] - q[x]) * double(p[x] - q[x]);
    }
    const double mean = squares / (double(a.width()) * a.height() * 3);
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

struct Case
{
    QString name;
    QString folder;
    std::function<bool()> run;
    double seconds = 1e9;
};

// Runs every case on `files` PDFs whose photos `picture` makes, and prints their table.
void runCorpus(const QString& title, const PictureMaker& picture, bool lossless, int files,
               int repetitions)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    QStringList sources;
    qrvn::JobTable table;
    for (int file = 0; file < files; ++file) {
        const QString path = QDir(in).filePath(QStringLiteral("report%1.pdf").arg(file));
        makePhotoAndTextPdf(path, quint32(file), picture, lossless);
        sources << path;
        table.appendRow({path, QString()});
    }
    const qint64 inputBytes = folderBytes(in);
    const int pages = files * PagesPerFile;

    std::vector<Case> cases;
    for (int level = 1; level <= 9; ++level) {
        const QString folder = dir.filePath(QStringLiteral("level%1").arg(level));
        const qrvn::OptimizerSnapshot snapshot{folder, level, 0, false};
        cases.push_back({QStringLiteral("level %1").arg(level), folder, [snapshot, &table] {
                             qrvn::JobStatus status;
                             qrvn::OptimizerProgress progress;
                             qrvn::processall1(snapshot, table, status, progress);
                             return true;
                         }});
    }
    const auto perFile = [&](const QString& folder,
                             const std::function<bool(const QString&, const QString&)>& one) {
        return [folder, one, &sources] {
            QDir().mkpath(folder);
            for (const QString& source : sources) {
                if (!one(source, QDir(folder).filePath(QFileInfo(source).fileName())))
                    return false;
            }
            return true;
        };
    };
    for (const char* setting : {"/ebook", "/screen"}) {
        const QString folder =
            dir.filePath(QStringLiteral("gs") + QString::fromLatin1(setting + 1));
        cases.push_back({QStringLiteral("gs pdfwrite ") + QString::fromLatin1(setting), folder,
                         perFile(folder, [setting](const QString& source, const QString& out) {
                             return tool(
                                 QStringLiteral("gs"),
                                 {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"),
                                  QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"),
                                  QStringLiteral("-sDEVICE=pdfwrite"),
                                  QStringLiteral("-dPDFSETTINGS=") + QString::fromLatin1(setting),
                                  QStringLiteral("-sOutputFile=") + out, source});
                         })});
    }
    const QString qpdfFolder = dir.filePath(QStringLiteral("qpdf"));
    cases.push_back({QStringLiteral("qpdf object streams"), qpdfFolder,
                     perFile(qpdfFolder, [](const QString& source, const QString& out) {
                         return tool(QStringLiteral("qpdf"),
                                     {QStringLiteral("--object-streams=generate"),
                                      QStringLiteral("--compress-streams=y"), source, out});
                     })});
    const QString qpdfImagesFolder = dir.filePath(QStringLiteral("qpdf-images"));
    cases.push_back({QStringLiteral("qpdf --optimize-images"), qpdfImagesFolder,
                     perFile(qpdfImagesFolder, [](const QString& source, const QString& out) {
                         return tool(QStringLiteral("qpdf"),
                                     {QStringLiteral("--object-streams=generate"),
                                      QStringLiteral("--compress-streams=y"),
                                      QStringLiteral("--optimize-images"), source, out});
                     })});

    for (int i = 0; i < repetitions; ++i) {
        for (Case& c : cases)
            c.seconds = std::min(c.seconds, qrvn::bench::seconds(c.run));
    }
    const Case& ebook = cases[9];
    std::printf("\n%s: %d files, %d pages, %.2f MB in all; source images at %d ppi\n",
                qPrintable(title), files, pages, inputBytes / 1e6, lowestImagePpi(in));
    std::printf("| case | size / input | ms per page | time / gs /ebook | lowest image ppi | "
                "page 1 PSNR dB |\n");
    std::printf("| --- | ---: | ---: | ---: | ---: | ---: |\n");
    for (const Case& c : cases) {
        std::printf("| %s | %.3f | %.1f | %.2fx | %d | %.1f |\n", qPrintable(c.name),
                    double(folderBytes(c.folder)) / double(inputBytes), c.seconds * 1000.0 / pages,
                    c.seconds / ebook.seconds, lowestImagePpi(c.folder),
                    pagePsnr(QDir(c.folder).filePath(QStringLiteral("report0.pdf")), sources[0],
                             dir.path()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 8;
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    runCorpus(QStringLiteral("Scenes (smooth light, soft shapes, fine grain)"), scene, false, files,
              repetitions);
    runCorpus(QStringLiteral("Grain (gradients under heavy grain)"), qrvn::bench::photo, false,
              files, repetitions);
    runCorpus(QStringLiteral("Lossless scenes (the scenes stored as Flate)"), scene, true, files,
              repetitions);
    return 0;
}
