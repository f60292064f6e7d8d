/*
 * Runs the PDF compressor on generated documents and judges it from the outside: the outcome it
 * reports, which files exist afterwards, their sizes, the images listed in the output and how the
 * page draws. The helpers make photo-like samples from fixed seeds, so that sizes and gains repeat
 * from run to run. In the calls the owner password comes before the user password, and the last
 * argument says whether the source is kept. Loops reuse file names within a temporary folder, so
 * an earlier output is removed where it could pass for a new one.
 */
#include "pdf/finishing/CompressPdf.h"

#include "platform/pdf/QpdfDocument.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::TempDir;

// A one-page PDF of 100 x 75 points showing a 1000 x 750 photo-like picture (720 dpi).
QString photoPdf(const TempDir& dir, const QString& name)
{
    // 1000 pixels over 100 points, or 100/72 inch, give the 720 dpi. That lies above the 600 and
    // 300 dpi the levels reduce to, so downsampling has something to do.
    QImage picture(1000, 750, QImage::Format_RGB32);
    // The seed is fixed, so each call draws the same picture. The noise goes into blue alone (128
    // to 191) and keeps the picture from packing well without loss, which the "no gain" case for
    // level 1 depends on.
    QRandomGenerator noise(7);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb((x / 4) % 256, (y / 3) % 256, 128 + int(noise.bounded(64)));
    }
    return test::makePdf(
        dir.file(name), 1,
        [&](QPainter& painter, int) { painter.drawImage(QRectF(0, 0, 100, 75), picture); },
        QPageSize(QSizeF(100, 75), QPageSize::Point));
}

