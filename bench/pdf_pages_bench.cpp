// What building PDF pages costs against the tools a user would script instead:
//   - a PDF of JPEG photos (about 20 MB) and of 10 CCITT G4 TIFF pages, one point per
//     pixel, against img2pdf on the same files (both embed the files' own data);
//   - 150 PDF pages resized "1/2x" (each page redrawn as a form XObject) against
//     qpdf --pages copying them.
// Runs alternate between this program and its peer, each the fastest of the repetitions
// (the machine may be shared). Prints seconds and the ratio, and checks with pdfimages
// that the passthrough streams are the files' own (jpeg / ccitt); asserts nothing.
//   pdf_pages_bench [repetitions]
#include "BenchDocuments.h"
#include "BenchPhotos.h"
#include "BenchTiming.h"
#include "pdf/pages/PageSources.h"
#include "pdf/pages/PdfPageResizer.h"
#include "platform/image/JpegWriter.h"
#include "platform/image/TiffWriter.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/system/ProcessRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using qrvn::platform::ProcessRunner;
using qrvn::platform::QpdfDocument;

using qrvn::bench::seconds;

namespace {

// A scanned text page: rows of word-like black bars on white, 300 dpi Letter.
QImage scan(quint32 seed)
{
    // 2550 x 3300 pixels are 8.5 x 11 inches at 300 dpi. Format_Mono stores one bit per pixel as
    // an index into the colour table, so both colours are set before any pixel means white or
    // black.
    QImage image(2550, 3300, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    // Fills with index 0, not a colour, which leaves the whole page white.
    image.fill(0);
    QRandomGenerator random(seed);
    // Lines start at 300, 350, ... 2950, which makes 54 of them; each is 28 pixels high, so 22
    // white rows separate it from the next.
    for (int line = 300; line < 3000; line += 50) {
        for (int x = 300; x < 2250;) {
            // Words are 40 to 199 pixels wide. With the gap of 25, x grows by at least 65 each
            // time, so the loop ends; a word reaching past the right margin is cut at 2250.
            const int word = 40 + int(random.bounded(160));
            // Every seventh pixel along a row stays white, shifted by one from row to row, so a
            // word is a diagonally striped bar and not a solid block.
            for (int y = line; y < line + 28; ++y)
                for (int i = x; i < std::min(x + word, 2250); ++i)
                    image.setPixel(i, y, (i + y) % 7 ? 1 : 0);
            x += word + 25;
        }
    }
    return image;
}

bool tool(const QString& program, const QStringList& arguments)
{
    const ProcessRunner::Result result = ProcessRunner::run(program, arguments, {}, 600000);
    if (!result.ok())
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     result.standardError.constData());
    return result.ok();
}

// Appends the pictures in list order to one new document. The first picture that fails ends the
// run before anything is written to `out`.
bool buildFromPictures(const QStringList& files, const QString& out)
{
    auto document = QpdfDocument::create();
    for (const QString& file : files) {
        const qrvn::PageResult result = qrvn::getresizedpagefrompic(*document, file, 1, {});
        if (!result.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error));
            return false;
        }
    }
    return document->write(out) == qrvn::platform::QpdfError::None;
}

// Opening the source and writing the result both happen in here, so they count towards the
// measured time, as they do for a peer that starts from files.
bool resizeAll(const QString& source, const QString& out)
{
    auto in = QpdfDocument::open(source);
    auto document = QpdfDocument::create();
    if (!in)
        return false;
    qrvn::ResizeRequest half;
    half.method = qrvn::ResizeMethod::TimesHalf;
    for (int page = 0; page < in->pageCount(); ++page) {
        if (!qrvn::getresizedpdfpage(*document, *in, page, half).ok())
            return false;
    }
    return document->write(out) == qrvn::platform::QpdfError::None;
}

// The encodings pdfimages lists, e.g. "jpeg x10".
QString encodings(const QString& pdf)
{
    const ProcessRunner::Result run =
        ProcessRunner::run(QStandardPaths::findExecutable(QStringLiteral("pdfimages")),
                           {QStringLiteral("-list"), pdf});
    QMap<QString, int> counts;
    const QStringList lines = QString::fromUtf8(run.standardOutput).split(QLatin1Char('\n'));
    // Starts at 2 because the listing opens with a line of column titles and a line of dashes.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // The columns are padded with runs of spaces; without SkipEmptyParts the padding would
        // give empty fields and shift the index used below.
        const QStringList fields = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Field 8, counted from 0, is the encoding column. The size test also drops the empty
        // piece after the last newline.
        if (fields.size() > 8)
            ++counts[fields[8]];
    }
    QStringList parts;
    // QMap iterates in key order, so the text is the same on each run, e.g. "ccitt x2, jpeg x10".
    // A listing without images gives an empty string.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts << it.key() + QStringLiteral(" x") + QString::number(it.value());
    return parts.join(QStringLiteral(", "));
}

