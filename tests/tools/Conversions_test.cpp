// End-to-end runs of qrvn-run: real inputs converted to every image and text output,
// the files read back by other programs.

#include "platform/system/AppInfo.h"
#include "platform/system/ProcessRunner.h"
#include "support/ExiftoolTags.h"
#include "support/FileChecks.h"
#include "support/TestSupport.h"
#include "support/TiffChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace qrvn {
namespace {

using test::TempDir;

const QString TiffInfo = QStringLiteral("/usr/bin/tiffinfo");
const QString HeifInfo = QStringLiteral("/usr/bin/heif-info");
const QString SavedSuffix = QStringLiteral(" has been Saved");

// A 3-page PDF (Letter, "Page n" on page n) and a one-page JPEG whose words text
// recognition reads back. The PDF pages render at 612 x 792 pixels at 72 dpi.
struct Inputs
{
    TempDir dir;
    QString pdf = test::makePdf(dir.file(QStringLiteral("doc.pdf")), 3);
    QString jpeg = makeWordsJpeg(dir.file(QStringLiteral("photo.jpg")));

    static QString makeWordsJpeg(const QString& path)
    {
        QImage image(360, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, 360, 120), Qt::AlignCenter, QStringLiteral("Hello World"));
        painter.end();
        if (!image.save(path, "JPG", 95))
            throw std::runtime_error("cannot write " + path.toStdString());
        return path;
    }
};

// Every control a conversion reads that these tests depend on, set to neutral values, so
// that no start value of the window decides what they check.
QJsonObject conversionControls(const QString& mode, const QString& saveIn)
{
    return {
        {"imageformat", mode},
        {"savein", saveIn},
        {"combinefilename", "All Pages.tif"},
        {"singlenameformat", "{Filename} Page {PageNo}"},
        {"zeropadding", "1"},
        {"zoomfactor", "1"},
        {"dotperinch", "72"},
        {"resizingmethod", "As Is"},
        {"papersize", "As Is"},
        {"picwidth", "0"},
        {"picheight", "0"},
        {"percentage", "0"},
        {"jpegcolorspace", "Color"},
        {"qualityslider", 80},
        {"tiffcompression", "CCITT G4"},
        {"textcaption", ""},
        {"textfonttype", "Helvetica"},
        {"textsize", "48"},
        {"textalignment", "None"},
        {"textappearon", "Every Page"},
        {"textxalignment", "0"},
        {"textyalignment", "0"},
        {"texttransparency", "0"},
        {"watermarkalignment", "None"},
        {"watermarkappearon", "Every Page"},
        {"watermarkresizeto", "As Is"},
        {"watermarkxalignment", "0"},
        {"watermarkyalignment", "0"},
        {"watermarktransparency", "0"},
    };
}

QJsonObject job(const QJsonObject& controls, const QStringList& files)
{
    return {{QStringLiteral("controls"), controls},
            {QStringLiteral("files"), QJsonArray::fromStringList(files)}};
}

// Runs a job with its own working folder (XDG_DATA_HOME), so no watermark or setting of
// another test reaches it; the job file stays out of the save-in folder.
struct Runner
{
    TempDir home;
    TempDir jobs;

    QString workingFolder() const
    {
        return home.path() + QLatin1Char('/') + platform::AppInfo::bundleIdentifier();
    }

    // `program`: the qrvn-run to run; "": the one built here.
    test::RunResult run(const QJsonObject& j, const QStringList& arguments = {},
                        const QString& program = {}) const
    {
        test::RunOptions options;
        options.arguments = arguments;
        options.program = program;
        options.environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        return test::runJob(j, jobs.path(), options);
    }
};

// The file names of the log's " has been Saved" lines, in log order (newest first).
QStringList savedNames(const QString& log)
{
    QStringList names;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        if (line.endsWith(SavedSuffix))
            names << line.chopped(SavedSuffix.size());
    }
    return names;
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Every page of a TIFF decoded by libtiff's RGBA interface; empty when it cannot be read.
QList<QImage> tiffPages(const QString& path)
{
    QList<QImage> pages;
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return pages;
    do {
        uint32_t width = 0, height = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        QImage page(int(width), int(height), QImage::Format_RGBA8888);
        if (page.isNull() ||
            !TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(page.bits()),
                                       ORIENTATION_TOPLEFT, 0)) {
            pages.append(QImage());
            continue;
        }
        pages.append(page);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}

