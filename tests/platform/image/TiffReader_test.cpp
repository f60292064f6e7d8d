/*
 * Checks the TIFF reader on fixtures whose pixels are known: a band that starts at (0, 0) on a
 * ground of another shade. Layouts are decoded natively, through the RGBA interface, and reduced
 * while being read; colours are compared after conversion to 8-bit ARGB. Files with a full header
 * but hardly any data show that a read call checks size and completeness and says which one
 * failed. A reader is opened first, moved to a page if need be, and then read; errorString() holds
 * the message when a call fails.
 */
#include "platform/image/TiffReader.h"

#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace qrvn::platform {
namespace {

using test::TempDir;
using test::TiffOptions;

// The pixel as unpremultiplied 8-bit ARGB.
QRgb pixelAt(const QImage& image, int x, int y)
{
    // Converts the whole image for one pixel, which suits only small fixtures. 16-bit samples drop
    // to 8 bits and premultiplied colours are divided by their alpha.
    return image.convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

// Every channel, alpha included, must be within `tolerance`; 0 asks for an exact match.
bool near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance &&
           std::abs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

// Mean of qGray() over the picture (Qt's own gray conversions differ between formats).
double meanGray(const QImage& image)
{
    // Conversion gives every format the same qGray() weights; alpha takes no part in the result.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            sum += qGray(line[x]);
    }
    // The product is taken in double, as int could overflow on large pages.
    return sum / (double(argb.width()) * argb.height());
}

TiffOptions options(int bits, int samples)
{
    TiffOptions o;
    o.bitsPerSample = bits;
    o.samplesPerPixel = samples;
    return o;
}

// The fixture's band: (0, 0) is dark, (width - 1, 0) and (0, 4) are light.
struct DecodeCase
{
    const char* name;
    TiffOptions tiff;
    QImage::Format format;  // of readImage()
    QRgb band;              // colour at (0, 0)
    QRgb background;        // colour at (width - 1, 0)
    int tolerance = 0;
};

std::vector<DecodeCase> decodeCases()
{
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    const QRgb dark = qRgb(0x20, 0x20, 0x20), light = qRgb(0xF0, 0xF0, 0xF0);
    std::vector<DecodeCase> cases;
    // The two photometric readings are each other's inverse, so a reader that ignored the tag
    // would fail one of them.
    cases.push_back({"bilevel min-is-white", options(1, 1), QImage::Format_Mono, black, white});
    // `o` carries its settings from one case to the next until it is assigned afresh, so the order
    // of these lines matters.
    TiffOptions o = options(1, 1);
    o.photometric = PHOTOMETRIC_MINISBLACK;
    cases.push_back({"bilevel min-is-black", o, QImage::Format_Mono, white, black});
    o.compression = COMPRESSION_CCITTFAX4;
    o.photometric = PHOTOMETRIC_MINISWHITE;
    cases.push_back({"bilevel G4", o, QImage::Format_Mono, black, white});
    o = options(1, 1);
    o.tiled = true;
    cases.push_back({"bilevel tiled", o, QImage::Format_Mono, black, white});
    cases.push_back({"gray 8", options(8, 1), QImage::Format_Grayscale8, dark, light});
    o = options(8, 1);
    o.photometric = PHOTOMETRIC_MINISWHITE;
    // Inverted samples: 0xFF - 0x20 = 0xDF and 0xFF - 0xF0 = 0x0F.
    cases.push_back({"gray 8 min-is-white", o, QImage::Format_Grayscale8, qRgb(0xDF, 0xDF, 0xDF),
                     qRgb(0x0F, 0x0F, 0x0F)});
    o = options(8, 1);
    o.compression = COMPRESSION_ADOBE_DEFLATE;
    cases.push_back({"gray 8 deflate", o, QImage::Format_Grayscale8, dark, light});
    cases.push_back({"gray 16", options(16, 1), QImage::Format_Grayscale16, dark, light});
    // Premultiplying at alpha 0x20 leaves 255 / 32, about 8 levels, between neighbouring stored
    // colours, hence the tolerance.
    cases.push_back({"gray + alpha", options(8, 2), QImage::Format_ARGB32_Premultiplied,
                     qRgba(0x20, 0x20, 0x20, 0x20), qRgba(0xF0, 0xF0, 0xF0, 0xF0), 8});
    cases.push_back({"RGB 8", options(8, 3), QImage::Format_RGB888, dark, light});
    o = options(8, 3);
    o.compression = COMPRESSION_LZW;
    cases.push_back({"RGB 8 LZW", o, QImage::Format_RGB888, dark, light});
    o.compression = COMPRESSION_PACKBITS;
    o.tiled = true;
    cases.push_back({"RGB 8 tiled packbits", o, QImage::Format_RGB888, dark, light});
    cases.push_back({"RGBA 8", options(8, 4), QImage::Format_RGBA8888,
                     qRgba(0x20, 0x20, 0x20, 0x20), qRgba(0xF0, 0xF0, 0xF0, 0xF0)});
    cases.push_back({"RGB 16", options(16, 3), QImage::Format_RGBX64, dark, light});
    cases.push_back({"RGBA 16", options(16, 4), QImage::Format_RGBA64,
                     qRgba(0x20, 0x20, 0x20, 0x20), qRgba(0xF0, 0xF0, 0xF0, 0xF0)});
    o = options(8, 3);
    o.planarConfig = PLANARCONFIG_SEPARATE;
    // RGB32, not RGB888 as for interleaved samples; the palette case below expects it too.
    cases.push_back({"RGB separate planes", o, QImage::Format_RGB32, dark, light});
    o = options(8, 1);
    o.photometric = PHOTOMETRIC_PALETTE;
    // The colour map expected here sends index i to (i, i, 255 - i), so a wrong index or swapped
    // red and blue would show.
    cases.push_back(
        {"palette", o, QImage::Format_RGB32, qRgb(0x20, 0x20, 0xDF), qRgb(0xF0, 0xF0, 0x0F)});
    o = options(8, 3);
    o.compression = COMPRESSION_JPEG;
    o.photometric = PHOTOMETRIC_YCBCR;
    // JPEG is lossy, so a gray of 0x20 may come back up to 12 levels off in each channel.
    cases.push_back({"JPEG YCbCr", o, QImage::Format_RGB888, dark, light, 12});
    return cases;
}

TEST(TiffReader, DecodesEveryLayoutInItsOwnFormat)
{
    TempDir dir;
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        const QString path = test::makeTiff(dir.file(QString::fromLatin1(c.name) + ".tif"), c.tiff);
        TiffReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
        const std::optional<QImage> image = reader.readImage();
        ASSERT_TRUE(image) << reader.errorString().toStdString();
        EXPECT_EQ(image->format(), c.format);
        EXPECT_EQ(image->size(), QSize(c.tiff.width, c.tiff.height));
        // Three points pin the band down: its corner, the same row at the right edge, and the same
        // column just below it.
        EXPECT_TRUE(near(pixelAt(*image, 0, 0), c.band, c.tolerance))
            << std::hex << pixelAt(*image, 0, 0);
        EXPECT_TRUE(near(pixelAt(*image, c.tiff.width - 1, 0), c.background, c.tolerance));
        EXPECT_TRUE(near(pixelAt(*image, 0, 4), c.background, c.tolerance));
        EXPECT_TRUE(reader.errorString().isEmpty());

        // Only pages that decode to Mono have a bilevel form; the others must give nothing.
        EXPECT_EQ(reader.readBilevel().has_value(), c.format == QImage::Format_Mono)
            << reader.errorString().toStdString();

        // The RGBA interface sees the same picture (colours premultiplied, 8 bits).
        // libtiff 4.5 refuses uncompressed tiles smaller than 1 KiB there.
        if (c.tiff.tiled && c.tiff.compression == COMPRESSION_NONE)
            continue;
        const std::optional<QImage> rgba = reader.readRgba();
        ASSERT_TRUE(rgba) << reader.errorString().toStdString();
        // Premultiplied 8-bit storage costs a little even for exact layouts: 0x20 at alpha 0x20 is
        // 32 * 32 / 255 = 4.02, stored as 4.
        EXPECT_TRUE(near(pixelAt(*rgba, 0, 0), c.band, std::max(c.tolerance, 2)));
        EXPECT_TRUE(near(pixelAt(*rgba, 0, 4), c.background, std::max(c.tolerance, 2)));
        // And the native decode still works after it.
        EXPECT_TRUE(reader.readImage());
    }
}