struct Pair
{
    // Seconds; the start value is far above a real run, so the first repetition replaces it.
    double ours = 1e9;
    double peer = 1e9;
};

Pair race(int repetitions, const std::function<bool()>& ours, const std::function<bool()>& peer)
{
    Pair best;
    for (int i = 0; i < repetitions; ++i) {
        const double a = seconds(ours);
        const double b = seconds(peer);
        // A negative time marks a failed run. One failure discards the times of earlier
        // repetitions too, and both sides become -1.
        if (a < 0 || b < 0)
            return {-1, -1};
        best.ours = std::min(best.ours, a);
        best.peer = std::min(best.peer, b);
    }
    return best;
}

// Prints one table row, its cells in the order of the header that main prints. A ratio below 1
// means this program was faster: 0.5 s against 1.0 s shows 0.50x.
void report(const char* name, const char* peer, const Pair& pair, const QString& check)
{
    std::printf("| %s | %.3f | %s | %.3f | %.2fx | %s |\n", name, pair.ours, peer, pair.peer,
                pair.ours / pair.peer, qPrintable(check));
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin when constructed.
    // Offscreen needs no display; a value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which the max raises to one repetition.
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // Holds the inputs and the outputs, and deletes them when main returns.
    QTemporaryDir dir;

    qint64 photoBytes = 0;
    const QStringList photos =
        qrvn::bench::makePhotoJpegs(dir.path(), 20 * 1000 * 1000, &photoBytes);
    QStringList scans;
    // The index is also the seed, so the ten pages differ from each other but are the same on
    // every run.
    for (quint32 i = 0; i < 10; ++i) {
        const QString strips = dir.filePath(QStringLiteral("strips%1.tif").arg(i));
        qrvn::platform::TiffPageOptions options;
        options.compression = 4;
        options.dpi = 300;
        qrvn::platform::TiffWriter::writeFile(strips, scan(i), options);
        // One strip per page, as scanners write them.
        const QString path = dir.filePath(QStringLiteral("scan%1.tif").arg(i));
        // 100000 rows per strip exceeds the page's 3300, so the whole page lands in one strip.
        tool(QStringLiteral("tiffcp"),
             {QStringLiteral("-c"), QStringLiteral("g4"), QStringLiteral("-r"),
              QStringLiteral("100000"), strips, path});
        scans << path;
    }
    // The page count is repeated in qpdf's range 1-150 and in the printed texts, so they must
    // change together.
    const QString text = dir.filePath(QStringLiteral("text.pdf"));
    qrvn::bench::makeTextAndArtPdf(text, 150);

    // The three races write to the same two paths, so the encodings of `ours` have to be read
    // before the next race replaces the file.
    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.pdf"));
    std::printf("%d JPEG photos, %.1f MB; 10 G4 TIFF pages 2550 x 3300; 150 Letter pages; "
                "fastest of %d\n\n",
                int(photos.size()), photoBytes / 1e6, repetitions);
    std::printf("| case | ours s | peer | peer s | ours / peer | images (ours) |\n");
    std::printf("| --- | ---: | --- | ---: | ---: | --- |\n");

    const Pair jpeg = race(
        repetitions, [&] { return buildFromPictures(photos, ours); },
        [&] {
            return tool(QStringLiteral("img2pdf"),
                        photos + QStringList{QStringLiteral("-o"), theirs});
        });
    report("JPEG photos to PDF", "img2pdf", jpeg, encodings(ours));

    const Pair g4 = race(
        repetitions, [&] { return buildFromPictures(scans, ours); },
        [&] {
            return tool(QStringLiteral("img2pdf"),
                        scans + QStringList{QStringLiteral("-o"), theirs});
        });
    report("G4 TIFF pages to PDF", "img2pdf", g4, encodings(ours));

    const Pair resize = race(
        repetitions, [&] { return resizeAll(text, ours); },
        [&] {
            return tool(QStringLiteral("qpdf"),
                        {QStringLiteral("--empty"), QStringLiteral("--pages"), text,
                         QStringLiteral("1-150"), QStringLiteral("--"), theirs});
        });
    // The last cell stays empty because these pages are redrawn and there is no passthrough stream
    // to check.
    report("150 pages 1/2x", "qpdf --pages", resize, QString());
    return 0;
}
