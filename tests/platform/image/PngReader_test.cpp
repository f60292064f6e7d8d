/*
 * Checks the PNG reader on files that PngFixture describes and makePng() writes. The layout tests
 * compare each pixel with values worked out from the fixture's own samples; the reduction tests
 * compare against means of the reader's whole decode, so they rest on the layout tests. Both read
 * pixels through decodedSamples(), which looks at the raw scan lines so that no Qt conversion
 * hides a wrong value. The rest covers resolution, damaged files with the error each must give,
 * and the memory limit.
 */
#include "platform/image/PngReader.h"

#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QRgba64>

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

using test::PngFixture;
using test::TempDir;
using FC = PngFixture::Colour;
using CT = PngInfo::ColourType;

// --- layouts --------------------------------------------------------------------------

struct LayoutCase
{
    const char* name;
    FC colour;
    int bitDepth;
    // Palette index 0 becomes transparent; for gray and RGB the key is the colour of pixel (0, 0),
    // as expectedSamples() has it.
    bool transparencyChunk;
    bool interlaced;
    // Expected QImage format, for a whole read in one suite and a reduced read in the other.
    QImage::Format format;
    CT colourType;
    // Expected info.isRgb(). It is true for palettes too, as their entries are RGB colours.
    bool rgb;
};

// Rows print by name in test listings.
void PrintTo(const LayoutCase& row, std::ostream* os)
{
    *os << row.name;
}

class PngReaderLayout : public testing::TestWithParam<LayoutCase>
{
};

// The decoded channels of pixel (x, y) in file order (gray, or R G B [A]), at 8 or 16 bit.
std::vector<int> decodedSamples(const QImage& image, int x, int y)
{
    const uchar* line = image.constScanLine(y);
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        return {line[x]};
    case QImage::Format_Grayscale16:
        return {reinterpret_cast<const quint16*>(line)[x]};
    case QImage::Format_RGB888:
        return {line[3 * x], line[3 * x + 1], line[3 * x + 2]};
    // Premultiplied pixels come back as stored, with colours already scaled by alpha; the
    // reduction test expects that.
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return {line[4 * x], line[4 * x + 1], line[4 * x + 2], line[4 * x + 3]};
    // The unused fourth sample of RGBX64 is returned too, so expectedSamples() adds an opaque
    // alpha for it.
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied: {
        const QRgba64 p = reinterpret_cast<const QRgba64*>(line)[x];
        return {p.red(), p.green(), p.blue(), p.alpha()};
    }
    // An unexpected format gives an empty list, and the comparison in the caller fails.
    default:
        return {};
    }
}

// What the reader promises for the fixture's stored samples.
std::vector<int> expectedSamples(const PngFixture& f, int x, int y, QImage::Format format)
{
    const bool sixteen = f.bitDepth == 16;
    const int opaque = sixteen ? 0xFFFF : 0xFF;
    // Gray has one sample to match and RGB needs all three. With a key, pixel (0, 0) itself is
    // always transparent.
    const bool keyed = f.transparencyChunk && f.sample(x, y, 0) == f.sample(0, 0, 0) &&
                       (f.colour == FC::Gray || (f.sample(x, y, 1) == f.sample(0, 0, 1) &&
                                                 f.sample(x, y, 2) == f.sample(0, 0, 2)));
    std::vector<int> out;
    switch (f.colour) {
    case FC::Palette: {
        const QColor c = PngFixture::paletteColour(f.sample(x, y, 0));
        out = {c.red(), c.green(), c.blue()};
        if (format == QImage::Format_RGBA8888)
            out.push_back(f.sample(x, y, 0) == 0 ? 0 : 255);
        return out;
    }
    case FC::Gray: {
        int v = f.sample(x, y, 0);
        // Stretches 1, 2 or 4 bits to the full 0 to 255. The division is exact, as 1, 3 and 15
        // divide 255: a 4-bit 5 becomes 5 * 255 / 15 = 85.
        if (f.bitDepth < 8)
            v = v * 255 / ((1 << f.bitDepth) - 1);
        if (format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16)
            return {v};
        // A key forces an alpha channel, and with it three equal colour channels.
        return {v, v, v, keyed ? 0 : opaque};
    }
    case FC::GrayAlpha: {
        const int v = f.sample(x, y, 0);
        return {v, v, v, f.sample(x, y, 1)};
    }
    case FC::Rgb:
        out = {f.sample(x, y, 0), f.sample(x, y, 1), f.sample(x, y, 2)};
        if (format != QImage::Format_RGB888)
            out.push_back(keyed ? 0 : opaque);
        return out;
    case FC::RgbAlpha:
        return {f.sample(x, y, 0), f.sample(x, y, 1), f.sample(x, y, 2), f.sample(x, y, 3)};
    }
    return out;
}