// Checks which levels scale the picture and which recode it at full size. The expected widths
// follow from the page: 100/72 inch at 600 dpi is 833 pixels and at 300 dpi 417, while 1000 means
// the resolution was left alone.
TEST(CompressPdf, LevelsDownsampleAndReencodeImages)
{
    const struct
    {
        const char* level;
        // Not read for a level without gain, hence the 0 in that row.
        int width;             // of the compressed image
        const char* encoding;  // "" when the level gains nothing on this picture
    } cases[] = {
        {"1", 0, ""},        {"3", 833, "jpeg"},  {"4", 417, "jpeg"},
        {"5", 1000, "jpeg"}, {"9", 1000, "jpeg"}, {"0", 833, "jpeg"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const QString source = photoPdf(dir, QStringLiteral("photo.pdf"));
        const qint64 before = QFileInfo(source).size();
        const QString out = dir.file("small.pdf");
        // The levels share one output name. Without this, the file of the level before could
        // satisfy the checks below, or break the one that no output exists.
        QFile::remove(out);
        const CompressOutcome outcome = compresspdf(
            source, out, compressionLevelOf(QString::fromLatin1(c.level)), {}, {}, true);
        // The source was to be kept, and that holds whether or not the level gained anything.
        EXPECT_TRUE(QFileInfo::exists(source));
        if (!*c.encoding) {
            // Lossless at 600 dpi does not beat the photo as the PDF holds it.
            EXPECT_EQ(outcome.result, CompressResult::NoGain);
            EXPECT_FALSE(QFileInfo::exists(out));
            continue;
        }
        // A fatal check: the lines below read the output, which is there to be measured only after
        // a successful compression. It also ends the loop, so the levels after it are not tried.
        ASSERT_EQ(outcome.result, CompressResult::Compressed) << outcome.error.toStdString();
        EXPECT_LT(QFileInfo(out).size(), before);
        const QList<QStringList> images = test::pdfImageList(out);
        ASSERT_EQ(images.size(), 1);
        // The columns are those of the pdfimages listing, counted from 0: 3 is the width and 8 the
        // encoding.
        EXPECT_EQ(images[0][3].toInt(), c.width);
        EXPECT_EQ(images[0][8], QString::fromLatin1(c.encoding));
        // Fewer pixels must not shrink the page: the picture still covers the same 100 x 75
        // points.
        EXPECT_EQ(test::pdfPageInfo(out).size, QSizeF(100, 75));
    }
}

// Photo-like samples of a 192 x 192 image: smooth fields under fine grain, `channels`
// values a pixel, each made by `value(x, y, channel)` (0 .. 255 before the grain).
constexpr int PictureSide = 192;
// Samples run row by row with the channels of a pixel side by side, the layout PDF image data has.
// With two bytes a value the high byte comes first, so the 8-bit picture is in the high bytes and
// the low ones are plain noise. A 192 x 192 CMYK picture takes 147456 bytes.
QByteArray grainy(int channels, const std::function<double(int x, int y, int c)>& value,
                  int bytesPerValue = 1)
{
    QRandomGenerator noise(11);
    QByteArray samples;
    for (int y = 0; y < PictureSide; ++y)
        for (int x = 0; x < PictureSide; ++x)
            for (int c = 0; c < channels; ++c) {
                // The grain is -5 to 5. Clamping matters where a field runs past the range: -10
                // with a grain of -5 becomes 0, where a bare cast to a byte would wrap it to 241,
                // a bright speck in a dark area.
                const int v = std::clamp(int(value(x, y, c)) + int(noise.bounded(11)) - 5, 0, 255);
                samples += char(v);
                if (bytesPerValue == 2)
                    samples += char(noise.bounded(256));  // the low byte, below what shows
            }
    return samples;
}

// Stays within 38 to 218, so the grain never reaches the clamp. The channel number changes both
// slope and wavelength, which gives the channels different patterns: a swapped or dropped one
// would show in the comparison of the drawn pages.
double smooth(int x, int y, int c)
{
    return 128 + 90 * std::sin((x + 2 * c * y) / (23.0 + 7 * c)) * std::cos(y / 31.0);
}

// A palette of `entries` smooth colours of `components` each, as a PDF hex string.
QByteArray hexPalette(int entries, int components)
{
    // Neighbouring entries differ by at most one step in a component, so grain in the indices
    // becomes slight colour grain and not jumps. Entry 10 with four components is 10, 245, 69, 30,
    // written 0af5451e.
    QByteArray colours;
    for (int i = 0; i < entries; ++i)
        for (int c = 0; c < components; ++c)
            colours += char(c == 0 ? i : c == 1 ? 255 - i : c == 2 ? 64 + i / 2 : 30);
    return "<" + colours.toHex() + ">";
}

// The peak signal-to-noise ratio of page 1 of `a` against page 1 of `b`, both drawn by
// pdftoppm at 144 dpi, in dB.
double pagePsnr(const QString& a, const QString& b)
{
    const QImage first = test::renderPdfPage(a, 1, 144);
    const QImage second = test::renderPdfPage(b, 1, 144);
    // A page that could not be drawn, or drawn at another size, scores 0 and so fails any lower
    // limit a test sets. A null second image is caught by its size.
    if (first.isNull() || first.size() != second.size())
        return 0;
    double squares = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squares += double(d) * d;
        }
    const double mean = squares / (3.0 * first.width() * first.height());
    // Identical pages have no error to divide by and get 99. A mean squared error of 25 gives 10 *
    // log10(65025 / 25), about 34 dB. The limits used below, 32 and 26 dB, allow a typical error
    // of about 6 and 13 steps out of 255.
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

// Takes each kind of image through a moderate and a strong level. It must come out as an 8-bit
// JPEG in the expected colour space, look like the source when drawn, and be smaller at level 9
// than at level 5.
TEST(CompressPdf, EveryLevelsJpegQualityReachesCmykIndexedAndSixteenBitImages)
{
    // Works on its own copy, so the plain samples stay usable for other cases. Paired with a
    // reversed decode array it cancels out: a 200 is stored as 55, and /Decode [255 0] reads that
    // as index 200 again.
    const auto inverted = [](QByteArray samples) {
        for (char& v : samples)
            v = char(255 - uchar(v));
        return samples;
    };
    // The black channel dips to -10 around x = 94 and is clamped to 0 there; the inks are scaled
    // to about 27 to 152.
    const QByteArray cmyk = grainy(4, [](int x, int y, int c) {
        return c == 3 ? 20 + 30 * std::cos(x / 30.0) : 0.7 * smooth(x, y, c);
    });
    const QByteArray indices = grainy(1, smooth);
    // Opacity rises from left to right and is fully opaque from x = 180 on, so a lost or shifted
    // mask changes the drawn page.
    const QByteArray alpha = grainy(1, [](int x, int, int) { return 80 + x; });
    const struct
    {
        const char* name;
        QByteArray entries;
        QByteArray samples;
        const char* colour;  // as pdfimages names the compressed image's
        // Empty in the cases that leave it out, which the checks below take as no mask.
        QByteArray softMask = {};
    } cases[] = {
        {"CMYK", "/ColorSpace /DeviceCMYK /BitsPerComponent 8", cmyk, "cmyk"},
        {"CMYK stored inverted",
         "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0]", inverted(cmyk),
         "cmyk"},
        {"indexed RGB",
         "/ColorSpace [/Indexed /DeviceRGB 255 " + hexPalette(256, 3) + "] /BitsPerComponent 8",
         indices, "rgb"},
        {"indexed CMYK, decode array",
         "/ColorSpace [/Indexed /DeviceCMYK 255 " + hexPalette(256, 4) +
             "] /BitsPerComponent 8 /Decode [255 0]",
         inverted(indices), "cmyk"},
        {"indexed RGB, soft mask",
         "/ColorSpace [/Indexed /DeviceRGB 255 " + hexPalette(256, 3) + "] /BitsPerComponent 8",
         indices, "rgb", alpha},
        {"16-bit RGB", "/ColorSpace /DeviceRGB /BitsPerComponent 16", grainy(3, smooth, 2), "rgb"},
        {"16-bit gray, decode array", "/ColorSpace /DeviceGray /BitsPerComponent 16 /Decode [1 0]",
         grainy(1, smooth, 2), "gray"},
        {"RGB, decode array", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 1 0 1 0]",
         grainy(3, smooth), "rgb"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = test::makeImagePdf(dir.file("source.pdf"), PictureSide, PictureSide,
                                                  c.entries, c.samples, c.softMask);
        // Indexed by the level itself, hence ten places for the two that are filled.
        qint64 size[10] = {};
        for (const int level : {5, 9}) {
            SCOPED_TRACE(level);
            const QString out = dir.file(QStringLiteral("level%1.pdf").arg(level));
            QFile::remove(out);
            const CompressOutcome outcome = compresspdf(source, out, level, {}, {}, true);
            ASSERT_EQ(outcome.result, CompressResult::Compressed) << outcome.error.toStdString();
            size[level] = QFileInfo(out).size();
            const QList<QStringList> images = test::pdfImageList(out);
            // A soft mask is an image of its own in the listing and follows the picture it belongs
            // to, so the picture is at index 0 either way.
            ASSERT_EQ(images.size(), c.softMask.isEmpty() ? 1 : 2);
            EXPECT_EQ(images[0][5], QString::fromLatin1(c.colour));
            EXPECT_EQ(images[0][7], QStringLiteral("8"));
            EXPECT_EQ(images[0][8], QStringLiteral("jpeg"));
            if (!c.softMask.isEmpty()) {
                EXPECT_EQ(images[1][2], QStringLiteral("smask"));
                // The mask keeps its full width: neither level scales it.
                EXPECT_EQ(images[1][3], QString::number(PictureSide));
            }
            // Drawn as the source is: colours, inversions and the mask as they were.
            EXPECT_GT(pagePsnr(out, source), level == 5 ? 32 : 26);
        }
        EXPECT_LT(size[5], QFileInfo(source).size());
        // Guards the order of the qualities: without it, both levels could use the same JPEG
        // quality and still pass.
        EXPECT_LT(size[9], size[5]);
    }
}

// Level 9 must refuse these pictures and report no gain, leaving no output behind, even though it
// is the level that recodes most strongly here.
TEST(CompressPdf, PicturesThatWouldComeOutWrongOrLargerStayAsTheyAre)
{
    // Two flat halves of a two-colour palette: a few bytes as stored, far more as JPEG.
    QByteArray halves;
    // At one bit a pixel, 12 bytes make 96 pixels, so a row is 24 bytes: half index 0 (red), half
    // index 1 (blue).
    for (int y = 0; y < PictureSide; ++y)
        halves += QByteArray(PictureSide / 16, '\0') + QByteArray(PictureSide / 16, '\xff');
    const QByteArray palette =
        "/ColorSpace [/Indexed /DeviceRGB 255 " + hexPalette(256, 3) + "] /BitsPerComponent 8";
    const struct
    {
        const char* name;
        QByteArray entries;
        QByteArray samples;
        QByteArray softMask = {};
        // Further dictionary entries for the mask image, beside those of the picture.
        QByteArray softMaskEntries = {};
    } cases[] = {
        {"JPEG larger", "/ColorSpace [/Indexed /DeviceRGB 1 <ff0000 0000ff>] /BitsPerComponent 1",
         halves},
        // The matte colour is given as an index, which would not survive the palette.
        {"indexed under a matted soft mask", palette, grainy(1, smooth),
         grainy(1, [](int x, int, int) { return 80 + x; }), "/Matte [0]"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source =
            test::makeImagePdf(dir.file("source.pdf"), PictureSide, PictureSide, c.entries,
                               c.samples, c.softMask, c.softMaskEntries);
        const QString out = dir.file("out.pdf");
        EXPECT_EQ(compresspdf(source, out, 9, {}, {}, true).result, CompressResult::NoGain);
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

// The bytes of the PDF file at `path` with its file identifier blanked.
QByteArray withoutIdentifier(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.lastIndexOf("/ID [");
    // Without an identifier both positions are -1 and the bytes stay as they are. Otherwise the
    // text from "/ID [" up to the bracket is overwritten at equal length, so later offsets still
    // match: "/ID [<ab><cd>]" becomes thirteen x and the bracket.
    const qsizetype end = at < 0 ? -1 : bytes.indexOf(']', at);
    if (end > at)
        bytes.replace(at, end - at, QByteArray(end - at, 'x'));
    return bytes;
}

// Compressing a document still held in memory must give what compressing its written file gives.
// Each source is tried at each level, so equal results are asked for both when the picture is
// recoded and when nothing is gained.
TEST(CompressPdf, ADocumentJustWrittenCompressesAsItsFileReadBack)
{
    TempDir dir;
    const QString photo = photoPdf(dir, QStringLiteral("photo.pdf"));
    const QString pages = test::makePdf(dir.file("pages.pdf"), 3);
    // A CMYK picture: one the levels recode since they take every kind they can hold.
    const QString cmyk =
        test::makeImagePdf(dir.file("cmyk.pdf"), PictureSide, PictureSide,
                           "/ColorSpace /DeviceCMYK /BitsPerComponent 8", grainy(4, smooth));
    for (const char* level : {"1", "3", "4", "5", "9", "0"}) {
        for (const QString& source : {photo, pages, cmyk}) {
            SCOPED_TRACE(level);
            SCOPED_TRACE(source.toStdString());
            // A document built here as an output is: the source's pages copied into it.
            const auto input = platform::QpdfDocument::open(source);
            const auto document = platform::QpdfDocument::create();
            ASSERT_TRUE(input);
            for (int page = 0; page < input->pageCount(); ++page)
                ASSERT_EQ(document->appendPageFrom(*input, page), platform::QpdfError::None);
            const QString inMemory = dir.file("memory.pdf");
            const QString readBack = dir.file("readback.pdf");
            ASSERT_EQ(document->write(inMemory), platform::QpdfError::None);
            // QFile::copy does not overwrite, so the file of the round before has to go first. The
            // copy must also be taken before compressWritten gets the path of the original.
            QFile::remove(readBack);
            ASSERT_TRUE(QFile::copy(inMemory, readBack));
            // Source and output are the same path here, so the result replaces the copy.
            const CompressOutcome expected = compresspdf(
                readBack, readBack, compressionLevelOf(QString::fromLatin1(level)), {}, {}, false);
            const CompressOutcome got = compressWritten(
                *document, inMemory, compressionLevelOf(QString::fromLatin1(level)));
            EXPECT_EQ(got.result, expected.result);
            EXPECT_EQ(got.error, expected.error);
            if (source == cmyk) {
                // The fixture's own dictionaries keep their keys in the order it wrote them
                // in memory and come back sorted from its file: the same objects, so the same
                // size (and the picture recoded, or not, alike).
                EXPECT_EQ(QFileInfo(inMemory).size(), QFileInfo(readBack).size());
            } else {
                EXPECT_EQ(withoutIdentifier(inMemory), withoutIdentifier(readBack));
            }
        }
    }
}

TEST(CompressPdf, ReducesAPictureTooLargeToScaleInMemoryWhileDecodingIt)
{
    // 121 million pixels: Qt's scaler would want a 32-bit copy of them, beyond the working
    // memory, so the picture is reduced a row at a time as it inflates. Black left half,
    // white right half.
    constexpr int side = 11000;
    // The edge lies at column 5500. One row is built once and repeated, and the full 121 MB are
    // reserved ahead so that the array is not moved as it grows.
    const QByteArray row = QByteArray(side / 2, '\0') + QByteArray(side - side / 2, '\xff');
    QByteArray samples;
    samples.reserve(qsizetype(side) * side);
    for (int y = 0; y < side; ++y)
        samples += row;
    TempDir dir;
    const QString source =
        test::makeGrayImagePdf(dir.file(QStringLiteral("large.pdf")), side, side, samples);
    // The samples are in the file by now; letting go of them keeps 121 MB from adding to what the
    // compressor needs.
    samples.clear();
    const QString out = dir.file(QStringLiteral("small.pdf"));
    const CompressOutcome outcome = compresspdf(source, out, 4, {}, {}, true);
    ASSERT_EQ(outcome.result, CompressResult::Compressed) << outcome.error.toStdString();

    // 100 points shown at 300 dpi.
    const auto document = platform::QpdfDocument::open(out);
    ASSERT_TRUE(document);
    QImage reduced;
    // Used here just to look: the callback hands back no replacement, and the document is not
    // written afterwards.
    document->rewriteImages([&](const platform::QpdfDocument::ImageSamples& image) {
        reduced = image.decode();
        return std::nullopt;
    });
    ASSERT_EQ(reduced.size(), QSize(417, 417));
    // Rows near the top, in the middle and near the bottom show that the reduction kept its place
    // over the whole height. Columns 40 and 376 lie equally far from the sides and well away from
    // the edge at about 208, and the limits leave room for JPEG error.
    for (const int y : {5, 208, 411}) {
        EXPECT_LT(qGray(reduced.pixel(40, y)), 24) << y;
        EXPECT_GT(qGray(reduced.pixel(376, y)), 231) << y;
    }
}

// A locked file compressed in place must stay locked, with the same passwords and permissions.
TEST(CompressPdf, KeepsTheSourcesEncryption)
{
    TempDir dir;
    const auto document = platform::QpdfDocument::open(photoPdf(dir, QStringLiteral("plain.pdf")));
    ASSERT_TRUE(document);
    platform::QpdfWriteOptions options;
    options.encrypt = true;
    options.userPassword = QStringLiteral("user");
    options.ownerPassword = QStringLiteral("owner");
    options.allowCopy = false;
    const QString locked = dir.file("locked.pdf");
    ASSERT_EQ(document->write(locked, options), platform::QpdfError::None);

    const CompressOutcome outcome =
        compresspdf(locked, locked, 5, QStringLiteral("owner"), QStringLiteral("user"), false);
    ASSERT_EQ(outcome.result, CompressResult::Compressed) << outcome.error.toStdString();
    // Opened with the owner password, from which the user password can be recovered at revision 4;
    // that lets the test check both.
    const auto encryption = test::pdfEncryption(locked, QStringLiteral("owner"));
    EXPECT_EQ(encryption.value("R"), "4");
    EXPECT_EQ(encryption.value("method"), "AESv2");
    EXPECT_EQ(encryption.value("user password"), "user");
    EXPECT_EQ(encryption.value("extract for any purpose"), "not allowed");
}

// When compression does not pay, the document itself becomes the output, byte for byte, unless the
// source is to be kept; then no output is made at all.
TEST(CompressPdf, NoGainLeavesTheUncompressedDocument)
{
    // Memory-backed folders lie on another disk than the temporary folder where the system
    // has them: a move there cannot be a rename.
    const bool otherDisk = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    const struct
    {
        const char* name;
        bool keep;
        bool elsewhere;  // the output in another folder, replacing a file there
    } cases[] = {{"moved", false, false}, {"kept", true, false}, {"moved away", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.elsewhere && !otherDisk)
            continue;
        TempDir dir;
        const QString source = test::makePdf(dir.file("text.pdf"), 2);
        QFile original(source);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // Read before the call, since the source may be gone after it.
        const QByteArray bytes = original.readAll();
        original.close();
        // Declared outside the branch so that the folder lasts until the checks are done; its
        // destructor deletes it with its contents.
        std::unique_ptr<QTemporaryDir> away;
        QString out = dir.file("out.pdf");
        if (c.elsewhere) {
            away = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/qrvn-test-XXXXXX"));
            ASSERT_TRUE(away->isValid());
            out = away->filePath(QStringLiteral("out.pdf"));
            test::writeFile(out, "an earlier output");
        }
        const CompressOutcome outcome = compresspdf(source, out, 9, {}, {}, c.keep);
        EXPECT_EQ(outcome.result, CompressResult::NoGain);
        EXPECT_EQ(QFileInfo::exists(source), c.keep);
        EXPECT_EQ(QFileInfo::exists(out), !c.keep);
        QFile result(c.keep ? source : out);
        ASSERT_TRUE(result.open(QIODevice::ReadOnly));
        EXPECT_EQ(result.readAll(), bytes);
    }
}

// A source that cannot be parsed gives a failure with an error text, yet the caller still finds a
// file at the output path.
TEST(CompressPdf, AnUnreadableSourceStillBecomesTheOutput)
{
    TempDir dir;
    const QString source = test::writeFile(dir.file("broken.pdf"), "not a pdf at all");
    const CompressOutcome outcome = compresspdf(source, dir.file("out.pdf"), 5, {}, {}, false);
    EXPECT_EQ(outcome.result, CompressResult::Failed);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir.file("out.pdf")));
}

}  // namespace
}  // namespace qrvn