TEST(TiffReader, ReportsTheTagsOfThePage)
{
    TempDir dir;
    TiffOptions o = options(1, 1);
    // TIFF tiles are multiples of 16 pixels, so 70 x 50 shows that the page size is not rounded up
    // to whole tiles.
    o.width = 70;
    o.height = 50;
    o.tiled = true;
    o.copyright = QStringLiteral("© Example Ltd");
    o.dpi = 300.0f;
    TiffReader reader;
    ASSERT_TRUE(reader.open(test::makeTiff(dir.file("tags.tif"), o)));
    const TiffPageInfo& page = reader.page();
    EXPECT_EQ(page.width, 70);
    EXPECT_EQ(page.height, 50);
    EXPECT_EQ(page.bitsPerSample, 1);
    EXPECT_EQ(page.samplesPerPixel, 1);
    EXPECT_EQ(page.photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_TRUE(page.tiled);
    EXPECT_TRUE(page.isBilevel());
    EXPECT_EQ(page.copyright, QStringLiteral("© Example Ltd"));
    EXPECT_EQ(page.xDpi, 300.0);
    EXPECT_EQ(page.yDpi, 300.0);
    EXPECT_EQ(reader.directoryCount(), 1);

    ASSERT_TRUE(reader.open(test::makeTiff(dir.file("plain.tif"))));
    EXPECT_FALSE(reader.page().tiled);
    EXPECT_TRUE(reader.page().copyright.isEmpty());
    EXPECT_EQ(reader.page().samplesPerPixel, 3);
}

TEST(TiffReader, ConvertsResolutionToDotsPerInch)
{
    struct Case
    {
        const char* name;
        float value;  // <= 0: no resolution tags
        int unit;     // 0: no ResolutionUnit tag
        std::optional<double> dpi;
    };
    // Inch values are kept as the stored float, so 299.9f is compared as that float widened to
    // double. Centimetre values are rounded: 118.11 * 2.54 = 299.9994 must read as 300, and 78.74
    // * 2.54 = 199.9996 as 200, since the check below allows only 1e-9.
    const Case cases[] = {
        {"inch", 300.0f, RESUNIT_INCH, 300.0},
        {"fraction is kept", 299.9f, RESUNIT_INCH, double(299.9f)},
        {"centimetre", 118.11f, RESUNIT_CENTIMETER, 300.0},
        {"centimetre 200", 78.74f, RESUNIT_CENTIMETER, 200.0},
        {"no unit tag means inch", 150.0f, 0, 150.0},
        {"no absolute unit", 300.0f, RESUNIT_NONE, std::nullopt},
        {"no resolution", 0.0f, RESUNIT_INCH, std::nullopt},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffOptions o;
        o.dpi = c.value;
        o.resolutionUnit = c.unit;
        TiffReader reader;
        ASSERT_TRUE(reader.open(test::makeTiff(dir.file(QString::fromLatin1(c.name) + ".tif"), o)));
        ASSERT_EQ(reader.page().xDpi.has_value(), c.dpi.has_value());
        if (c.dpi) {
            EXPECT_NEAR(*reader.page().xDpi, *c.dpi, 1e-9);
            EXPECT_NEAR(*reader.page().yDpi, *c.dpi, 1e-9);
        }
    }
}

TEST(TiffReader, SelectsPagesByIndex)
{
    TempDir dir;
    TiffOptions o = options(8, 1);
    o.pages = 3;
    TiffReader reader;
    ASSERT_TRUE(reader.open(test::makeTiff(dir.file("three.tif"), o)));
    EXPECT_EQ(reader.directoryCount(), 3);
    // Page p has its band in rows 8p to 8p + 3.
    for (int index : {2, 0, 1}) {
        SCOPED_TRACE(index);
        // The order 2, 0, 1 jumps forward and back, so a page must not depend on the one read
        // before.
        ASSERT_TRUE(reader.setDirectory(index));
        EXPECT_EQ(reader.currentDirectory(), index);
        const std::optional<QImage> image = reader.readImage();
        ASSERT_TRUE(image);
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(qGray(pixelAt(*image, 0, page * 8)), page == index ? 0x20 : 0xF0);
    }
    // Indices count from 0 and the message from 1, so index 3 is page 4. A refused index leaves
    // the last good one, 1, current and readable.
    EXPECT_FALSE(reader.setDirectory(3));
    EXPECT_EQ(reader.errorString(), QStringLiteral("The file has no page 4"));
    EXPECT_FALSE(reader.setDirectory(-1));
    EXPECT_EQ(reader.currentDirectory(), 1);
    EXPECT_TRUE(reader.readImage());
}

// A header that claims a page of `width` x `height` pixels whose data is one small
// strip: the rest of the strips were never written.
QString makeHollowTiff(const QString& path, int width, int height, int bits, int samples,
                       int compression)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // At 64 rows to a strip, 60000 rows make 938 strips, of which only the first gets data.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    std::vector<unsigned char> bytes(256, 0);
    // Written raw, so the 256 zero bytes go in as they are, whatever the compression tag says.
    TIFFWriteRawStrip(tif, 0, bytes.data(), tmsize_t(bytes.size()));
    TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return path;
}