QImage decoded(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// How many pixels of `area` differ between two pictures of the same size.
int differingPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    const QRect r = area & a.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

// How many pixels outside every rectangle of `skip` differ.
int differingPixelsOutside(const QImage& a, const QImage& b, const QList<QRect>& skip)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool skipped = std::any_of(skip.begin(), skip.end(),
                                             [&](const QRect& r) { return r.contains(x, y); });
            if (!skipped && a.pixel(x, y) != b.pixel(x, y))
                ++count;
        }
    }
    return count;
}

// `r` grown to whole cells of a `cell`-pixel grid: the JPEG blocks a stamp touches.
QRect toGrid(const QRect& r, int cell)
{
    const int left = r.left() / cell * cell;
    const int top = r.top() / cell * cell;
    const int right = (r.right() / cell + 1) * cell - 1;
    const int bottom = (r.bottom() / cell + 1) * cell - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

enum class Kind { Tiff, Jpeg, Png, Heic, Text };

const QSize PdfPage(612, 792);  // Letter at 72 dpi
const QSize Photo(360, 120);

// The page sizes an output of the inputs above holds: a "doc" file its PDF pages, a
// "photo" file the JPEG, the merged file both.
QList<QSize> expectedSizes(const QString& name, int pages)
{
    if (name.startsWith(QLatin1String("photo")))
        return {Photo};
    if (name.startsWith(QLatin1String("doc")))
        return QList<QSize>(pages, PdfPage);
    return {PdfPage, PdfPage, PdfPage, Photo};
}

// Opens one output with the program that reads its kind and checks what it holds.
void checkImageOutput(Kind kind, const QString& path, const QList<QSize>& sizes)
{
    SCOPED_TRACE(path.toStdString());
    switch (kind) {
    case Kind::Tiff: {
        const platform::ProcessRunner::Result info = platform::ProcessRunner::run(TiffInfo, {path});
        EXPECT_TRUE(info.ok()) << info.standardError.toStdString();
        const QString text = QString::fromUtf8(info.standardOutput);
        EXPECT_EQ(text.count(QStringLiteral("TIFF Directory at offset")), sizes.size())
            << qPrintable(text);
        const QList<test::TiffDirectory> dirs = test::tiffDirectories(path);
        ASSERT_EQ(dirs.size(), sizes.size());
        const QList<QImage> pages = tiffPages(path);
        for (qsizetype i = 0; i < dirs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(dirs[i].size, sizes[i]);
            EXPECT_EQ(dirs[i].compression, COMPRESSION_CCITTFAX4);
            EXPECT_EQ(dirs[i].photometric, PHOTOMETRIC_MINISWHITE);
            EXPECT_EQ(dirs[i].bitsPerSample, 1);
            EXPECT_EQ(dirs[i].xResolution, 72.0);
            EXPECT_EQ(dirs[i].software, QStringLiteral("Quorvane v5.1.9"));
            EXPECT_EQ(pages.value(i).size(), sizes[i]);
        }
        break;
    }
    case Kind::Jpeg:
    case Kind::Png: {
        ASSERT_TRUE(test::haveExiftool());
        const QJsonObject tags = test::exiftoolTags(path);
        EXPECT_EQ(test::tagText(tags, QStringLiteral("File:FileType")),
                  kind == Kind::Jpeg ? QStringLiteral("JPEG") : QStringLiteral("PNG"));
        // The XMP toolkit stores tiff:Software under its alias xmp:CreatorTool.
        const QString software = tags.contains(QStringLiteral("XMP-tiff:Software"))
                                     ? test::tagText(tags, QStringLiteral("XMP-tiff:Software"))
                                     : test::tagText(tags, QStringLiteral("XMP-xmp:CreatorTool"));
        EXPECT_EQ(software, QStringLiteral("Quorvane v5.1.9"))
            << QJsonDocument(tags).toJson().constData();
        ASSERT_EQ(sizes.size(), 1);
        EXPECT_EQ(decoded(path).size(), sizes.first());
        break;
    }
    case Kind::Heic: {
        const platform::ProcessRunner::Result info = platform::ProcessRunner::run(HeifInfo, {path});
        EXPECT_TRUE(info.ok()) << info.standardError.toStdString();
        ASSERT_EQ(sizes.size(), 1);
        const QString size =
            QStringLiteral("image: %1x%2 ").arg(sizes.first().width()).arg(sizes.first().height());
        EXPECT_TRUE(QString::fromUtf8(info.standardOutput).contains(size))
            << info.standardOutput.constData();
        break;
    }
    case Kind::Text:
        break;
    }
}

TEST(Conversions, EveryOutputModeWritesTheFilesItReports)
{
    const Inputs in;
    const struct Case
    {
        const char* name;
        const char* mode;
        Kind kind;
        QMap<QString, int> outputs;  // file name -> pages
    } cases[] = {
        {"single-page TIFF",
         "Extract to Multiple Single Page TIFF",
         Kind::Tiff,
         {{"doc Page 1.TIF", 1}, {"doc Page 2.TIF", 1}, {"doc Page 3.TIF", 1}, {"photo.TIF", 1}}},
        {"merged TIFF",
         "Merge All Documents to a Single Multipages TIFF",
         Kind::Tiff,
         {{"All Pages.tif", 4}}},
        {"TIFF per input",
         "Extract One File to One Multipages TIFF",
         Kind::Tiff,
         {{"doc.TIF", 3}, {"photo.TIF", 1}}},
        {"JPEG",
         "Extract to Multiple Single Page JPEG",
         Kind::Jpeg,
         {{"doc Page 1.JPG", 1}, {"doc Page 2.JPG", 1}, {"doc Page 3.JPG", 1}, {"photo.JPG", 1}}},
        {"PNG",
         "Extract to Multiple Single Page PNG",
         Kind::Png,
         {{"doc Page 1.PNG", 1}, {"doc Page 2.PNG", 1}, {"doc Page 3.PNG", 1}, {"photo.PNG", 1}}},
        {"HEIC",
         "Extract to Multiple Single Page HEIC",
         Kind::Heic,
         {{"doc Page 1.HEIC", 1},
          {"doc Page 2.HEIC", 1},
          {"doc Page 3.HEIC", 1},
          {"photo.HEIC", 1}}},
        {"text", "Extract to Multiple Text Files", Kind::Text, {{"doc.TXT", 1}, {"photo.TXT", 1}}},
    };
    const Runner runner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == Kind::Heic && !QFileInfo(HeifInfo).isExecutable()) {
            std::printf("heif-info is missing: row \"%s\" skipped\n", c.name);
            continue;
        }
        const TempDir out;
        const test::RunResult r = runner.run(
            job(conversionControls(QString::fromLatin1(c.mode), out.path()), {in.pdf, in.jpeg}));
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
        const QStringList saved = savedNames(r.out);
        EXPECT_EQ(sorted(saved), c.outputs.keys()) << qPrintable(r.out);
        EXPECT_EQ(test::folderEntries(out.path()), c.outputs.keys()) << qPrintable(r.out);
        for (const QString& name : saved) {
            const QString path = out.file(name);
            ASSERT_TRUE(QFileInfo(path).isFile()) << qPrintable(name);
            checkImageOutput(c.kind, path, expectedSizes(name, c.outputs.value(name)));
        }
        if (c.kind == Kind::Text) {
            const QString doc =
                QString::fromUtf8(test::fileBytes(out.file(QStringLiteral("doc.TXT"))));
            for (const char* page : {"Page 1", "Page 2", "Page 3"})
                EXPECT_TRUE(doc.contains(QLatin1String(page))) << qPrintable(doc);
            const QString photo =
                QString::fromUtf8(test::fileBytes(out.file(QStringLiteral("photo.TXT"))));
            EXPECT_TRUE(photo.contains(QStringLiteral("Hello World"))) << qPrintable(photo);
        }
    }
}

