/*
 * Writes small JPEG, TIFF, PNG and PDF files into a temporary folder, loads them with loadpicture
 * and checks the InputState that comes back, together with the text left in the harness status.
 * The load helper splits a path into the file name and folder the loader reads and starts from a
 * fresh InputState; tests that need a password or a reused state fill the fields themselves.
 * Further tests bound the memory used for huge pictures, feed in damaged files and map name
 * endings to an InputKind.
 */
#include "engine/stages/InputLoader.h"
#include "engine/stages/PageStages.h"
#include "support/AddressSpaceLimit.h"
#include "support/ImageFixtures.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace qrvn {
namespace {

using test::TempDir;

struct LoadCase
{
    const char* name;
    std::function<QString(const TempDir&)> make;  // returns the input's path
    int width;
    int height;
    qint64 dpi;
    // Compared with ispdfcolor, which is checked for JPEG, TIFF and PNG inputs as well as for
    // PDFs.
    bool colour;
    const char* copyright;
    bool toosmall;
    bool pdf;
};

// The harness belongs to the caller, so the status text written during the load can still be read
// after this returns.
InputState load(test::StageHarness& h, const QString& path,
                const QString& tiled = QStringLiteral("tiled~no"))
{
    InputState input;
    input.fileName = QFileInfo(path).fileName();
    input.folderPath = QFileInfo(path).absolutePath();
    input.tiledFlag = tiled;
    const RunContext run = h.context();
    loadpicture(run, input);
    return input;
}

TEST(InputLoader, EachInputTypeAsTheLoaderTableSays)
{
    const LoadCase cases[] = {
        {"jpeg with JFIF dpi and EXIF copyright",
         [](const TempDir& d) {
             test::JpegFixture f;
             f.jfifUnit = 1;
             f.jfifX = f.jfifY = 300;
             f.app1 = test::ExifBuilder().ascii(0x8298, "Photo Co").app1();
             return test::makeJpeg(d.file(QStringLiteral("photo.jpg")), f);
         },
         64, 48, 300, true, "Photo Co", false, false},
        {"jpeg in dots per centimetre",
         [](const TempDir& d) {
             test::JpegFixture f;
             f.jfifUnit = 2;
             // 118 dots per centimetre times 2.54 is 299.72, which must be rounded to 300 rather
             // than cut to 299.
             f.jfifX = f.jfifY = 118;
             return test::makeJpeg(d.file(QStringLiteral("cm.jpeg")), f);
         },
         64, 48, 300, true, " ", false, false},
        {"jpeg without resolution is 72 dpi",
         [](const TempDir& d) {
             test::JpegFixture f;
             f.jfifUnit = 0;  // aspect ratio only
             // With unit 0 these two numbers are only a ratio; read as a density they would give 1
             // dpi instead of the expected 72.
             f.jfifX = f.jfifY = 1;
             f.colour = test::JpegFixture::Colour::Gray;
             return test::makeJpeg(d.file(QStringLiteral("gray.JPE")), f);
         },
         64, 48, 72, false, " ", false, false},
        {"gray tiff with copyright",
         [](const TempDir& d) {
             test::TiffOptions o;
             o.width = 80;
             o.height = 60;
             // One gray sample per pixel still expects the colour flag to be true. The next case
             // adds bitsPerSample = 1 and expects false, whereas the gray JPEG above expects false
             // at once.
             o.samplesPerPixel = 1;
             o.dpi = 240;
             o.copyright = QStringLiteral("Scans Ltd");
             return test::makeTiff(d.file(QStringLiteral("gray.tif")), o);
         },
         80, 60, 240, true, "Scans Ltd", false, false},
        {"bilevel tiff is not colour",
         [](const TempDir& d) {
             test::TiffOptions o;
             o.width = 80;
             o.height = 60;
             o.samplesPerPixel = 1;
             o.bitsPerSample = 1;
             o.dpi = 300;
             return test::makeTiff(d.file(QStringLiteral("fax.TIFF")), o);
         },
         80, 60, 300, false, " ", false, false},
        {"tiff without resolution keeps 150 dpi, small page",
         [](const TempDir& d) {
             test::TiffOptions o;
             // At 40 x 60 pixels this page is expected to be flagged too small, while 64 x 48 and
             // 80 x 60 are not.
             o.width = 40;
             o.height = 60;
             o.dpi = 0;
             return test::makeTiff(d.file(QStringLiteral("tiny.tif")), o);
         },
         40, 60, 150, true, " ", true, false},
        {"tiff in pixels per centimetre",
         [](const TempDir& d) {
             test::TiffOptions o;
             o.width = 80;
             o.height = 60;
             // 118.11 x 2.54 = 299.9994, so the stored float has to be rounded to reach 300.
             // Resolution unit 3 is the centimetre in TIFF.
             o.dpi = 118.11f;
             o.resolutionUnit = 3;
             return test::makeTiff(d.file(QStringLiteral("cm.tif")), o);
         },
         80, 60, 300, true, " ", false, false},
        {"png is 150 dpi",
         [](const TempDir& d) {
             return test::makeImage(d.file(QStringLiteral("shot.png")), 80, 60, "PNG",
                                    QColor(10, 200, 30));
         },
         80, 60, 150, true, " ", false, false},
        {"pdf first page at 72 dpi",
         [](const TempDir& d) { return test::makePdf(d.file(QStringLiteral("doc.pdf")), 2); }, 612,
         792, 72, false, " ", false, true},
        {"pdf with a red mark is colour",
         [](const TempDir& d) {
             // The PDF without this mark expects no colour, so the small red square alone has to
             // turn the flag on. At 72 dpi a point is one pixel, which gives 612 x 792.
             return test::makePdf(d.file(QStringLiteral("red.pdf")), 1, [](QPainter& p, int) {
                 p.fillRect(QRectF(10, 10, 20, 20), Qt::red);
             });
         },
         612, 792, 72, true, " ", false, true},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A new harness for each case keeps the status text of one load out of the check that a
        // good input reports nothing.
        test::StageHarness h;
        const InputState in = load(h, c.make(dir));
        ASSERT_FALSE(in.image.isNull()) << qPrintable(h.status.texttoadd());
        EXPECT_EQ(in.image.width(), c.width);
        EXPECT_EQ(in.image.height(), c.height);
        EXPECT_EQ(in.dpi, c.dpi);
        EXPECT_EQ(in.ispdfcolor, c.colour);
        EXPECT_EQ(in.ocopyright, QString::fromUtf8(c.copyright));
        EXPECT_EQ(in.toosmall, c.toosmall);
        EXPECT_EQ(in.ispdf, c.pdf);
        EXPECT_TRUE(h.status.texttoadd().isEmpty());
    }
}

// A small file of a huge picture loads as a page of at most 20000 pixels a side, in memory
// for that page only: whole, the PNG or the gray JPEG would need 80 MB and the PDF page twice
// 64 MB, more than the loading may take here. A PDF's first page, which the window counts
// beside the pages in work, is drawn in at most 2^22 pixels (622 MB at 72 dpi here).
TEST(InputLoader, PicturesBeyondThePageLimitAreReducedInBoundedMemory)
{
    // In this style the child process starts the test binary anew and runs the test up to the
    // death statement, instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char* name;
        std::function<QString(const TempDir&)> make;
        // Both sides shrink by one factor, so 40000 x 2000 is halved to 20000 x 1000.
        QSize size;
    } cases[] = {
        {"PNG of 40000 x 2000 pixels",
         [](const TempDir& d) {
             return test::makeBlankPng(d.file(QStringLiteral("wide.png")), 40000, 2000);
         },
         QSize(20000, 1000)},
        {"gray JPEG of 40000 x 2000 pixels",
         [](const TempDir& d) {
             test::JpegFixture f;
             f.width = 40000;
             f.height = 2000;
             f.colour = test::JpegFixture::Colour::Gray;
             return test::makeJpeg(d.file(QStringLiteral("wide.jpg")), f);
         },
         QSize(20000, 1000)},
        {"PDF page of 40000 x 400 points",
         [](const TempDir& d) {
             // Here the side limit decides: 20000 x 200 is 4,000,000 pixels, just under 2^22 =
             // 4,194,304.
             return test::makeCroppedPdf(d.file(QStringLiteral("wide.pdf")),
                                         QRectF(0, 0, 40000, 400), QRectF(0, 0, 40000, 400),
                                         "1 0 0 rg 0 0 20000 400 re f");
         },
         QSize(20000, 200)},
        {"PDF page of 14400 x 14400 points",
         [](const TempDir& d) {
             // Here the pixel limit decides: 14400 is within 20000 a side, but the square has to
             // come down to 2048 x 2048, which is exactly 2^22 pixels.
             return test::makeCroppedPdf(d.file(QStringLiteral("square.pdf")),
                                         QRectF(0, 0, 14400, 14400), QRectF(0, 0, 14400, 14400),
                                         "1 0 0 rg 0 0 7200 7200 re f");
         },
         QSize(2048, 2048)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = c.make(dir);
        // Where the address space cannot be limited, the size of the reduced picture is still
        // checked, in this process and without a bound on memory.
        if (!test::AddressSpaceLimit::available()) {
            test::StageHarness h;
            EXPECT_EQ(load(h, path).image.size(), c.size);
            continue;
        }
        auto loadWithinLimit = [&] {
            test::StageHarness h;
            // Declared outside the limited block so that the loaded picture outlives the limit and
            // can be measured after it ends.
            InputState input;
            {
                // 64 << 20 is 67,108,864 bytes, less than the 80,000,000 that 40000 x 2000 pixels
                // take at one byte each. The harness is built before the limit starts.
                const test::AddressSpaceLimit limit(std::size_t(64) << 20);
                input = load(h, path);
            }
            // The exit code is how the child reports its result to the parent. _Exit skips
            // destructors and exit handlers, and a load that crashes does not end with code 0
            // either.
            std::_Exit(input.image.size() == c.size ? 0 : 1);
        };
        EXPECT_EXIT(loadWithinLimit(), ::testing::ExitedWithCode(0), "");
    }
}

TEST(InputLoader, FlagsOfOneInputNeverCarryOverToTheNext)
{
    TempDir dir;
    test::StageHarness h;
    const QString red = test::makePdf(dir.file(QStringLiteral("red.pdf")), 1, [](QPainter& p, int) {
        p.fillRect(QRectF(0, 0, 100, 100), Qt::red);
    });
    test::JpegFixture grayJpeg;
    grayJpeg.colour = test::JpegFixture::Colour::Gray;
    const QString gray = test::makeJpeg(dir.file(QStringLiteral("gray.jpg")), grayJpeg);
    InputState input = load(h, red);
    // If the first load had not set the flag, finding it false after the second would prove
    // nothing.
    ASSERT_TRUE(input.ispdfcolor);
    // Only the name changes, and loadpicture is called directly because load() would start from a
    // new InputState and hide a flag left over from the PDF.
    input.fileName = QStringLiteral("gray.jpg");
    loadpicture(h.context(), input);
    EXPECT_FALSE(input.ispdfcolor);
    EXPECT_FALSE(input.ispdf);
}

TEST(InputLoader, BadInputsGetTheLoaderLineAndNoPicture)
{
    struct BadCase
    {
        const char* name;
        const char* file;
        std::function<QByteArray()> bytes;
        bool line;  // the loader writes its own line
    };
    // The name ending picks the decoder, so a sound PNG called png.jpg fails as a JPEG. The PNG
    // cut to 40 bytes keeps its 8-byte signature and 25-byte header chunk, so its size is readable
    // but its pixels are missing.
    const BadCase cases[] = {
        {"truncated jpeg", "cut.jpg", [] { return test::jpegBytes({}).left(200); }, true},
        {"png named jpg", "png.jpg", [] { return test::pngBytes({}); }, true},
        {"zero-byte tiff", "empty.tif", [] { return QByteArray(); }, true},
        {"text named tif", "notes.tif", [] { return QByteArray("not a tiff at all"); }, true},
        {"broken pdf", "broken.pdf", [] { return QByteArray("%PDF-1.4\nrubbish"); }, true},
        {"corrupt png", "bad.png", [] { return test::pngBytes({}).left(40); }, false},
        {"unknown type", "movie.gif", [] { return QByteArray("GIF89a"); }, false},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        test::StageHarness h;
        const InputState in =
            load(h, test::writeFile(dir.file(QString::fromLatin1(c.file)), c.bytes()));
        EXPECT_TRUE(in.image.isNull());
        // The comparison is exact: one line with its newline where the loader reports, and nothing
        // at all for the corrupt PNG and the unknown type.
        EXPECT_EQ(h.status.texttoadd(),
                  c.line ? unsupportedFormatLine(QString::fromLatin1(c.file)) + QLatin1Char('\n')
                         : QString());
    }
}

TEST(InputLoader, LockedPdfOpensOnlyWithItsPassword)
{
    TempDir dir;
    const QString plain = test::makePdf(dir.file(QStringLiteral("plain.pdf")), 1);
    const QString locked = test::makeLockedPdf(plain, dir.file(QStringLiteral("locked.pdf")),
                                               QStringLiteral("pw"), QStringLiteral("owner"));
    for (const auto& [password, opens] : {std::pair{"pw", true}, std::pair{"wrong", false}}) {
        SCOPED_TRACE(password);
        test::StageHarness h;
        // A fresh state for each password, so the picture from the successful try cannot count for
        // the wrong one. The fields are set by hand because load() takes no password.
        InputState input;
        input.fileName = QStringLiteral("locked.pdf");
        input.folderPath = dir.path();
        input.password = QString::fromLatin1(password);
        loadpicture(h.context(), input);
        EXPECT_EQ(!input.image.isNull(), opens);
    }
}

TEST(InputLoader, KindFollowsTheNameEndingIgnoringCase)
{
    // The last entry has no dot: a bare "pdf" is a name, not an ending, and stays Unknown.
    const std::pair<const char*, InputKind> cases[] = {
        {"a.jpg", InputKind::Jpeg},  {"a.JPEG", InputKind::Jpeg}, {"a.jfif", InputKind::Jpeg},
        {"a.JPE", InputKind::Jpeg},  {"a.tif", InputKind::Tiff},  {"a.TIFF", InputKind::Tiff},
        {"a.Png", InputKind::Png},   {"a.pdf", InputKind::Pdf},   {"a.gif", InputKind::Unknown},
        {"pdf", InputKind::Unknown},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(inputKindOf(QString::fromLatin1(name)), kind);
    }
}

}  // namespace
}  // namespace qrvn
