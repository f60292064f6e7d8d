/*
 * Checks how a picture or a page of a PDF becomes a page appended to an in-memory QpdfDocument,
 * and how getfiletype sorts names by extension. Most tests make fixture files in a TempDir, call
 * getresizedpagefrompic or getpdfpage, save the result with written() and judge the saved file by
 * its page sizes, image list, extracted streams or rendering. Refusals are judged by the error
 * text and by the document's page count. Rows of pdfImageList are read by index: 2 is the kind, 3
 * the width, 5 the colour, 7 the bits per component and 8 the encoding. Page numbers passed to
 * both functions count from 1.
 */
#include "pdf/pages/PageSources.h"

#include "platform/image/TiffReader.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/system/ProcessRunner.h"
#include "support/FileChecks.h"
#include "support/ImageFixtures.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using platform::QpdfDocument;
using test::TempDir;

// Case does not matter and the spelling variants collapse to one code, so TIFF gives tif and JPE
// gives jpg. The extension is taken from the last path part: in "dir.pdf/file" the dot belongs to
// the directory, and the answer is unknown.
TEST(GetFileType, ClassifiesByExtension)
{
    const struct
    {
        const char* name;
        const char* code;
    } cases[] = {
        {"a.PDF", "pdf"},           {"b.png", "png"},
        {"c.tif", "tif"},           {"d.TIFF", "tif"},
        {"e.jpg", "jpg"},           {"f.jpeg", "jpg"},
        {"g.JPE", "jpg"},           {"h.gif", "unknown"},
        {"noextension", "unknown"}, {"dir.pdf/file", "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(getfiletype(QString::fromLatin1(c.name)), QString::fromLatin1(c.code));
    }
}

// Writes `document` and returns the path.
QString written(QpdfDocument& document, const TempDir& dir, const QString& name)
{
    const QString path = dir.file(name);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one. The path therefore comes back even when the write
    // failed, and the caller's own checks fail after it.
    EXPECT_EQ(document.write(path), platform::QpdfError::None)
        << document.errorString().toStdString();
    return path;
}

// The streams pdfimages extracts as they are (-j for JPEG data, -ccitt for fax data).
QByteArray extractedStream(const QString& pdf, const char* option, const QString& suffix)
{
    // A directory of its own for each extraction, so that the listing below finds files of this
    // run and no fixtures.
    TempDir out;
    // pdfimages takes a file name prefix and adds the number and the extension itself.
    const QString root = out.file(QStringLiteral("img"));
    const auto run = platform::ProcessRunner::run(QStringLiteral("/usr/bin/pdfimages"),
                                                  {QString::fromLatin1(option), pdf, root});
    EXPECT_TRUE(run.ok());
    // The filter by suffix matters when the PDF holds several images: with -j, one that is not
    // JPEG data is still written, but as a PPM or PBM file, and must not be counted.
    const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.") + suffix});
    EXPECT_EQ(files.size(), 1);
    // A failed run yields an empty array instead of calling first() on an empty list; the size
    // check above has reported it by then.
    return files.isEmpty() ? QByteArray() : test::fileBytes(out.file(files.first()));
}

// Makes a 200 x 100 picture of one bit per pixel with Group 4 compression. The strip height
// decides what a test gets: 100 rows give a single strip, 16 give seven, the last holding 4 rows.
// It is also part of the file name, so both kinds can share a directory.
QString g4Tiff(const TempDir& dir, int rowsPerStrip)
{
    test::TiffOptions options;
    options.width = 200;
    options.height = 100;
    options.bitsPerSample = 1;
    options.samplesPerPixel = 1;
    options.compression = 4;
    options.rowsPerStrip = rowsPerStrip;
    return test::makeTiff(dir.file(QStringLiteral("g4-%1.tif").arg(rowsPerStrip)), options);
}

// When neither size nor pixels change, the compressed data must pass into the PDF byte for byte,
// without a decode and a second encode. This holds for a baseline JPEG and for a G4 TIFF of one
// strip.
TEST(PicturePage, EmbedsTheSourceDataWhenThePixelsStay)
{
    TempDir dir;
    test::JpegFixture fixture;
    fixture.width = 120;
    fixture.height = 80;
    const QString jpeg = test::makeJpeg(dir.file(QStringLiteral("photo.jpg")), fixture);
    const QString g4 = g4Tiff(dir, 100);

    auto document = QpdfDocument::create();
    ASSERT_TRUE(getresizedpagefrompic(*document, jpeg, 1, {}).ok());
    ResizeRequest zero;
    zero.method = ResizeMethod::ByPercentage;
    // Zero percent does not give an empty page: the TIFF keeps its 200 x 100, as if no resize were
    // asked for.
    zero.percentage = 0;
    const PageResult tiff = getresizedpagefrompic(*document, g4, 1, zero);
    ASSERT_TRUE(tiff.ok()) << tiff.error.toStdString();
    const QString pdf = written(*document, dir, QStringLiteral("out.pdf"));

    // One pixel becomes one point, so the page sizes equal the pixel sizes.
    EXPECT_EQ(test::pdfPageInfo(pdf, 1).size, QSizeF(120, 80));
    EXPECT_EQ(test::pdfPageInfo(pdf, 2).size, QSizeF(200, 100));
    const QList<QStringList> images = test::pdfImageList(pdf);
    // Fatal, because the rows are indexed below.
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0][2], QStringLiteral("image"));
    EXPECT_EQ(images[0][8], QStringLiteral("jpeg"));
    EXPECT_EQ(images[1][8], QStringLiteral("ccitt"));
    EXPECT_EQ(images[1][7], QStringLiteral("1"));
    EXPECT_EQ(extractedStream(pdf, "-j", QStringLiteral("jpg")), test::fileBytes(jpeg));
    platform::TiffReader reader;
    ASSERT_TRUE(reader.open(g4));
    // The TIFF's raw strip is the reference here, not the whole file, since the PDF stream has no
    // TIFF header or directory.
    EXPECT_EQ(extractedStream(pdf, "-ccitt", QStringLiteral("ccitt")), *reader.readRawCcittG4());
    // The fixture's dark band: rows 0..3 of the left half are black.
    const QImage page = test::renderPdfPage(pdf, 2);
    // Equal bytes do not show that black and white are the right way round, as that depends on how
    // the PDF describes the stream. So one point inside the band, one to its right and one below
    // it are looked at in the rendering.
    EXPECT_EQ(qGray(page.pixel(10, 1)), 0);
    EXPECT_EQ(qGray(page.pixel(150, 1)), 255);
    EXPECT_EQ(qGray(page.pixel(10, 6)), 255);
}