// A caption on the first page and a watermark on the last: those pages differ from an
// unstamped run of the same job where the stamps lie and nowhere else; the page between
// them is the unstamped page.
TEST(Conversions, CaptionAndWatermarkLandOnTheirPagesOnly)
{
    const TempDir inputs;
    const QString pdf = test::makePdf(inputs.file(QStringLiteral("doc.pdf")), 3);
    const Runner runner;
    // 120 x 80, transparent but for an opaque blue core of 80 x 40.
    QImage watermark(120, 80, QImage::Format_ARGB32);
    watermark.fill(Qt::transparent);
    const QRect core(20, 20, 80, 40);
    {
        QPainter painter(&watermark);
        painter.fillRect(core, QColor(0, 0, 255));
    }
    ASSERT_TRUE(QDir().mkpath(runner.workingFolder()));
    ASSERT_TRUE(
        watermark.save(runner.workingFolder() + QStringLiteral("/thewatermark.png"), "PNG"));

    // "Top Left" puts the caption's baseline one ascent below the top; "Bottom Right" puts
    // the watermark into the page's corner.
    const QRect captionArea(0, 0, 320, 72);
    const QRect watermarkArea(PdfPage.width() - 120, PdfPage.height() - 80, 120, 80);
    const QRect watermarkCore = core.translated(watermarkArea.topLeft());

    const struct Case
    {
        const char* mode;
        const char* extension;
        int block;      // pixels a change can spread to: the JPEG block grid, 1 for PNG
        int tolerance;  // per channel, for the watermark's colour
    } cases[] = {
        {"Extract to Multiple Single Page JPEG", ".JPG", 16, 40},
        {"Extract to Multiple Single Page PNG", ".PNG", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const TempDir plainOut;
        const TempDir stampedOut;
        QJsonObject plain = conversionControls(QString::fromLatin1(c.mode), plainOut.path());
        QJsonObject stamped = conversionControls(QString::fromLatin1(c.mode), stampedOut.path());
        const QJsonObject stamps{{"textcaption", "Stamped"},
                                 {"textalignment", "Top Left"},
                                 {"textappearon", "First Page"},
                                 {"textred", 255},
                                 {"watermarkalignment", "Bottom Right"},
                                 {"watermarkappearon", "Last Page"}};
        for (auto it = stamps.begin(); it != stamps.end(); ++it)
            stamped.insert(it.key(), it.value());
        plain.insert(QStringLiteral("textcaption"), QStringLiteral("Stamped"));

        for (const auto& [controls, out] :
             {std::pair{&plain, &plainOut}, {&stamped, &stampedOut}}) {
            const test::RunResult r = runner.run(job(*controls, {pdf}));
            ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
            ASSERT_EQ(savedNames(r.out).size(), 3) << qPrintable(r.out);
        }
        QList<QImage> before, after;
        for (int page = 1; page <= 3; ++page) {
            const QString name =
                QStringLiteral("doc Page %1").arg(page) + QLatin1String(c.extension);
            before << decoded(plainOut.file(name));
            after << decoded(stampedOut.file(name));
            ASSERT_EQ(before.last().size(), PdfPage) << qPrintable(name);
            ASSERT_EQ(after.last().size(), PdfPage) << qPrintable(name);
        }

        // Page 1: the caption, in its colour, and nothing else.
        EXPECT_GT(differingPixels(before[0], after[0], captionArea), 200);
        int red = 0;
        for (int y = captionArea.top(); y <= captionArea.bottom(); ++y) {
            for (int x = captionArea.left(); x <= captionArea.right(); ++x) {
                const QColor p = after[0].pixelColor(x, y);
                red += p.red() > 200 && p.green() < 80 && p.blue() < 80 ? 1 : 0;
            }
        }
        EXPECT_GT(red, 100);
        EXPECT_EQ(differingPixelsOutside(before[0], after[0], {toGrid(captionArea, c.block)}), 0);

        // Page 2: untouched.
        EXPECT_EQ(differingPixelsOutside(before[1], after[1], {}), 0);

        // Page 3: the watermark's opaque core; its transparent border leaves the page as it was.
        int offColour = 0;
        const QRect inner = c.block > 1 ? watermarkCore.adjusted(8, 8, -8, -8) : watermarkCore;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x) {
                const QColor p = after[2].pixelColor(x, y);
                offColour +=
                    p.red() > c.tolerance || p.green() > c.tolerance || p.blue() < 255 - c.tolerance
                        ? 1
                        : 0;
            }
        }
        EXPECT_EQ(offColour, 0);
        const QRect changed = c.block > 1 ? toGrid(watermarkArea, c.block) : watermarkCore;
        EXPECT_EQ(differingPixelsOutside(before[2], after[2], {changed}), 0);
    }
}