// The default fixture with the layout of the case.
PngFixture fixtureOf(const LayoutCase& c)
{
    PngFixture f;
    f.colour = c.colour;
    f.bitDepth = c.bitDepth;
    f.transparencyChunk = c.transparencyChunk;
    f.interlaced = c.interlaced;
    return f;
}

TEST_P(PngReaderLayout, KeepsTheStoredSamples)
{
    const LayoutCase& c = GetParam();
    const PngFixture f = fixtureOf(c);
    TempDir dir;
    const PngReadResult r = PngReader::read(test::makePng(dir.file("in.png"), f));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    // The info describes the file and not the image: a gray file with a key is still CT::Gray
    // though it decodes to RGBA8888.
    EXPECT_EQ(r.info.colourType, c.colourType);
    EXPECT_EQ(r.info.isRgb(), c.rgb);
    EXPECT_EQ(r.info.bitDepth, c.bitDepth);
    EXPECT_EQ(r.info.interlaced, c.interlaced);
    // Format and size are asserted before the loop because decodedSamples() reads raw memory by
    // them.
    ASSERT_EQ(r.image.format(), c.format);
    ASSERT_EQ(r.image.size(), QSize(f.width, f.height));
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            ASSERT_EQ(decodedSamples(r.image, x, y), expectedSamples(f, x, y, c.format))
                << "at " << x << "," << y;
        }
    }
}

