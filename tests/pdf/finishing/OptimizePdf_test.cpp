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

enum class Pattern { Photo, LineArt };

// Raw samples of `components` channels: a noisy gradient, or white with a black grid.
QByteArray samplesOf(Pattern pattern, int width, int height, int components)
{
    QByteArray data;
    data.reserve(width * height * components);
    QRandomGenerator noise(5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                if (pattern == Pattern::LineArt) {
                    const bool ink = x % 40 == 0 || y % 40 == 0;
                    // Black is no ink in CMYK but the fourth channel.
                    const bool on = components == 4 ? (ink && c == 3) : !ink;
                    data.append(char(on ? 255 : 0));
                } else {
                    const int value = (x * (c + 1) + y * 2) / 3 + int(noise.bounded(24));
                    data.append(char(value % 256));
                }
            }
    return data;
}

// A 1-bit picture of stripes, rows padded to whole bytes.
QByteArray bilevelStripes(int width, int height)
{
    const int rowBytes = (width + 7) / 8;
    QByteArray data(rowBytes * height, '\0');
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
    drawing.images.push_back({image, QTransform(300, 0, 0, 300, 30, 40)});
    drawing.texts.push_back({QStringLiteral("Optimised picture"), QStringLiteral("Helvetica"), 12,
                             Qt::black, QPointF(30, 350)});
    platform::QpdfWriteOptions options;
    options.encrypt = encrypted;
    options.ownerPassword = QStringLiteral("owner");
    if (document->appendPage(drawing) != platform::QpdfError::None ||
        document->write(path, options) != platform::QpdfError::None)
        throw std::runtime_error("cannot write the image fixture");
    return path;
}

// The mean difference per channel of two renderings of the same size.
double meanDifference(const QImage& a, const QImage& b)
{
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
    return double(total) / (3.0 * a.width() * a.height());
}

TEST(OptimizePdf, RecompressesImagesAsJpegWhereThatIsSmaller)
{
    using Space = PdfImage::ColourSpace;
    const struct
    {
        const char* name;
        Space space;
        int width;
        int height;
        Pattern pattern;
        int bits;              // 1: stripes
        bool jpegSource;       // the source already holds it as a JPEG
        bool alpha;            // with a soft mask
        bool encrypted;        // owner-only AES
        const char* colour;    // as pdfimages names it
        const char* encoding;  // of the optimised image
    } cases[] = {
        {"RGB photo", Space::Rgb, 300, 200, Pattern::Photo, 8, false, false, false, "rgb", "jpeg"},
        {"gray photo", Space::Gray, 300, 200, Pattern::Photo, 8, false, false, false, "gray",
         "jpeg"},
        {"CMYK photo", Space::Cmyk, 300, 200, Pattern::Photo, 8, false, false, false, "cmyk",
         "jpeg"},
        {"RGB photo, encrypted", Space::Rgb, 300, 200, Pattern::Photo, 8, false, false, true, "rgb",
         "jpeg"},
        {"RGB photo, soft mask", Space::Rgb, 300, 200, Pattern::Photo, 8, false, true, false, "rgb",
         "jpeg"},
        {"just wider and higher than the minimum", Space::Rgb, 129, 129, Pattern::Photo, 8, false,
         false, false, "rgb", "jpeg"},
        {"line art", Space::Rgb, 400, 400, Pattern::LineArt, 8, false, false, false, "rgb",
         "image"},
        {"CMYK line art", Space::Cmyk, 400, 400, Pattern::LineArt, 8, false, false, false, "cmyk",
         "image"},
        {"128 wide", Space::Rgb, 128, 400, Pattern::Photo, 8, false, false, false, "rgb", "image"},
        {"128 high", Space::Rgb, 400, 128, Pattern::Photo, 8, false, false, false, "rgb", "image"},
        {"already a JPEG", Space::Rgb, 300, 200, Pattern::Photo, 8, true, false, false, "rgb",
         "jpeg"},
        {"1 bit", Space::Gray, 400, 400, Pattern::LineArt, 1, false, false, false, "gray", "image"},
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
        image.data = c.bits == 1 ? bilevelStripes(c.width, c.height)
                                 : samplesOf(c.pattern, c.width, c.height, components);
        if (c.alpha)
            image.alpha = samplesOf(Pattern::Photo, c.width, c.height, 1);
        if (c.jpegSource) {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(platform::JpegWriter::writeSamples(image.data, c.width, c.height,
                                                           components, buffer, {})
                            .ok());
            image.data = jpeg;
            image.filter = PdfImage::Filter::Dct;
        }
        const QString source = imagePdf(dir.file("source.pdf"), image, c.encrypted);
        const QString out = dir.file("out.pdf");

        ASSERT_EQ(OptimizePDF(source, QStringLiteral("1.5"), {}, QStringLiteral("6"), out),
                  QString());
        const QList<QStringList> before = test::pdfImageList(source);
        const QList<QStringList> after = test::pdfImageList(out);
        ASSERT_EQ(after.size(), c.alpha ? 2 : 1);
        ASSERT_EQ(before.size(), after.size());
        EXPECT_EQ(after[0][2], QStringLiteral("image"));
        EXPECT_EQ(after[0][3].toInt(), c.width);
        EXPECT_EQ(after[0][4].toInt(), c.height);
        EXPECT_EQ(after[0][5], QString::fromLatin1(c.colour));
        EXPECT_EQ(after[0][7].toInt(), c.bits);
        EXPECT_EQ(after[0][8], QString::fromLatin1(c.encoding));
        if (c.jpegSource) {
            EXPECT_EQ(after[0][14], before[0][14]) << "the JPEG stays as it was";
        }
        if (c.alpha) {
            // The soft mask stays as the source has it.
            EXPECT_EQ(after[1][2], QStringLiteral("smask"));
            EXPECT_EQ(after[1].mid(3, 6), before[1].mid(3, 6));
        }
        if (c.encrypted) {
            EXPECT_EQ(test::pdfEncryption(out).value("method"), "AESv2");
        }
        EXPECT_EQ(test::pdfPageContents(out), test::pdfPageContents(source));

        const QImage shown = test::renderPdfPage(out);
        const QImage original = test::renderPdfPage(source);
        if (QString::fromLatin1(c.encoding) == before[0][8]) {
            EXPECT_EQ(shown, original);
        } else {
            EXPECT_LT(QFileInfo(out).size(), QFileInfo(source).size());
            EXPECT_LT(meanDifference(shown, original), 6.0);
        }
    }
}

}  // namespace
}  // namespace qrvn