// A range typed far past the end of a small document is kept as the document's pages, as
// the list keeps a typed range: the run writes them and reports no page beyond the end.
TEST(Conversions, AHugePageRangeWritesTheValidPages)
{
    const TempDir inputs;
    const QString pdf = test::makePdf(inputs.file(QStringLiteral("doc.pdf")), 3);
    const Runner runner;
    const TempDir out;
    QJsonObject j = job(
        conversionControls(QStringLiteral("Extract to Multiple Single Page PNG"), out.path()), {});
    j.insert(QStringLiteral("files"),
             QJsonArray{QJsonObject{{"path", pdf}, {"range", "1-3000000000"}}});
    const test::RunResult r = runner.run(j);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QStringList pages{QStringLiteral("doc Page 1.PNG"), QStringLiteral("doc Page 2.PNG"),
                            QStringLiteral("doc Page 3.PNG")};
    EXPECT_EQ(sorted(savedNames(r.out)), pages) << qPrintable(r.out);
    EXPECT_EQ(test::folderEntries(out.path()), pages);
    EXPECT_EQ(r.out.count(QStringLiteral("Unable to Extract Page ")), 0) << qPrintable(r.out);
    EXPECT_TRUE(r.runLog().startsWith(QStringLiteral("\nAll Done\n"))) << qPrintable(r.out);
}