// Fewer than 8 bits widen to 8, and 16-bit RGB goes to RGBX64. Transparency from a key or a
// palette gives the straight RGBA format. The names become test names, so they must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PngReaderLayout,
    testing::Values(
        LayoutCase{"Gray1", FC::Gray, 1, false, false, QImage::Format_Grayscale8, CT::Gray, false},
        LayoutCase{"Gray4", FC::Gray, 4, false, false, QImage::Format_Grayscale8, CT::Gray, false},
        LayoutCase{"Gray8", FC::Gray, 8, false, false, QImage::Format_Grayscale8, CT::Gray, false},
        LayoutCase{"Gray16", FC::Gray, 16, false, false, QImage::Format_Grayscale16, CT::Gray,
                   false},
        LayoutCase{"Gray8WithKey", FC::Gray, 8, true, false, QImage::Format_RGBA8888, CT::Gray,
                   false},
        LayoutCase{"GrayAlpha8", FC::GrayAlpha, 8, false, false, QImage::Format_RGBA8888,
                   CT::GrayAlpha, false},
        LayoutCase{"GrayAlpha16", FC::GrayAlpha, 16, false, false, QImage::Format_RGBA64,
                   CT::GrayAlpha, false},
        LayoutCase{"Rgb8", FC::Rgb, 8, false, false, QImage::Format_RGB888, CT::Rgb, true},
        LayoutCase{"Rgb16", FC::Rgb, 16, false, false, QImage::Format_RGBX64, CT::Rgb, true},
        LayoutCase{"Rgb8WithKey", FC::Rgb, 8, true, false, QImage::Format_RGBA8888, CT::Rgb, true},
        LayoutCase{"Rgba8", FC::RgbAlpha, 8, false, false, QImage::Format_RGBA8888, CT::RgbAlpha,
                   true},
        LayoutCase{"Rgba16", FC::RgbAlpha, 16, false, false, QImage::Format_RGBA64, CT::RgbAlpha,
                   true},
        LayoutCase{"Palette", FC::Palette, 8, false, false, QImage::Format_RGB888, CT::Palette,
                   true},
        LayoutCase{"PaletteWithTransparency", FC::Palette, 8, true, false, QImage::Format_RGBA8888,
                   CT::Palette, true},
        LayoutCase{"InterlacedRgb8", FC::Rgb, 8, false, true, QImage::Format_RGB888, CT::Rgb, true},
        LayoutCase{"InterlacedGray16", FC::Gray, 16, false, true, QImage::Format_Grayscale16,
                   CT::Gray, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- reduction ------------------------------------------------------------------------

class PngReaderReduced : public testing::TestWithParam<LayoutCase>
{
};

// The 16 x 12 fixture read with a longest side of 8: every output pixel is the mean of a 2 x 2
// block of the decoded samples, colours weighted by their alpha where there is one.
TEST_P(PngReaderReduced, AveragesTheBlocksOfTheWholePicture)
{
    const LayoutCase& c = GetParam();
    const PngFixture f = fixtureOf(c);
    TempDir dir;
    const QString path = test::makePng(dir.file("in.png"), f);
    const PngReadResult whole = PngReader::read(path);
    ASSERT_TRUE(whole.ok());
    PngReadOptions options;
    // The longest side is exactly 16, so nothing is reduced and even the format must equal that of
    // a plain read.
    options.maxSide = 16;
    EXPECT_EQ(PngReader::read(path, options).image, whole.image) << "a picture that fits";

    options.maxSide = 8;
    const PngReadResult r = PngReader::read(path, options);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.info.width, 16);
    ASSERT_EQ(r.image.format(), c.format);
    ASSERT_EQ(r.image.size(), QSize(8, 6));
    // False for RGBX64, whose fourth sample is then averaged like the others.
    const bool alpha = whole.image.hasAlphaChannel();
    const int max = c.bitDepth == 16 ? 0xFFFF : 0xFF;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            std::vector<double> mean(decodedSamples(whole.image, 0, 0).size(), 0.0);
            // The four source pixels: output (3, 2) covers (6, 4), (7, 4), (6, 5) and (7, 5).
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
                const std::vector<int> v = decodedSamples(whole.image, 2 * x + dx, 2 * y + dy);
                for (size_t i = 0; i < v.size(); ++i) {
                    const bool colour = alpha && i < 3;
                    // Scaling by alpha gives the premultiplied mean that the image stores, and
                    // keeps the colour of transparent pixels out of it. A colour of 200 at alpha
                    // 51 counts as 200 * 51 / 255 = 40, and a quarter of that, 10, goes into the
                    // mean.
                    mean[i] += (colour ? double(v[i]) * v[3] / max : v[i]) / 4.0;
                }
            }
            const std::vector<int> reduced = decodedSamples(r.image, x, y);
            ASSERT_EQ(reduced.size(), mean.size());
            for (size_t i = 0; i < mean.size(); ++i)
                EXPECT_NEAR(reduced[i], mean[i], 1.0) << "at " << x << "," << y << " channel " << i;
        }
    }
}