TEST(TiffReader, RefusesMalformedFilesWithAMessage)
{
    TempDir dir;
    const QString good = test::makeTiff(dir.file("good.tif"), [] {
        TiffOptions o;
        o.width = 400;
        o.height = 300;
        o.compression = COMPRESSION_LZW;
        return o;
    }());
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    const QString truncated =
        QStringLiteral("The file is truncated: part of the page's data is missing");
    const QString tooLarge =
        QStringLiteral("The page is too large to decode (60000 x 60000 pixels)");
    struct Case
    {
        const char* name;
        QString path;
        QString openError = {};     // contained in the message of open(); empty: it opens
        QString imageError = {};    // readImage()
        QString rgbaError = {};     // readRgba()
        QString reducedError = {};  // readReduced(20000)
    };
    // Whole, 60000 x 60000 RGB is 10.8 GB and RGBA 14.4 GB, so the size is refused before the
    // missing strips matter. Bilevel at one bit a pixel passes the size check and fails on the
    // data, but its RGBA form is again too large. Reduced to 20000 pixels a side, RGB is 1.2 GB,
    // and there the missing data must be the message.
    const Case cases[] = {
        {"missing file", dir.file("missing.tif"), "No such file or directory"},
        {"empty file", test::writeFile(dir.file("empty.tif"), {}), "Cannot read TIFF header"},
        {"not a TIFF", test::writeFile(dir.file("text.tif"), "plain text, not a picture"),
         "Not a TIFF"},
        // libtiff writes the directory after the data: a file cut short loses it.
        {"header only", test::writeFile(dir.file("header.tif"), bytes.left(8)),
         "Failed to read directory"},
        {"cut in half", test::writeFile(dir.file("half.tif"), bytes.left(bytes.size() / 2)),
         "Failed to read directory"},
        {"60000 x 60000 RGB",
         makeHollowTiff(dir.file("huge-rgb.tif"), 60000, 60000, 8, 3, 1),
         {},
         tooLarge,
         tooLarge,
         truncated},
        // Small enough to decode (450 MB): refused before anything is allocated.
        {"60000 x 60000 bilevel",
         makeHollowTiff(dir.file("huge-bw.tif"), 60000, 60000, 1, 1, 1),
         {},
         truncated,
         tooLarge,
         truncated},
        {"60000 x 60000 LZW",
         makeHollowTiff(dir.file("huge-lzw.tif"), 60000, 60000, 8, 3, 5),
         {},
         tooLarge,
         tooLarge,
         truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffReader reader;
        if (!c.openError.isEmpty()) {
            EXPECT_FALSE(reader.open(c.path));
            EXPECT_TRUE(reader.errorString().contains(c.openError))
                << reader.errorString().toStdString();
            // After a failed open() the reader counts as closed, and a read must then simply give
            // no image.
            EXPECT_FALSE(reader.isOpen());
            EXPECT_FALSE(reader.readImage());
            continue;
        }
        ASSERT_TRUE(reader.open(c.path)) << reader.errorString().toStdString();
        // The tags are all there, so a hollow file opens and reports its page size.
        EXPECT_EQ(reader.page().width, 60000);
        EXPECT_FALSE(reader.readImage());
        // Each failed call puts its own message in place of the one before.
        EXPECT_EQ(reader.errorString(), c.imageError);
        EXPECT_FALSE(reader.readRgba());
        EXPECT_EQ(reader.errorString(), c.rgbaError);
        EXPECT_FALSE(reader.readReduced(20000));
        EXPECT_EQ(reader.errorString(), c.reducedError);
    }
}

TEST(TiffReader, RefusesAPageOverTheMemoryLimit)
{
    TempDir dir;
    TiffOptions o;
    o.width = 2000;
    o.height = 1000;
    o.compression = COMPRESSION_LZW;
    TiffReader reader;
    // Set before open(). 2000 x 1000 x 3 is 6,000,000 bytes against 4,194,304, while the reduced
    // 1000 x 500 needs 1,500,000.
    reader.setMaxDecodedBytes(qint64(4) << 20);  // the page needs 6 MB
    ASSERT_TRUE(reader.open(test::makeTiff(dir.file("big.tif"), o)));
    EXPECT_FALSE(reader.readImage());
    EXPECT_EQ(reader.errorString(),
              QStringLiteral("The page is too large to decode (2000 x 1000 pixels)"));
    EXPECT_FALSE(reader.readRgba());
    const std::optional<QImage> reduced = reader.readReduced(1000);
    ASSERT_TRUE(reduced) << reader.errorString().toStdString();
    EXPECT_EQ(reduced->size(), QSize(1000, 500));
}

struct ReduceCase
{
    const char* name;
    TiffOptions tiff;
    int maxSide;
    QSize size;
    QImage::Format format;
};

TEST(TiffReader, ReducesAnOversizedPageWhileReadingIt)
{
    auto make = [](int width, int height, int bits, int samples) {
        TiffOptions o = options(bits, samples);
        o.width = width;
        o.height = height;
        o.compression = COMPRESSION_LZW;
        return o;
    };
    // Both sides shrink by one factor, the short one rounded and at least 1: 200 * 500 / 1200 =
    // 83.3 gives 83, 64 * 640 / 641 = 63.9 gives 64, and 1 * 100 / 5000 still gives 1. Reducing
    // turns bilevel into 8-bit gray, but a page exactly at the limit stays Mono.
    std::vector<ReduceCase> cases = {
        {"wide bilevel", make(30000, 300, 1, 1), 20000, {20000, 200}, QImage::Format_Grayscale8},
        {"tall RGB", make(60, 3000, 8, 3), 2000, {40, 2000}, QImage::Format_RGB888},
        {"gray 16", make(900, 300, 16, 1), 600, {600, 200}, QImage::Format_Grayscale16},
        {"RGBA", make(900, 300, 8, 4), 300, {300, 100}, QImage::Format_RGBA8888},
        {"one pixel high", make(5000, 1, 8, 1), 100, {100, 1}, QImage::Format_Grayscale8},
        {"exactly the limit", make(640, 64, 1, 1), 640, {640, 64}, QImage::Format_Mono},
        {"one over the limit", make(641, 64, 1, 1), 640, {640, 64}, QImage::Format_Grayscale8},
    };
    ReduceCase tiled{"tiled RGB", make(1200, 200, 8, 3), 500, {500, 83}, QImage::Format_RGB888};
    tiled.tiff.tiled = true;
    cases.push_back(tiled);
    ReduceCase palette{"palette", make(1200, 200, 8, 1), 500, {500, 83}, QImage::Format_RGB888};
    // The mean of two indices is an unrelated colour, so averaging has to work on the looked-up
    // colours and the result is RGB.
    palette.tiff.photometric = PHOTOMETRIC_PALETTE;
    cases.push_back(palette);
    ReduceCase planes{
        "separate planes", make(1200, 200, 8, 3), 600, {600, 100}, QImage::Format_RGB888};
    // RGB888 here, though readImage() gives RGB32 for this layout and for palettes.
    planes.tiff.planarConfig = PLANARCONFIG_SEPARATE;
    cases.push_back(planes);
    ReduceCase tiledPalette{
        "tiled palette", make(1200, 200, 8, 1), 500, {500, 83}, QImage::Format_RGB888};
    tiledPalette.tiff.photometric = PHOTOMETRIC_PALETTE;
    tiledPalette.tiff.tiled = true;
    cases.push_back(tiledPalette);

    TempDir dir;
    for (const ReduceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TiffReader reader;
        ASSERT_TRUE(
            reader.open(test::makeTiff(dir.file(QString::fromLatin1(c.name) + ".tif"), c.tiff)));
        const std::optional<QImage> reduced = reader.readReduced(c.maxSide);
        ASSERT_TRUE(reduced) << reader.errorString().toStdString();
        EXPECT_EQ(reduced->size(), c.size);
        EXPECT_EQ(reduced->format(), c.format);
        // Spares the 9,000,000-pixel bilevel page a second decode; WideBilevelPageAveragesToGray
        // checks averages at that size.
        if (c.tiff.width * c.tiff.height > 2000000)
            continue;
        // Area averaging keeps the page's mean, and the dark band stays on the left.
        const std::optional<QImage> full = reader.readImage();
        ASSERT_TRUE(full);
        EXPECT_NEAR(meanGray(*reduced), meanGray(*full), 1.0);
        if (c.size.width() > 1) {
            // Quarters of the width at both edges are compared; the narrowest case, 40 wide, still
            // gives 10 columns.
            const int w = reduced->width();
            EXPECT_LT(meanGray(reduced->copy(0, 0, w / 4, reduced->height())),
                      meanGray(reduced->copy(w - w / 4, 0, w / 4, reduced->height())));
        }
    }
}

TEST(TiffReader, WideBilevelPageAveragesToGray)
{
    TempDir dir;
    TiffOptions o = options(1, 1);
    o.width = 30000;
    o.height = 300;
    o.compression = COMPRESSION_CCITTFAX4;
    TiffReader reader;
    ASSERT_TRUE(reader.open(test::makeTiff(dir.file("wide.tif"), o)));
    const std::optional<QImage> reduced = reader.readReduced(20000);
    ASSERT_TRUE(reduced) << reader.errorString().toStdString();
    ASSERT_EQ(reduced->size(), QSize(20000, 200));
    // Rows 0-3 of every 8 are black on the left half: 3 source rows per 2 output rows.
    // Half the left half is black; the right half is white.
    double left = 0;
    double right = 0;
    // Grayscale8 has one byte per pixel. At 1.5 source pixels to one, column 100 lies in the
    // banded half and 19900 in the white one. The 300 source rows hold 37 periods of 8 and 4 more
    // black rows, so 148 of 300 are white and the left mean is about 125.8, within the tolerance
    // of 2.
    for (int y = 0; y < 200; ++y) {
        left += reduced->constScanLine(y)[100];
        right += reduced->constScanLine(y)[19900];
    }
    EXPECT_NEAR(left / 200, 127.5, 2.0);
    EXPECT_EQ(right / 200, 255.0);
}

TEST(TiffReader, ReadersOnThreadsKeepTheirOwnMessages)
{
    TempDir dir;
    const QString good = test::makeTiff(dir.file("good.tif"), [] {
        TiffOptions o;
        o.width = 600;
        o.height = 400;
        o.compression = COMPRESSION_LZW;
        return o;
    }());
    // Opens, having a complete directory, but fails when read, as 6 of its 7 strips are missing.
    const QString bad = makeHollowTiff(dir.file("bad.tif"), 600, 400, 8, 3, 5);
    // One bool object per thread: std::vector<bool> would pack them into shared words.
    std::array<bool, 8> goodOk{}, badFailed{};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Everything is shared by reference but `i`, which the loop goes on changing.
        threads.emplace_back([&, i] {
            TiffReader reader;
            // Odd threads fail while even ones succeed at the same time, so a message kept in
            // shared state could reach the wrong reader.
            const bool isBad = i % 2;
            for (int round = 0; round < 5; ++round) {
                if (!reader.open(isBad ? bad : good))
                    return;
                const auto image = reader.readImage();
                if (isBad)
                    badFailed[i] = !image && !reader.errorString().isEmpty();
                else
                    goodOk[i] = image && reader.errorString().isEmpty();
            }
        });
    }
    // The threads use locals of this test, and the flags may be read only after the joins.
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(i % 2 ? badFailed[i] : goodOk[i]);
    }
}

}  // namespace
}  // namespace qrvn::platform