// Decoded pages of a TIFF output, or the bytes of any other file: what must not depend on
// how many pages are worked on at once (a TIFF's DateTime is the moment of writing).
void expectSameOutput(const QString& a, const QString& b)
{
    SCOPED_TRACE(a.toStdString());
    if (a.endsWith(QLatin1String(".tif"), Qt::CaseInsensitive)) {
        const QList<QImage> pagesA = tiffPages(a);
        const QList<QImage> pagesB = tiffPages(b);
        ASSERT_EQ(pagesA.size(), pagesB.size());
        for (qsizetype i = 0; i < pagesA.size(); ++i)
            EXPECT_TRUE(pagesA[i] == pagesB[i]) << "page " << i + 1;
        QList<test::TiffDirectory> dirsA = test::tiffDirectories(a);
        QList<test::TiffDirectory> dirsB = test::tiffDirectories(b);
        ASSERT_EQ(dirsA.size(), dirsB.size());
        for (qsizetype i = 0; i < dirsA.size(); ++i) {
            EXPECT_EQ(dirsA[i].compression, dirsB[i].compression);
            EXPECT_EQ(dirsA[i].xResolution, dirsB[i].xResolution);
            EXPECT_EQ(dirsA[i].software, dirsB[i].software);
        }
    } else {
        EXPECT_TRUE(test::fileBytes(a) == test::fileBytes(b));
    }
}

TEST(Conversions, ThreadCountAndMemoryBudgetChangeNeitherLogNorOutputs)
{
    const Inputs in;
    const Runner runner;
    QImage watermark(60, 40, QImage::Format_ARGB32);
    watermark.fill(QColor(0, 128, 0, 128));
    ASSERT_TRUE(QDir().mkpath(runner.workingFolder()));
    ASSERT_TRUE(
        watermark.save(runner.workingFolder() + QStringLiteral("/thewatermark.png"), "PNG"));

    const char* modes[] = {
        "Extract to Multiple Single Page TIFF",
        "Merge All Documents to a Single Multipages TIFF",
        "Extract One File to One Multipages TIFF",
        "Extract to Multiple Single Page JPEG",
        "Extract to Multiple Single Page PNG",
        "Extract to Multiple Text Files",
    };
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        const TempDir one;
        const TempDir eight;
        const TempDir tight;
        // Both stamps on some pages, so the stages that draw run on several pages at once.
        auto controls = [&](const QString& saveIn) {
            QJsonObject c = conversionControls(QString::fromLatin1(mode), saveIn);
            c.insert(QStringLiteral("textcaption"), QStringLiteral("Threads"));
            c.insert(QStringLiteral("textalignment"), QStringLiteral("Diagonal"));
            c.insert(QStringLiteral("textappearon"),
                     QStringLiteral("Every Page Except First Page"));
            c.insert(QStringLiteral("texttransparency"), QStringLiteral("30"));
            c.insert(QStringLiteral("watermarkalignment"), QStringLiteral("Center Middle"));
            c.insert(QStringLiteral("watermarkappearon"), QStringLiteral("Odd Pages"));
            return c;
        };
        const test::RunResult r1 = runner.run(job(controls(one.path()), {in.pdf, in.jpeg}),
                                              {QStringLiteral("--threads"), QStringLiteral("1")});
        const test::RunResult r8 = runner.run(job(controls(eight.path()), {in.pdf, in.jpeg}),
                                              {QStringLiteral("--threads"), QStringLiteral("8")});
        // A budget of 1 MiB holds less than one page: one page at a time on eight threads.
        const test::RunResult rt =
            runner.run(job(controls(tight.path()), {in.pdf, in.jpeg}),
                       {QStringLiteral("--threads"), QStringLiteral("8"),
                        QStringLiteral("--memory-budget"), QStringLiteral("1")});
        ASSERT_EQ(r1.exitCode, 0) << qPrintable(r1.err);
        ASSERT_EQ(r8.exitCode, 0) << qPrintable(r8.err);
        ASSERT_EQ(rt.exitCode, 0) << qPrintable(rt.err);
        EXPECT_EQ(r8.out, r1.out);
        EXPECT_EQ(rt.out, r1.out);
        EXPECT_FALSE(savedNames(r1.out).isEmpty()) << qPrintable(r1.out);
        const QStringList files = test::folderEntries(one.path());
        EXPECT_EQ(test::folderEntries(eight.path()), files);
        EXPECT_EQ(test::folderEntries(tight.path()), files);
        EXPECT_EQ(sorted(savedNames(r1.out)), files);
        for (const QString& name : files) {
            for (const TempDir* other : {&eight, &tight}) {
                if (QFileInfo::exists(other->file(name)))
                    expectSameOutput(one.file(name), other->file(name));
            }
        }
    }
}