// Alpha layouts come out premultiplied here, unlike in the whole read; the opaque formats are the
// same in both.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PngReaderReduced,
    testing::Values(
        LayoutCase{"Gray1", FC::Gray, 1, false, false, QImage::Format_Grayscale8, CT::Gray, false},
        LayoutCase{"Gray16", FC::Gray, 16, false, false, QImage::Format_Grayscale16, CT::Gray,
                   false},
        LayoutCase{"Gray8WithKey", FC::Gray, 8, true, false, QImage::Format_RGBA8888_Premultiplied,
                   CT::Gray, false},
        LayoutCase{"GrayAlpha16", FC::GrayAlpha, 16, false, false,
                   QImage::Format_RGBA64_Premultiplied, CT::GrayAlpha, false},
        LayoutCase{"Rgb8", FC::Rgb, 8, false, false, QImage::Format_RGB888, CT::Rgb, true},
        LayoutCase{"Rgb16", FC::Rgb, 16, false, false, QImage::Format_RGBX64, CT::Rgb, true},
        LayoutCase{"Rgba8", FC::RgbAlpha, 8, false, false, QImage::Format_RGBA8888_Premultiplied,
                   CT::RgbAlpha, true},
        LayoutCase{"Rgba16", FC::RgbAlpha, 16, false, false, QImage::Format_RGBA64_Premultiplied,
                   CT::RgbAlpha, true},
        LayoutCase{"Palette", FC::Palette, 8, false, false, QImage::Format_RGB888, CT::Palette,
                   true},
        LayoutCase{"PaletteWithTransparency", FC::Palette, 8, true, false,
                   QImage::Format_RGBA8888_Premultiplied, CT::Palette, true},
        LayoutCase{"InterlacedRgb8", FC::Rgb, 8, false, true, QImage::Format_RGB888, CT::Rgb, true},
        LayoutCase{"InterlacedGray16", FC::Gray, 16, false, true, QImage::Format_Grayscale16,
                   CT::Gray, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- resolution -----------------------------------------------------------------------

TEST(PngReaderResolution, ExposesPhysInDotsPerInch)
{
    struct Row
    {
        const char* name;
        // 0 stands for a file without a resolution, whose dpi must read as 0.
        quint32 pixelsPerMetre;
        double dpi;
    };
    // An inch is 0.0254 m, and the product is kept unrounded: 5906 gives 150.0124 dpi and 11811
    // gives 299.9994.
    const Row rows[] = {
        {"NoPhys", 0, 0}, {"Phys150", 5906, 5906 * 0.0254}, {"Phys300", 11811, 11811 * 0.0254}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PngFixture f;
        f.pixelsPerMetre = row.pixelsPerMetre;
        TempDir dir;
        const QString path = test::makePng(dir.file("in.png"), f);
        // probe() fills in the info but must leave the image null.
        const PngReadResult probed = PngReader::probe(path);
        ASSERT_TRUE(probed.ok());
        EXPECT_TRUE(probed.image.isNull());
        EXPECT_DOUBLE_EQ(probed.info.xDpi, row.dpi);
        EXPECT_DOUBLE_EQ(probed.info.yDpi, row.dpi);
        const PngReadResult read = PngReader::read(path);
        ASSERT_TRUE(read.ok());
        // Without a stored resolution the image has QImage's own default, so there is nothing to
        // compare.
        if (row.pixelsPerMetre > 0) {
            EXPECT_EQ(read.image.dotsPerMeterX(), int(row.pixelsPerMetre));
        }
    }
}

// --- malformed input ------------------------------------------------------------------

struct BadFileCase
{
    const char* name;
    // A function, so that the bytes are built when the test runs and not while the tests are being
    // registered.
    std::function<QByteArray()> bytes;
    ImageReadError error;
    // Compared only for WrongFormat; in the other rows it is a filler.
    ImageFormatSniffer::Format detected;
};

// Rows print by name in test listings.
void PrintTo(const BadFileCase& row, std::ostream* os)
{
    *os << row.name;
}

class PngReaderBadFile : public testing::TestWithParam<BadFileCase>
{
};

TEST_P(PngReaderBadFile, IsAnErrorResult)
{
    const BadFileCase& c = GetParam();
    TempDir dir;
    const QString path = test::writeFile(dir.file("x.png"), c.bytes());
    const PngReadResult r = PngReader::read(path);
    EXPECT_EQ(r.error, c.error) << r.message.toStdString();
    EXPECT_TRUE(r.image.isNull());
    EXPECT_FALSE(r.message.isEmpty());
    if (c.error == ImageReadError::WrongFormat) {
        EXPECT_EQ(r.detectedFormat, c.detected);
    }
}

// Big enough that half of its bytes ends within the pixel data, past the header.
QByteArray largePng()
{
    PngFixture f;
    f.width = 300;
    f.height = 200;
    return test::pngBytes(f);
}

// The first IDAT chunk's data, for corrupting it.
qsizetype idatData(const QByteArray& png)
{
    // A PNG chunk is a 4-byte length, a 4-byte type, the data and a checksum, so the data starts
    // right after the type.
    return png.indexOf("IDAT") + 4;
}

QByteArray withFlippedByte(QByteArray bytes, qsizetype at)
{
    // XOR with a non-zero value always changes the byte, and the checksum stored after the data no
    // longer fits.
    bytes[at] = char(bytes[at] ^ 0x55);
    return bytes;
}

using F = ImageFormatSniffer::Format;
// The cuts follow the start of a PNG: 8 bytes of signature, then length and type of the header
// chunk, and its data from byte 16. So 8 bytes are just the signature, 20 end after the width, and
// flipping byte 16 damages the width under an unchanged checksum.
INSTANTIATE_TEST_SUITE_P(
    Files, PngReaderBadFile,
    testing::Values(
        BadFileCase{"EmptyFile", [] { return QByteArray(); }, ImageReadError::EmptyFile, F::Png},
        BadFileCase{"JpegNamedPng", [] { return test::jpegBytes({}); }, ImageReadError::WrongFormat,
                    F::Jpeg},
        BadFileCase{"PlainText", [] { return QByteArray("hello\n"); }, ImageReadError::WrongFormat,
                    F::Unknown},
        BadFileCase{"SignatureOnly", [] { return largePng().left(8); }, ImageReadError::Truncated,
                    F::Png},
        BadFileCase{"TruncatedInHeader", [] { return largePng().left(20); },
                    ImageReadError::Truncated, F::Png},
        BadFileCase{"TruncatedInPixelData", [] { return largePng().left(largePng().size() / 2); },
                    ImageReadError::Truncated, F::Png},
        BadFileCase{"HeaderChecksumWrong", [] { return withFlippedByte(largePng(), 16); },
                    ImageReadError::Corrupt, F::Png},
        BadFileCase{"PixelDataChecksumWrong",
                    [] {
                        const QByteArray png = largePng();
                        return withFlippedByte(png, idatData(png) + 10);
                    },
                    ImageReadError::Corrupt, F::Png}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngReaderMissingFile, CannotOpen)
{
    TempDir dir;
    const PngReadResult r = PngReader::read(dir.file("missing.png"));
    EXPECT_EQ(r.error, ImageReadError::CannotOpen);
    EXPECT_TRUE(r.image.isNull());
}

TEST(PngReaderMemoryGuard, RefusesPicturesOverTheLimit)
{
    // 300 x 200 RGB: 180000 bytes decoded.
    for (const auto& [limit, ok] : {std::pair<qint64, bool>{180000, true}, {179999, false}}) {
        // The limit is inclusive: 180000 passes and 179999 is refused.
        SCOPED_TRACE(limit);
        // QBuffer works on this array through a pointer, so it must outlive the buffer.
        QByteArray bytes = largePng();
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        PngReadOptions options;
        options.maxDecodedBytes = limit;
        const PngReadResult r = PngReader::read(buffer, options);
        EXPECT_EQ(r.ok(), ok);
        EXPECT_EQ(r.error, ok ? ImageReadError::None : ImageReadError::TooLarge);
        // Checked for a refused picture too: the header is read before the limit applies.
        EXPECT_EQ(r.info.width, 300);
    }
}

// Only the reduced picture counts against the limit: 300 x 200 RGB needs 180000 bytes whole,
// 45000 reduced to 150 x 100.
TEST(PngReaderMemoryGuard, AReducedPictureNeedsOnlyItsOwnBytes)
{
    QByteArray bytes = largePng();
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    PngReadOptions options;
    // 150 x 100 x 3 bytes is exactly the limit. The padding of QImage's lines (450 bytes to 452)
    // is not counted.
    options.maxDecodedBytes = 45000;
    options.maxSide = 150;
    const PngReadResult r = PngReader::read(buffer, options);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.image.size(), QSize(150, 100));
    EXPECT_EQ(r.info.width, 300);

    // The first read moved the position, and the second needs the signature again.
    buffer.seek(0);
    options.maxDecodedBytes = 44999;
    EXPECT_EQ(PngReader::read(buffer, options).error, ImageReadError::TooLarge);
}

}  // namespace
}  // namespace qrvn::platform
