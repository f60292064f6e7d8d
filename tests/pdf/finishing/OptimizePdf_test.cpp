/*
 * Runs `OptimizePDF` on small generated PDFs and judges the result by listing its images, reading
 * its page contents and rendering its page beside the source. Pictures enter a fixture either as
 * image objects, through `QpdfDocument`, or as inline images inside hand-built PDF bytes. The
 * sample generators are deterministic and make either noisy gradients or flat graphics, so each
 * table row can name the encoding it expects. Where the encoding changed, the rendering may differ
 * from the source by less than 6 levels a channel on average; in the image-object test an
 * unchanged encoding must give identical pixels.
 */
#include "pdf/finishing/OptimizePdf.h"

#include "platform/image/JpegWriter.h"
#include "platform/pdf/QpdfDocument.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using platform::PdfImage;
using platform::QpdfDocument;
using test::TempDir;

// The two kinds stand for opposite outcomes: the tests expect noisy gradients to end up as JPEG
// when they are large enough, and flat areas with hard edges to stay losslessly coded, because
// JPEG would not be smaller there.
enum class Pattern { Photo, LineArt };

// Raw samples of `components` channels: a noisy gradient, or white with a black grid.
QByteArray samplesOf(Pattern pattern, int width, int height, int components)
{
    QByteArray data;
    data.reserve(width * height * components);
    // The constant seed restarts the noise on each call, so equal arguments give equal bytes and
    // the file sizes compared later do not vary from run to run.
    QRandomGenerator noise(5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                if (pattern == Pattern::LineArt) {
                    // Grid lines are one pixel thick and start at 0, so a 400 pixel side carries
                    // ten of them, at 0, 40 and so on up to 360.
                    const bool ink = x % 40 == 0 || y % 40 == 0;
                    // Black is no ink in CMYK but the fourth channel.
                    const bool on = components == 4 ? (ink && c == 3) : !ink;
                    data.append(char(on ? 255 : 0));
                } else {
                    // The noise adds 0 to 23. The sum can pass 255 and then wraps: for x = 299, y
                    // = 199 and c = 2 it is (897 + 398) / 3 = 431 before noise, stored as 175. The
                    // gradient therefore has some sharp jumps as well as slopes.
                    const int value = (x * (c + 1) + y * 2) / 3 + int(noise.bounded(24));
                    data.append(char(value % 256));
                }
            }
    return data;
}

// A 1-bit picture of stripes, rows padded to whole bytes.
QByteArray bilevelStripes(int width, int height)
{
    // Rounds up to whole bytes: 400 pixels take 50 bytes, and 401 would take 51.
    const int rowBytes = (width + 7) / 8;
    QByteArray data(rowBytes * height, '\0');
    // The two byte values, 11110000 and 00111100, alternate from byte to byte along a row, and `y
    // / 8` swaps them after every eight rows, which gives the stripes vertical structure too.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < rowBytes; ++x)
            data[y * rowBytes + x] = char((x + y / 8) % 2 ? 0xF0 : 0x3C);
    return data;
}

// A 360 x 360 point page of one line of text and `image` shown over 300 x 300 points.
QString imagePdf(const QString& path, const PdfImage& image, bool encrypted)
{
    const auto document = QpdfDocument::create();
    platform::PdfPageDrawing drawing;
    drawing.size = QSizeF(360, 360);
    // PDF shows an image in a unit square, so the matrix scales that square to 300 by 300 and then
    // moves its corner to (30, 40).
    drawing.images.push_back({image, QTransform(300, 0, 0, 300, 30, 40)});
    drawing.texts.push_back({QStringLiteral("Optimised picture"), QStringLiteral("Helvetica"), 12,
                             Qt::black, QPointF(30, 350)});
    platform::QpdfWriteOptions options;
    options.encrypt = encrypted;
    // No user password is set, so an encrypted fixture still opens without one. The test relies on
    // this: it passes an empty password to `OptimizePDF` and none to the reading helpers.
    options.ownerPassword = QStringLiteral("owner");
    if (document->appendPage(drawing) != platform::QpdfError::None ||
        document->write(path, options) != platform::QpdfError::None)
        throw std::runtime_error("cannot write the image fixture");
    return path;
}