// Once the source data cannot be taken over as it is, the kind of picture picks the storage. A
// resized baseline JPEG is encoded as JPEG again, while a progressive one is stored as plain
// samples. G4 data in several strips stays one-bit ccitt, but halving it produces gray levels and
// so 8 bits.
TEST(PicturePage, StoresChangedPixelsByTheirKind)
{
    TempDir dir;
    test::JpegFixture progressive;
    progressive.progressive = true;
    const QString progressiveJpeg = test::makeJpeg(dir.file(QStringLiteral("p.jpg")), progressive);
    const QString jpeg = test::makeJpeg(dir.file(QStringLiteral("b.jpg")));
    test::PngFixture alpha;
    alpha.colour = test::PngFixture::Colour::RgbAlpha;
    const QString png = test::makePng(dir.file(QStringLiteral("a.png")), alpha);
    // Seven strips, so there is no single strip that could be embedded as it stands.
    const QString g4Strips = g4Tiff(dir, 16);
    test::TiffOptions grayOptions;
    grayOptions.samplesPerPixel = 1;
    const QString gray = test::makeTiff(dir.file(QStringLiteral("gray.tif")), grayOptions);

    ResizeRequest half;
    half.method = ResizeMethod::TimesHalf;
    const struct
    {
        const char* name;
        QString file;
        ResizeRequest request;
        QSizeF size;
        const char* encoding;
        const char* colour;
        const char* bits;
    } cases[] = {
        {"progressive JPEG", progressiveJpeg, {}, {64, 48}, "image", "rgb", "8"},
        {"resized JPEG", jpeg, half, {32, 24}, "jpeg", "rgb", "8"},
        {"PNG with alpha", png, {}, {16, 12}, "image", "rgb", "8"},
        {"G4 in strips", g4Strips, {}, {200, 100}, "ccitt", "gray", "1"},
        {"resized G4", g4Strips, half, {100, 50}, "image", "gray", "8"},
        {"gray TIFF", gray, half, {32, 24}, "image", "gray", "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, so that the first page and the single image belong to that
        // case.
        auto document = QpdfDocument::create();
        const PageResult result = getresizedpagefrompic(*document, c.file, 1, c.request);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        const QString pdf = written(*document, dir, QStringLiteral("out.pdf"));
        EXPECT_EQ(test::pdfPageInfo(pdf).size, c.size);
        const QList<QStringList> images = test::pdfImageList(pdf);
        // One row also means that the PNG's alpha channel left no soft mask, which would be listed
        // as a second row.
        ASSERT_EQ(images.size(), 1);
        // Compares the stored pixels with the page size. A page box merely shrunk around the full
        // picture would fail here: the halved 64 x 48 JPEG must hold 32 columns.
        EXPECT_EQ(images[0][3].toInt(), int(c.size.width()));
        EXPECT_EQ(images[0][5], QString::fromLatin1(c.colour));
        EXPECT_EQ(images[0][7], QString::fromLatin1(c.bits));
        EXPECT_EQ(images[0][8], QString::fromLatin1(c.encoding));
    }
}

// Each unreadable input is tried both with and without a resize, because keeping the pixels and
// resizing them may take different routes and both have to refuse.
TEST(PicturePage, RefusesWhatItCannotRead)
{
    TempDir dir;
    const QByteArray jpeg = test::jpegBytes({});
    // The first half of the bytes keeps the start of the file, so the name and the opening bytes
    // still look like a JPEG; the picture data is what runs out.
    const QString truncated =
        test::writeFile(dir.file(QStringLiteral("cut.jpg")), jpeg.left(jpeg.size() / 2));
    const QString notJpeg = test::writeFile(dir.file(QStringLiteral("text.jpg")), "hello");
    const QString tiff = test::makeTiff(dir.file(QStringLiteral("one.tif")));
    // A valid PDF is refused here because getresizedpagefrompic takes pictures; getpdfpage is the
    // function that accepts both.
    const QString pdf = test::makePdf(dir.file(QStringLiteral("doc.pdf")), 1);
    ResizeRequest half;
    half.method = ResizeMethod::TimesHalf;
    const struct
    {
        const char* name;
        QString file;
        int page;
    } cases[] = {
        {"truncated JPEG", truncated, 1},
        {"not a JPEG", notJpeg, 1},
        {"TIFF page beyond the last", tiff, 2},
        {"a PDF", pdf, 1},
        {"missing", dir.file(QStringLiteral("gone.png")), 1},
    };
    // One document serves all ten calls, so the page count at the end shows that no refusal left a
    // page behind.
    auto document = QpdfDocument::create();
    for (const auto& c : cases) {
        for (const ResizeRequest& request : {ResizeRequest(), half}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(int(request.method));
            const PageResult result = getresizedpagefrompic(*document, c.file, c.page, request);
            EXPECT_FALSE(result.ok());
            // The message starts with the bare file name, without its directory, for example
            // "cut.jpg: ".
            EXPECT_TRUE(
                result.error.startsWith(QFileInfo(c.file).fileName() + QStringLiteral(": ")))
                << result.error.toStdString();
        }
    }
    EXPECT_EQ(document->pageCount(), 0);
}

// A decoded picture's page holds its samples compressed from the start, so a document of
// many pages keeps no raw samples until it is written; they decode to the picture's own.
TEST(PicturePage, KeepsItsSamplesCompressed)
{
    TempDir dir;
    const struct
    {
        const char* name;
        test::PngFixture::Colour colour;
        int components;
    } cases[] = {
        {"RGB", test::PngFixture::Colour::Rgb, 3},
        {"gray", test::PngFixture::Colour::Gray, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::PngFixture fixture;
        // Large enough for compression to show: 300 x 200 is 180000 raw bytes in RGB and 60000 in
        // gray.
        fixture.width = 300;
        fixture.height = 200;
        fixture.colour = c.colour;
        const QString png = test::makePng(dir.file(QStringLiteral("p.png")), fixture);
        auto document = QpdfDocument::create();
        ASSERT_TRUE(getresizedpagefrompic(*document, png, 1, {}).ok());
        QByteArray expected;
        // The expected bytes run row by row from the top, with the channels of a pixel side by
        // side and no padding at the end of a row.
        for (int y = 0; y < fixture.height; ++y)
            for (int x = 0; x < fixture.width; ++x)
                for (int channel = 0; channel < c.components; ++channel)
                    expected += char(fixture.sample(x, y, channel));
        int seen = 0;
        // The visit is for looking: the callback hands back an empty optional and so offers no
        // replacement image.
        document->rewriteImages([&](const QpdfDocument::ImageSamples& image) {
            ++seen;
            EXPECT_EQ(image.filters, QStringList{QStringLiteral("FlateDecode")});
            EXPECT_LT(image.encodedLength, expected.size());
            EXPECT_EQ(image.components, c.components);
            // Compared inside EXPECT_TRUE, so a mismatch does not print two arrays of up to 180000
            // bytes.
            EXPECT_TRUE(image.decodeSamples() == expected);
            return std::optional<platform::PdfImage>();
        });
        // Without this count the test would pass if the callback had not run, since the other
        // checks sit inside it.
        EXPECT_EQ(seen, 1);
    }
}

// A baseline JPEG whose data does not hold the picture its headers state is refused, not
// embedded: one stating 65000 x 65000 over the data of 64 x 48, one whose scan is cut out
// of the middle (its end marker kept).
TEST(PicturePage, RefusesAJpegWhoseDataDoesNotDecode)
{
    TempDir dir;
    const QByteArray jpeg = test::jpegBytes({});
    // FF DA is the JPEG marker that starts the scan; what comes before it are the headers.
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    // The cut below is measured from this offset. With -1 for a missing marker it would fall
    // inside the headers and test something else.
    ASSERT_GT(scan, 0);
    // The 640 x 480 case states a quite ordinary size, a hundred times the pixels the data holds,
    // so a mere limit on dimensions would not catch it. The last case keeps the headers, 40 bytes
    // counted from the scan marker and the final two bytes, so looking for the end marker is not
    // enough either.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"stated 65000 x 65000", test::withStatedSize(jpeg, 65000, 65000)},
        {"stated 640 x 480", test::withStatedSize(jpeg, 640, 480)},
        {"scan cut short, end marker kept", jpeg.left(scan + 40) + jpeg.right(2)},
    };
    ResizeRequest half;
    half.method = ResizeMethod::TimesHalf;
    for (const auto& c : cases) {
        for (const ResizeRequest& request : {ResizeRequest(), half}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(int(request.method));
            const QString file = test::writeFile(dir.file(QStringLiteral("bad.jpg")), c.bytes);
            // A new document each time, so the zero page count below speaks for this one call.
            auto document = QpdfDocument::create();
            const PageResult result = getresizedpagefrompic(*document, file, 1, request);
            EXPECT_FALSE(result.ok());
            EXPECT_TRUE(result.error.startsWith(QStringLiteral("bad.jpg: ")))
                << result.error.toStdString();
            EXPECT_EQ(document->pageCount(), 0);
        }
    }
}

// A picture wider or taller than a PDF page may be (14400 units) gets a page of that
// longest side, its pixels (and a JPEG's data) as they are.
TEST(PicturePage, FitsAnOversizedPictureOnTheLargestPage)
{
    TempDir dir;
    test::JpegFixture wide;
    // Twice the longest side, so the page is scaled by one half to 14400 x 8.
    wide.width = 28800;
    wide.height = 16;
    wide.quality = 50;
    const QString jpeg = test::makeJpeg(dir.file(QStringLiteral("wide.jpg")), wide);
    test::PngFixture tall;
    tall.width = 8;
    // 14400 / 15000 is 0.96, so the 8 pixels of width become 7.68 points.
    tall.height = 15000;
    const QString png = test::makePng(dir.file(QStringLiteral("tall.png")), tall);
    const struct
    {
        const char* name;
        QString file;
        QSizeF page;
        int imageWidth;
    } cases[] = {
        {"JPEG", jpeg, {14400, 8}, 28800},
        {"PNG", png, {7.68, 14400}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = QpdfDocument::create();
        const PageResult result = getresizedpagefrompic(*document, c.file, 1, {});
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        const QString pdf = written(*document, dir, QStringLiteral("out.pdf"));
        const QSizeF size = test::pdfPageInfo(pdf).size;
        // The scaled sides can be fractions and pass through decimal text in the file, hence a
        // tolerance instead of equality.
        EXPECT_NEAR(size.width(), c.page.width(), 0.01);
        EXPECT_NEAR(size.height(), c.page.height(), 0.01);
        const QList<QStringList> images = test::pdfImageList(pdf);
        ASSERT_EQ(images.size(), 1);
        // The pixel width is the source's own: the page is scaled, not the picture.
        EXPECT_EQ(images[0][3].toInt(), c.imageWidth);
    }
    auto document = QpdfDocument::create();
    ASSERT_TRUE(getresizedpagefrompic(*document, jpeg, 1, {}).ok());
    // Scaling the page must not cost the JPEG its original bytes either.
    EXPECT_EQ(extractedStream(written(*document, dir, QStringLiteral("jpeg.pdf")), "-j",
                              QStringLiteral("jpg")),
              test::fileBytes(jpeg));
}

// Mixes successful and failing calls on one document, then checks that the pages stand in the
// order of the successful calls.
TEST(GetPdfPage, TakesAPageOfAPdfOrAPicture)
{
    TempDir dir;
    const QString plain = test::makePdf(dir.file(QStringLiteral("three.pdf")), 3);
    const QString locked = test::makeLockedPdf(plain, dir.file(QStringLiteral("locked.pdf")),
                                               QStringLiteral("pw"), QStringLiteral("owner"));
    const QString png = test::makePng(dir.file(QStringLiteral("p.png")));
    auto document = QpdfDocument::create();
    EXPECT_TRUE(getpdfpage(*document, plain, 2, {}).ok());
    EXPECT_TRUE(getpdfpage(*document, locked, 3, QStringLiteral("pw")).ok());
    // The PNG is accepted with page number 7, so the number does not matter for it; a TIFF, by
    // contrast, is refused beyond its last page.
    EXPECT_TRUE(getpdfpage(*document, png, 7, {}).ok());
    // A wrong password gives the same kind of message as a locked file, with the file's name in
    // front.
    EXPECT_EQ(getpdfpage(*document, locked, 1, QStringLiteral("wrong")).error,
              QStringLiteral("locked.pdf: locked"));
    EXPECT_EQ(getpdfpage(*document, plain, 4, {}).error,
              QStringLiteral("three.pdf: the file has no page 4"));
    const QString out = written(*document, dir, QStringLiteral("out.pdf"));
    // Three of the five calls succeeded, and the two refused ones added nothing.
    ASSERT_EQ(test::pdfPageCount(out), 3);
    EXPECT_EQ(test::pdfText(out, 1), QStringLiteral("Page 2"));
    EXPECT_EQ(test::pdfText(out, 2), QStringLiteral("Page 3"));
    EXPECT_EQ(test::pdfPageInfo(out, 3).size, QSizeF(16, 12));
}

// An entry of the page tree that is no page dictionary is refused; the good pages come.
TEST(GetPdfPage, RefusesAnEntryThatIsNoPage)
{
    TempDir dir;
    // Three forms of a bad entry: a plain number in place of a reference, and references that do
    // not lead to a page.
    for (const char* kid : {"42", "5 0 R", "99 0 R"}) {
        SCOPED_TRACE(kid);
        const QString damaged =
            test::makeDamagedKidPdf(dir.file(QStringLiteral("damaged.pdf")), kid);
        auto document = QpdfDocument::create();
        EXPECT_TRUE(getpdfpage(*document, damaged, 1, {}).ok());
        const PageResult second = getpdfpage(*document, damaged, 2, {});
        EXPECT_FALSE(second.ok());
        EXPECT_TRUE(second.error.startsWith(QStringLiteral("damaged.pdf: ")))
            << qPrintable(second.error);
        // The bad entry keeps its place in the count. The page after it is still number 3, which
        // the text "Three" confirms below; skipping the entry would shift the later pages.
        EXPECT_TRUE(getpdfpage(*document, damaged, 3, {}).ok());
        EXPECT_EQ(document->pageCount(), 2);
        const QString out = written(*document, dir, QStringLiteral("out.pdf"));
        ASSERT_EQ(test::pdfPageCount(out), 2);
        EXPECT_EQ(test::pdfText(out, 1), QStringLiteral("One"));
        EXPECT_EQ(test::pdfText(out, 2), QStringLiteral("Three"));
    }
}

}  // namespace
}  // namespace qrvn