// A qrvn-run without the helper program beside it warns once and reads PDF files and
// recognises text in its own process, with the log and files of a run through helpers, on
// one worker and on eight.
TEST(Conversions, WithoutTheHelperProgramARunWarnsOnceAndGivesTheSameLogAndFiles)
{
    const Inputs in;
    const Runner runner;
    const TempDir alone;
    // The driver without the helper.
    const QString program = alone.file(QStringLiteral("qrvn-run"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QRVN_RUN_BINARY), program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    const QString warning = QStringLiteral("qrvn-worker not found beside the program");

    for (const char* mode :
         {"Extract to Multiple Single Page PNG", "Merge All Documents to a Single Multipages TIFF",
          "Extract to Multiple Text Files"}) {
        for (const char* threads : {"1", "8"}) {
            SCOPED_TRACE(std::string(mode) + ", threads " + threads);
            const TempDir helped;
            const TempDir inside;
            const QStringList arguments{QStringLiteral("--threads"), QString::fromLatin1(threads)};
            const test::RunResult rh =
                runner.run(job(conversionControls(QString::fromLatin1(mode), helped.path()),
                               {in.pdf, in.jpeg}),
                           arguments);
            const test::RunResult ri =
                runner.run(job(conversionControls(QString::fromLatin1(mode), inside.path()),
                               {in.pdf, in.jpeg}),
                           arguments, program);
            ASSERT_EQ(rh.exitCode, 0) << qPrintable(rh.err);
            ASSERT_EQ(ri.exitCode, 0) << qPrintable(ri.err);
            EXPECT_EQ(ri.out, rh.out);
            EXPECT_EQ(rh.err.count(warning), 0) << qPrintable(rh.err);
            EXPECT_EQ(ri.err.count(warning), 1) << qPrintable(ri.err);
            const QStringList files = test::folderEntries(helped.path());
            EXPECT_FALSE(files.isEmpty());
            EXPECT_EQ(test::folderEntries(inside.path()), files);
            for (const QString& name : files)
                expectSameOutput(helped.file(name), inside.file(name));
        }
    }
}

// Helpers start with the run for the workers that will read a PDF file or recognise text:
// one per load and page that does, at most one per worker, and none for a run of pictures.
TEST(Conversions, ARunStartsHelpersOnlyForTheLoadsAndPagesThatNeedOne)
{
    const Inputs in;
    const Runner runner;
    struct Case
    {
        const char* name;
        const char* mode;
        QStringList files;
        qsizetype most;  // the pages counted in their own helper, the loads and the pages
        qsizetype least;
    } cases[] = {
        {"pictures", "Extract to Multiple Single Page PNG", {in.jpeg}, 0, 0},
        {"a PDF file", "Extract to Multiple Single Page PNG", {in.pdf, in.jpeg}, 1 + 1 + 3, 2},
        {"text of pictures", "Extract to Multiple Text Files", {in.jpeg}, 1 + 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir out;
        test::RunOptions options;
        options.arguments = {QStringLiteral("--threads"), QStringLiteral("8")};
        options.environment.insert(QStringLiteral("XDG_DATA_HOME"), runner.home.path());
        options.environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                                   QStringLiteral("qrvn.worker.debug=true"));
        const test::RunResult r =
            test::runJob(job(conversionControls(QString::fromLatin1(c.mode), out.path()), c.files),
                         runner.jobs.path(), options);
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
        const qsizetype started =
            r.err.count(QRegularExpression(QStringLiteral("qrvn-worker \\d+ started")));
        EXPECT_LE(started, c.most) << qPrintable(r.err);
        EXPECT_GE(started, c.least) << qPrintable(r.err);
    }
}

}  // namespace
}  // namespace qrvn