// A 200 x 200 point page of one line of text and an inline RGB image of `width` x
// `height` photo-like pixels, hex encoded (two bytes a sample), filling the page.
QString inlineImagePdf(const QString& path, int width, int height)
{
    // `toHex` writes only 0-9 and a-f, so the picture data can hold neither the end marker EI nor
    // the letters BI that the test later searches for. The closing `>` ends the hex data.
    const QByteArray content = "BT /F1 12 Tf 10 10 Td (Inline) Tj ET\nq 200 0 0 200 0 0 cm BI /W " +
                               QByteArray::number(width) + " /H " + QByteArray::number(height) +
                               " /CS /RGB /BPC 8 /F /AHx ID\n" +
                               samplesOf(Pattern::Photo, width, height, 3).toHex() + ">\nEI Q\n";
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R "
        ">> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray file = "%PDF-1.4\n";
    // Six entries: the free entry for object 0 and one for each of the five objects. An entry has
    // to be exactly 20 bytes long, here ten digits of offset plus the ten characters of " 00000 n
    // \n".
    QByteArray xref = "xref\n0 6\n0000000000 65535 f \n";
    for (int i = 0; i < 5; ++i) {
        // The offset is taken before the object is appended, so it points at the object's first
        // byte. Swapping the two statements would make each entry point at the following object.
        xref += QByteArray::number(file.size()).rightJustified(10, '0') + " 00000 n \n";
        file += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Taken before the table is appended, because startxref has to give the position of the word
    // xref itself.
    const QByteArray start = QByteArray::number(file.size());
    file += xref + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        throw std::runtime_error("cannot write the inline image fixture");
    return path;
}

// The mean difference per channel of two renderings of the same size.
double meanDifference(const QImage& a, const QImage& b)
{
    // 255 is the largest difference a channel can have, so renderings of unequal size fail any
    // tolerance a caller sets.
    if (a.size() != b.size())
        return 255;
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                     std::abs(qBlue(p) - qBlue(q));
        }
    // If each channel is off by 6, a pixel adds 18 and the result is 6. Two null images give 0 /
    // 0, which is not a number and compares as not less than the tolerance, so a pair of failed
    // renderings does not pass.
    return double(total) / (3.0 * a.width() * a.height());
}

// The rows pin down when a picture becomes JPEG: a 129 x 129 photo does, while 128 on either side
// is too small even if the other side is 400. Line art and 1-bit pictures keep their coding, and a
// picture that is JPEG already is left alone.
TEST(OptimizePdf, RecompressesImagesAsJpegWhereThatIsSmaller)
{
    using Space = PdfImage::ColourSpace;
    enum class Extra { None, SoftMask, DecodeArray };
    const struct
    {
        const char* name;
        Space space;
        int width;
        int height;
        Pattern pattern;
        int bits;              // 1: stripes
        bool jpegSource;       // the source already holds it as a JPEG
        Extra extra;           // a soft mask, or a decode array that inverts the samples
        bool encrypted;        // owner-only AES
        const char* colour;    // as pdfimages names it
        const char* encoding;  // of the optimised image
    } cases[] = {
        {"RGB photo", Space::Rgb, 300, 200, Pattern::Photo, 8, false, Extra::None, false, "rgb",
         "jpeg"},
        {"gray photo", Space::Gray, 300, 200, Pattern::Photo, 8, false, Extra::None, false, "gray",
         "jpeg"},
        {"CMYK photo", Space::Cmyk, 300, 200, Pattern::Photo, 8, false, Extra::None, false, "cmyk",
         "jpeg"},
        {"RGB photo, encrypted", Space::Rgb, 300, 200, Pattern::Photo, 8, false, Extra::None, true,
         "rgb", "jpeg"},
        {"RGB photo, soft mask", Space::Rgb, 300, 200, Pattern::Photo, 8, false, Extra::SoftMask,
         false, "rgb", "jpeg"},
        {"just wider and higher than the minimum", Space::Rgb, 129, 129, Pattern::Photo, 8, false,
         Extra::None, false, "rgb", "jpeg"},
        {"line art", Space::Rgb, 400, 400, Pattern::LineArt, 8, false, Extra::None, false, "rgb",
         "image"},
        {"CMYK line art", Space::Cmyk, 400, 400, Pattern::LineArt, 8, false, Extra::None, false,
         "cmyk", "image"},
        {"128 wide", Space::Rgb, 128, 400, Pattern::Photo, 8, false, Extra::None, false, "rgb",
         "image"},
        {"128 high", Space::Rgb, 400, 128, Pattern::Photo, 8, false, Extra::None, false, "rgb",
         "image"},
        {"already a JPEG", Space::Rgb, 300, 200, Pattern::Photo, 8, true, Extra::None, false, "rgb",
         "jpeg"},
        {"1 bit", Space::Gray, 400, 400, Pattern::LineArt, 1, false, Extra::None, false, "gray",
         "image"},
        {"RGB photo, decode array", Space::Rgb, 300, 200, Pattern::Photo, 8, false,
         Extra::DecodeArray, false, "rgb", "jpeg"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfImage image;
        image.width = c.width;
        image.height = c.height;
        image.colourSpace = c.space;
        image.bitsPerComponent = c.bits;
        const int components = c.space == Space::Gray ? 1 : c.space == Space::Rgb ? 3 : 4;
        // For 1-bit rows the stripes are used whatever `pattern` says.
        image.data = c.bits == 1 ? bilevelStripes(c.width, c.height)
                                 : samplesOf(c.pattern, c.width, c.height, components);
        // The mask is a single 8-bit channel of the picture's size. It becomes an image object of
        // its own, hence the two list entries expected below.
        if (c.extra == Extra::SoftMask)
            image.alpha = samplesOf(Pattern::Photo, c.width, c.height, 1);
        // The inversion must still take effect after recompression. If it were lost, the page
        // would render as a negative and exceed the mean difference allowed at the end.
        image.inverted = c.extra == Extra::DecodeArray;
        if (c.jpegSource) {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(platform::JpegWriter::writeSamples(image.data, c.width, c.height,
                                                           components, buffer, {})
                            .ok());
            // The raw samples give way to the finished JPEG bytes, and `filter` declares them as
            // such; width, height and colour space stay as set above, since they describe the same
            // picture.
            image.data = jpeg;
            image.filter = PdfImage::Filter::Dct;
        }
        const QString source = imagePdf(dir.file("source.pdf"), image, c.encrypted);
        const QString out = dir.file("out.pdf");

        // An empty string means success; any text is an error message and would end the test here.
        ASSERT_EQ(OptimizePDF(source, QStringLiteral("1.5"), {}, QStringLiteral("6"), out),
                  QString());
        const QList<QStringList> before = test::pdfImageList(source);
        const QList<QStringList> after = test::pdfImageList(out);
        ASSERT_EQ(after.size(), c.extra == Extra::SoftMask ? 2 : 1);
        ASSERT_EQ(before.size(), after.size());
        // The columns follow the listing of pdfimages: 2 is the type, 3 and 4 width and height, 5
        // the colour, 7 the bits per component, 8 the encoding and 14 the size.
        EXPECT_EQ(after[0][2], QStringLiteral("image"));
        EXPECT_EQ(after[0][3].toInt(), c.width);
        EXPECT_EQ(after[0][4].toInt(), c.height);
        EXPECT_EQ(after[0][5], QString::fromLatin1(c.colour));
        EXPECT_EQ(after[0][7].toInt(), c.bits);
        EXPECT_EQ(after[0][8], QString::fromLatin1(c.encoding));
        if (c.jpegSource) {
            EXPECT_EQ(after[0][14], before[0][14]) << "the JPEG stays as it was";
        }
        if (c.extra == Extra::SoftMask) {
            // The soft mask stays as the source has it.
            EXPECT_EQ(after[1][2], QStringLiteral("smask"));
            // Six columns from the fourth on: width, height, colour, components, bits and
            // encoding.
            EXPECT_EQ(after[1].mid(3, 6), before[1].mid(3, 6));
        }
        if (c.encrypted) {
            EXPECT_EQ(test::pdfEncryption(out).value("method"), "AESv2");
        }
        // Only image objects may change here; the drawing instructions of the page have to come
        // through untouched.
        EXPECT_EQ(test::pdfPageContents(out), test::pdfPageContents(source));

        const QImage shown = test::renderPdfPage(out);
        const QImage original = test::renderPdfPage(source);
        // The source's own encoding decides which check applies. A JPEG source listed as jpeg
        // again must render pixel for pixel alike, whereas a photo going from image to jpeg must
        // make the file smaller and stay within the tolerance.
        if (QString::fromLatin1(c.encoding) == before[0][8]) {
            EXPECT_EQ(shown, original);
        } else {
            EXPECT_LT(QFileInfo(out).size(), QFileInfo(source).size());
            EXPECT_LT(meanDifference(shown, original), 6.0);
        }
    }
}

// Becoming an object and becoming a JPEG are separate outcomes. The 20 pixel picture has 1200
// bytes of samples and so turns into an object, but is too small to be recompressed; the 8 pixel
// one, with 192 bytes, stays in the page content.
TEST(OptimizePdf, TurnsLargerInlineImagesIntoObjectsFirst)
{
    const struct
    {
        const char* name;
        int size;              // pixels a side
        bool staysInline;      // under 1024 bytes of data
        const char* encoding;  // of the optimised image
    } cases[] = {
        {"photo", 150, false, "jpeg"},
        {"below the minimum size", 20, false, "image"},
        {"under 1024 bytes", 8, true, "image"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = inlineImagePdf(dir.file("inline.pdf"), c.size, c.size);
        const QString out = dir.file("out.pdf");
        ASSERT_EQ(OptimizePDF(source, QStringLiteral("1.4"), {}, QStringLiteral("6"), out),
                  QString());
        const QList<QStringList> images = test::pdfImageList(out);
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(images[0][3].toInt(), c.size);
        EXPECT_EQ(images[0][8], QString::fromLatin1(c.encoding));
        // The listing shows the text [inline] in its object column for a picture that has no
        // object number.
        EXPECT_EQ(images[0][10] == QStringLiteral("[inline]"), c.staysInline);
        const QList<QByteArray> contents = test::pdfPageContents(out);
        ASSERT_EQ(contents.size(), 1);
        // With the picture moved out, its BI operator must be gone from the content as well;
        // otherwise it would be drawn twice or leave its data behind.
        EXPECT_EQ(contents[0].contains("BI"), c.staysInline);
        EXPECT_TRUE(contents[0].contains("(Inline) Tj"));
        EXPECT_LT(meanDifference(test::renderPdfPage(out), test::renderPdfPage(source)), 6.0);
    }
}

}  // namespace
}  // namespace qrvn
