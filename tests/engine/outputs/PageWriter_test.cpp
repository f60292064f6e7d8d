// The single-page writers: the file each format makes, read back by its own library, the
// post-write steps and the status lines.
#include "engine/outputs/PageWriter.h"

#include "engine/run/ConversionDriver.h"
#include "engine/stages/PageStages.h"
#include "mainwindow/OutputModes.h"
#include "platform/image/HeicWriter.h"
#include "platform/image/JpegReader.h"
#include "platform/image/JpegWriter.h"
#include "platform/image/TiffReader.h"
#include "platform/system/FileDates.h"
#include "support/FileChecks.h"
#include "support/ImageFixtures.h"
#include "support/ScopedUmask.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"
#include "support/TiffChecks.h"
#include "support/WriterHarness.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <libheif/heif.h>

namespace qrvn {
namespace {

using test::TempDir;

using WriterRun = test::WriterHarness;

// The upper left quarter is near black and the rest is red. At the default 40 by 30, that means x
// 0 to 19 and y 0 to 14 are dark. Red and dark areas together give the writers both colour and
// contrast to keep.
QImage colourPage(int width = 40, int height = 30)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 40));
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(10, 10, 10));
    return image;
}

// The same picture as colourPage, reduced to 8-bit gray, so a test that uses both varies the
// page's format and not its content or size.
QImage grayPage(int width = 40, int height = 30)
{
    return colourPage(width, height).convertToFormat(QImage::Format_Grayscale8);
}

// The flag is tested with a name that would otherwise choose JPEG: "a.JPG" gives Jpeg without it
// and Multipage with it. Suffixes match in any letter case, and a name with an unknown suffix or
// none gives None.
TEST(PageWriterSelection, TheMultipageFlagThenTheNameChooseTheWriter)
{
    struct Case
    {
        const char* name;
        bool multipage;
        PageWriterKind kind;
    };
    const Case cases[] = {
        {"a.JPG", false, PageWriterKind::Jpeg},  {"a.jpeg", false, PageWriterKind::Jpeg},
        {"a.JFIF", false, PageWriterKind::Jpeg}, {"a.jfif", false, PageWriterKind::Jpeg},
        {"a.HEIC", false, PageWriterKind::Heic}, {"a.tif", false, PageWriterKind::Tiff},
        {"a.TIFF", false, PageWriterKind::Tiff}, {"a.Png", false, PageWriterKind::Png},
        {"a.TXT", false, PageWriterKind::Text},  {"a", false, PageWriterKind::None},
        {"a.gif", false, PageWriterKind::None},  {"a.JPG", true, PageWriterKind::Multipage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pageWriterFor(c.multipage, QString::fromLatin1(c.name)), c.kind);
    }
}

TEST(PageWriterRules, ResolutionAndThePngRuleBelongToThePage)
{
    ConversionSnapshot snap;
    // A snapshot left at its default passes the page's own resolution through, so 72 stays 72 and
    // 600 stays 600. Once Resolution(300) is set, the page's value no longer counts.
    EXPECT_EQ(snap.mdotperinch.forPage(72), 72);
    EXPECT_EQ(snap.mdotperinch.forPage(600), 600);
    snap.mdotperinch = Resolution(300);
    EXPECT_EQ(snap.mdotperinch.forPage(72), 300);

    using C = TiffCompression;
    // The run's choice is a fax code on purpose: it differs from LZW in every way, so a row shows
    // plainly whether the PNG rule or the run's choice won.
    snap.mtiffcompression = C::CcittG4;
    struct Case
    {
        const char* source;
        QImage page;
        TiffCompression compression;
    };
    // LZW needs both conditions at once: a source name ending in .png, in any letter case, and a
    // colour page. Gray and one-bit pages of a PNG fail the second. "photo.png.jpg" fails the
    // first, because only the last suffix counts.
    const Case cases[] = {
        {"photo.png", colourPage(), C::Lzw},
        {"PHOTO.PNG", colourPage().convertToFormat(QImage::Format_RGBA8888), C::Lzw},
        {"photo.png", grayPage(), C::CcittG4},
        {"photo.png", colourPage().convertToFormat(QImage::Format_Mono), C::CcittG4},
        {"scan.tif", colourPage(), C::CcittG4},
        {"photo.png.jpg", colourPage(), C::CcittG4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(effectiveTiffCompression(snap, QString::fromLatin1(c.source), c.page),
                  c.compression);
    }
    // The answer is worked out per page and returned; the snapshot is not changed. If it were, the
    // first colour page of a PNG would switch every later input of the run to LZW.
    EXPECT_EQ(snap.mtiffcompression, C::CcittG4);
}

// The numbers are raw TIFF tag values, not the program's enum. Photometric 0 means white is zero,
// 1 means black is zero and 2 means RGB.
struct TiffCase
{
    const char* label;
    TiffCompression choice;
    int compression;
    int photometric;
    int samples;
    int bits;
};

TEST(SinglePageTiff, EveryCompressionChoiceReadsBackWithItsLayout)
{
    using C = TiffCompression;
    // The choices fall into three layouts: three 8-bit RGB samples, one bit per pixel for the fax
    // codes, and one 8-bit gray sample. LZW Grayscale has the same compression value as LZW, 5, so
    // only photometric and sample count tell the two apart.
    const TiffCase cases[] = {
        {"None", C::None, 1, 2, 3, 8},
        {"Packbits", C::Packbits, 32773, 2, 3, 8},
        {"LZW", C::Lzw, 5, 2, 3, 8},
        {"Deflate", C::Deflate, 8, 2, 3, 8},
        {"JPEG", C::Jpeg, 7, 2, 3, 8},
        {"CCITT RLE", C::CcittRle, 2, 0, 1, 1},
        {"CCITT G3", C::CcittG3, 3, 0, 1, 1},
        {"CCITT G4", C::CcittG4, 4, 0, 1, 1},
        {"LZW Grayscale", C::LzwGrayscale, 5, 1, 1, 8},
    };
    for (const TiffCase& c : cases) {
        SCOPED_TRACE(c.label);
        WriterRun w;
        w.h.snapshot.mimageformat = outputmode::SinglePageTiff;
        w.h.snapshot.mtiffcompression = c.choice;
        w.h.snapshot.mjpegcolorspace = QStringLiteral("Grayscale");  // no effect on TIFF
        InputState input = w.addInput(QStringLiteral("scan.jpg"));
        // No output resolution is chosen in the snapshot, so the page's 240 is what the resolution
        // tags must hold below.
        w.write(input, colourPage(), 240);

        const QList<test::TiffDirectory> dirs = test::tiffDirectories(w.output("scan.TIF"));
        // This must stop the test on failure, because front() on an empty list is undefined. It
        // also proves that a single page makes a single directory.
        ASSERT_EQ(dirs.size(), 1);
        const test::TiffDirectory& d = dirs.front();
        EXPECT_EQ(d.size, QSize(40, 30));
        EXPECT_EQ(d.compression, c.compression);
        EXPECT_EQ(d.photometric, c.photometric);
        EXPECT_EQ(d.samplesPerPixel, c.samples);
        EXPECT_EQ(d.bitsPerSample, c.bits);
        EXPECT_DOUBLE_EQ(d.xResolution, 240.0);
        EXPECT_DOUBLE_EQ(d.yResolution, 240.0);
        // Unit 2 is the inch, which makes the 240 above dots per inch.
        EXPECT_EQ(d.resolutionUnit, 2);
        EXPECT_EQ(d.software, QStringLiteral("Quorvane v5.1.9"));
        EXPECT_FALSE(d.hasCopyright);
        // Only the shape is checked, since the value depends on when the test runs. TIFF dates
        // have colons in the date part too, as in 2004:05:06 07:08:09.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d{4}:\\d\\d:\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                .match(d.dateTime)
                .hasMatch())
            << d.dateTime.toStdString();
        EXPECT_EQ(w.log(), QStringLiteral("scan.TIF has been Saved\n"));
    }
}

TEST(SinglePageTiff, TheOutputResolutionIsThePagesUnlessOneIsChosen)
{
    struct Case
    {
        const char* label;
        qint64 mdotperinch;
        qint64 firstDpi, secondDpi;
        double firstWritten, secondWritten;
    };
    // Each run writes two pages of different resolution, so a value kept from the first page would
    // show in the second. With 0 the files hold 72 and 300; with 600 both hold 600.
    const Case cases[] = {
        {"As Is keeps each page's own", 0, 72, 300, 72.0, 300.0},
        {"a chosen resolution overrides both", 600, 72, 300, 600.0, 600.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriterRun w;
        w.h.snapshot.mimageformat = outputmode::SinglePageTiff;
        w.h.snapshot.mdotperinch = Resolution(c.mdotperinch);
        InputState first = w.addInput(QStringLiteral("a.jpg"));
        w.write(first, colourPage(), c.firstDpi);
        InputState second = w.addInput(QStringLiteral("b.jpg"));
        w.write(second, colourPage(), c.secondDpi);
        // value(0) gives a default directory when the list is empty, so an output that is absent
        // or unreadable fails the comparison instead of ending the program.
        EXPECT_DOUBLE_EQ(test::tiffDirectories(w.output("a.TIF")).value(0).xResolution,
                         c.firstWritten);
        EXPECT_DOUBLE_EQ(test::tiffDirectories(w.output("b.TIF")).value(0).xResolution,
                         c.secondWritten);
    }
}

// A PNG input's RGB page is written as LZW RGB whatever the run's choice; its gray pages
// and the pages of every other input keep the run's choice.
TEST(SinglePageTiff, ThePngRuleStaysWithThePngInputsRgbPages)
{
    WriterRun w;
    w.h.snapshot.mimageformat = outputmode::SinglePageTiff;
    w.h.snapshot.mtiffcompression = TiffCompression::CcittG4;
    InputState png = w.addInput(QStringLiteral("photo.png"), 2);
    // The order matters: the RGB page goes first, so an LZW choice that outlived it would show in
    // the gray page and in scan.tif, both written after it. With two pages in the input, the
    // outputs are numbered photo 1 and photo 2.
    w.write(png, colourPage(), 150, true, 1, 2);
    w.write(png, grayPage(), 150, false, 2, 2);
    InputState tif = w.addInput(QStringLiteral("scan.tif"));
    w.write(tif, colourPage());

    const test::TiffDirectory rgb = test::tiffDirectories(w.output("photo 1.TIF")).value(0);
    EXPECT_EQ(rgb.compression, 5);
    EXPECT_EQ(rgb.photometric, 2);
    EXPECT_EQ(rgb.samplesPerPixel, 3);
    for (const char* name : {"photo 2.TIF", "scan.TIF"}) {
        SCOPED_TRACE(name);
        const test::TiffDirectory d = test::tiffDirectories(w.output(name)).value(0);
        EXPECT_EQ(d.compression, 4);
        EXPECT_EQ(d.photometric, 0);
        EXPECT_EQ(d.bitsPerSample, 1);
    }
    EXPECT_EQ(w.h.snapshot.mtiffcompression, TiffCompression::CcittG4);
}

// Returns the first entry of the first quantization table, or -1 if there is none. Byte 0 of the
// segment holds the table's precision and number, so the entries start at byte 1; reading one byte
// per entry fits 8-bit tables. Entries are in zigzag order, which puts the DC entry first.
int dqtFirstEntry(const QByteArray& jpeg)
{
    for (const test::JpegSegment& s : test::jpegSegments(jpeg))
        if (s.marker == 0xDB && s.data.size() > 1)
            return uchar(s.data[1]);
    return -1;
}

// A red caption turns black in every fax code, on every page depth: the page it is
// stamped on (32-bit for 8-bit pages, 64-bit for 16-bit ones) does not change the rule.
TEST(SinglePageTiff, ARedCaptionEndsTheSameInEveryFaxCodeWhateverThePagesDepth)
{
    struct Source
    {
        const char* label;
        QImage::Format format;
    };
    const Source sources[] = {
        {"8-bit RGB", QImage::Format_RGB888},      {"32-bit RGB", QImage::Format_RGB32},
        {"8-bit gray", QImage::Format_Grayscale8}, {"16-bit gray", QImage::Format_Grayscale16},
        {"16-bit RGB", QImage::Format_RGBX64},
    };
    for (const TiffCompression code :
         {TiffCompression::CcittRle, TiffCompression::CcittG3, TiffCompression::CcittG4}) {
        // Holds the bits from the first source and is fresh for each code. The other four depths
        // are compared with it, so the sources must agree with each other within a code, with no
        // stored reference picture.
        QImage first;
        for (const Source& source : sources) {
            SCOPED_TRACE(testing::Message()
                         << source.label << ", code " << tiffCompressionCode(code));
            WriterRun w;
            w.h.snapshot.mimageformat = outputmode::SinglePageTiff;
            w.h.snapshot.mtiffcompression = code;
            w.h.snapshot.mtextcaption = QStringLiteral("FAX");
            w.h.snapshot.mtextalignment = QStringLiteral("Center Middle");
            w.h.snapshot.mtextappearon = QStringLiteral("Every Page");
            w.h.snapshot.mtextfonttype = QStringLiteral("Helvetica");
            w.h.snapshot.mtextsize = 40;
            w.h.env.textRed = 255;
            PageState page;
            // stampCaption is called directly here, without the driver, so the test itself fills
            // in the page's place in the run. The page is blank white, which means any ink found
            // later comes from the caption.
            page.image = test::solidPage(160, 60, Qt::white, source.format);
            page.position = 1;
            page.listedCount = 1;
            page.ordinal = 1;
            // The caption has to be on the image before the write, since page.image is what goes
            // to the writer. The stamping therefore happens at the source's own depth and the
            // reduction to one bit comes after it.
            stampCaption(w.run(), page);
            InputState input = w.addInput(QStringLiteral("scan.tif"));
            w.write(input, page.image);

            platform::TiffReader reader;
            ASSERT_TRUE(reader.open(w.output("scan.TIF")));
            const std::optional<QImage> bits = reader.readBilevel();
            ASSERT_TRUE(bits);
            // This check has to come before the comparison. If the caption were lost at every
            // depth, all the pages would be blank and equal, and the comparison would pass.
            ASSERT_FALSE(test::inkBounds(*bits).isEmpty()) << "the caption vanished";
            if (first.isNull())
                first = *bits;
            EXPECT_EQ(*bits, first);
        }
    }
}

TEST(SinglePageJpeg, BaselineWithTheRunsQualityColourAndDensity)
{
    struct Case
    {
        const char* label;
        const char* colourSpace;
        qint64 quality;
        qint64 mdotperinch;
        qint64 pageDpi;
        int components;
        int firstQuantizer;  // libjpeg's luminance DC entry 16 scaled for the quality
        int density;
    };
    // libjpeg scales a table entry by 200 - 2q percent from quality 50 up and by 5000 / q below,
    // rounding to the nearest. Quality 90 gives 20, so (16 * 20 + 50) / 100 = 3. Quality 30 gives
    // 166, so (16 * 166 + 50) / 100 = 27. Quality 50 gives 100 and leaves 16.
    const Case cases[] = {
        {"colour, chosen resolution", "Color", 90, 300, 72, 3, 3, 300},
        {"gray, the page's resolution", "Grayscale", 30, 0, 96, 1, 27, 96},
        {"gray in other case", "grayscale", 50, 0, 200, 1, 16, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriterRun w;
        w.h.snapshot.mimageformat = outputmode::SinglePageJpeg;
        w.h.snapshot.mjpegcolorspace = QString::fromLatin1(c.colourSpace);
        w.h.snapshot.mquality = c.quality;
        w.h.snapshot.mdotperinch = Resolution(c.mdotperinch);
        InputState input = w.addInput(QStringLiteral("photo.png"));
        w.write(input, colourPage(), c.pageDpi);

        const QByteArray jpeg = test::fileBytes(w.output("photo.JPG"));
        const QList<test::JpegSegment> segments = test::jpegSegments(jpeg);
        bool baseline = false, progressive = false;
        // The -1 values cannot match any expected number, so a file without the frame header or
        // the JFIF segment fails the checks below.
        int components = -1, density = -1, unit = -1;
        for (const test::JpegSegment& s : segments) {
            // 0xC0 marks a baseline frame and 0xC2 a progressive one. The component count is byte
            // 5 of the frame header, after one byte of precision and two each of height and width.
            if (s.marker == 0xC0) {
                baseline = true;
                components = s.data.size() > 5 ? uchar(s.data[5]) : -1;
            }
            progressive = progressive || s.marker == 0xC2;
            // The length is given explicitly because the zero byte is part of the JFIF identifier
            // and would otherwise end the string. Two version bytes follow, then the unit at 7 and
            // the horizontal density at 8 and 9, high byte first: 300 is stored as 1 and 44, and 1
            // * 256 + 44 = 300.
            if (s.marker == 0xE0 && s.data.startsWith(QByteArray("JFIF\0", 5))) {
                unit = uchar(s.data[7]);
                density = uchar(s.data[8]) << 8 | uchar(s.data[9]);
            }
        }
        EXPECT_TRUE(baseline);
        EXPECT_FALSE(progressive);
        EXPECT_EQ(components, c.components);
        EXPECT_EQ(dqtFirstEntry(jpeg), c.firstQuantizer);
        // Unit 1 is dots per inch; with unit 0 the density would be only an aspect ratio.
        EXPECT_EQ(unit, 1);
        EXPECT_EQ(density, c.density);
        EXPECT_EQ(w.log(), QStringLiteral("photo.JPG has been Saved\n"));
    }
}

// A page is coded as its rows come, with the standard Huffman tables: no second pass over
// the page's coefficients to make tables of its own. The pixels are those the optimised
// tables give, at the same quality.
TEST(SinglePageJpeg, IsCodedInOnePassWithTheStandardTables)
{
    // The DC luminance code lengths of the example tables in the JPEG standard.
    const QByteArray standardDcBits(
        "\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00", 16);
    // Each channel varies in its own way, so the blocks hold many different coefficients. The
    // ranges stay within a byte: x * 255 / 159 ends at 255 for x = 159, and y * 2 ends at 238 for
    // y = 119.
    QImage page(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb(x * 255 / 159, y * 2, (x * y) % 256));
    for (const char* colourSpace : {"Color", "Grayscale"}) {
        SCOPED_TRACE(colourSpace);
        WriterRun w;
        w.h.snapshot.mimageformat = outputmode::SinglePageJpeg;
        w.h.snapshot.mjpegcolorspace = QString::fromLatin1(colourSpace);
        w.h.snapshot.mquality = 80;
        InputState input = w.addInput(QStringLiteral("photo.png"));
        w.write(input, page, 150);

        const QByteArray jpeg = test::fileBytes(w.output("photo.JPG"));
        int dcTables = 0;
        for (const test::JpegSegment& s : test::jpegSegments(jpeg))
            if (s.marker == 0xC4 && !s.data.isEmpty() && uchar(s.data[0]) == 0x00) {
                // The table's first byte holds its class and number, and 0x00 is DC table 0, used
                // for luminance. The 16 bytes after it count the codes of each length from 1 to 16
                // bits.
                ++dcTables;
                EXPECT_EQ(s.data.mid(1, 16), standardDcBits);
            }
        // Without this count, a file in which no such table was found would pass, since the
        // comparison inside the loop would never run.
        EXPECT_EQ(dcTables, 1);

        // The reference has the same page, quality and colour choice, with the writer's other
        // options left at their defaults, so the Huffman tables are free to differ while the
        // coefficients should not.
        platform::JpegWriteOptions optimised;
        optimised.quality = 80;
        optimised.grayscale = QByteArray(colourSpace) == "Grayscale";
        QBuffer reference;
        reference.open(QIODevice::WriteOnly);
        ASSERT_TRUE(platform::JpegWriter::write(page, reference, optimised).ok());
        // Closing and reopening the buffer changes it from writing to reading and puts the
        // position back at the start, where the reader must begin.
        reference.close();
        reference.open(QIODevice::ReadOnly);
        QBuffer written;
        written.setData(jpeg);
        written.open(QIODevice::ReadOnly);
        const auto ours = platform::JpegReader::read(written);
        const auto theirs = platform::JpegReader::read(reference);
        ASSERT_TRUE(ours.ok() && theirs.ok());
        // Huffman coding loses nothing, so equal coefficients must decode to exactly equal pixels;
        // no tolerance is needed even though JPEG itself is lossy.
        EXPECT_EQ(ours.image, theirs.image);
        EXPECT_NE(jpeg, reference.data());
    }
}

TEST(SinglePagePng, GrayOrRgbByTheColourSpace)
{
    struct Case
    {
        const char* colourSpace;
        int colourType;  // IHDR: 0 gray, 2 RGB
    };
    const Case cases[] = {{"Color", 2}, {"Grayscale", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colourSpace);
        WriterRun w;
        w.h.snapshot.mimageformat = outputmode::SinglePagePng;
        w.h.snapshot.mjpegcolorspace = QString::fromLatin1(c.colourSpace);
        InputState input = w.addInput(QStringLiteral("scan.tif"));
        // The page goes in with an alpha channel. Colour type 2 in the result shows that the file
        // is plain RGB, as RGB with alpha would be type 6.
        w.write(input, colourPage().convertToFormat(QImage::Format_ARGB32));

        const QByteArray png = test::fileBytes(w.output("scan.PNG"));
        // Guards the fixed offsets below. A PNG starts with 8 signature bytes and a 4-byte length,
        // so the chunk name is at 12, width and height at 16 and 20, bit depth at 24 and colour
        // type at 25.
        ASSERT_GT(png.size(), 26);
        EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
        EXPECT_EQ(uchar(png[24]), 8);
        EXPECT_EQ(uchar(png[25]), c.colourType);
        EXPECT_EQ(QImage(w.output("scan.PNG")).size(), QSize(40, 30));
        EXPECT_EQ(w.log(), QStringLiteral("scan.PNG has been Saved\n"));
    }
}

TEST(SinglePageHeic, DecodesWithLibheif)
{
    // The HEVC encoder is an optional part of libheif, so its absence says nothing about the
    // writer and the test is skipped, not failed.
    if (!platform::HeicWriter::encoderAvailable())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    WriterRun w;
    w.h.snapshot.mimageformat = outputmode::SinglePageHeic;
    InputState input = w.addInput(QStringLiteral("photo.jpg"));
    w.write(input, colourPage(64, 48));

    heif_context* ctx = heif_context_alloc();
    const QByteArray path = QFile::encodeName(w.output("photo.HEIC"));
    ASSERT_EQ(heif_context_read_from_file(ctx, path.constData(), nullptr).code, heif_error_Ok);
    heif_image_handle* handle = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(ctx, &handle).code, heif_error_Ok);
    heif_image* image = nullptr;
    // Decoding to RGB makes libheif go through the coded picture, not only the headers. A failed
    // decode is recorded without leaving the test, so the releases below still run.
    EXPECT_EQ(
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
            .code,
        heif_error_Ok);
    EXPECT_EQ(heif_image_handle_get_width(handle), 64);
    EXPECT_EQ(heif_image_handle_get_height(handle), 48);
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(ctx);
    EXPECT_EQ(w.log(), QStringLiteral("photo.HEIC has been Saved\n"));
}

TEST(CustomPageFormat, ColourPagesTakeCformatTheOthersBformat)
{
    // One input with a colour page and a gray page makes two files of different formats in the
    // same run. The fax code set here applies only to the TIFF; the PNG must still come out as
    // RGB, colour type 2.
    WriterRun w;
    w.h.snapshot.mimageformat = outputmode::CustomPageFormat;
    w.h.snapshot.cformat = QStringLiteral("PNG");
    w.h.snapshot.bformat = QStringLiteral("TIFF");
    w.h.snapshot.mtiffcompression = TiffCompression::CcittG4;
    InputState input = w.addInput(QStringLiteral("scan.pdf"), 2);
    w.write(input, colourPage(), 150, true, 1, 2);
    w.write(input, grayPage(), 150, false, 2, 2);

    const QByteArray png = test::fileBytes(w.output("scan 1.PNG"));
    ASSERT_GT(png.size(), 26);
    EXPECT_EQ(uchar(png[25]), 2);
    const test::TiffDirectory tiff = test::tiffDirectories(w.output("scan 2.TIF")).value(0);
    EXPECT_EQ(tiff.compression, 4);
    // The newest line comes first in the log, so page 2 stands above page 1 although it was
    // written later.
    EXPECT_EQ(w.log(), QStringLiteral("scan 2.TIF has been Saved\nscan 1.PNG has been Saved\n"));
}

// Only a file that exists is reported saved; a file that could not be written gets a line
// of its own and leaves nothing behind.
TEST(WriterFailures, AFileNotWrittenIsNeverReportedSaved)
{
    struct Case
    {
        const char* label;
        QString mode;
        const char* cformat;
        bool removeFolder;
        const char* name;
    };
    // The first four rows fail because the folder is absent, the last because GIF has no writer
    // although the folder exists. That last page never gets a suffix, so its message names plain
    // "scan".
    const Case cases[] = {
        {"JPEG into a missing folder", outputmode::SinglePageJpeg, "", true, "scan.JPG"},
        {"PNG into a missing folder", outputmode::SinglePagePng, "", true, "scan.PNG"},
        {"TIFF into a missing folder", outputmode::SinglePageTiff, "", true, "scan.TIF"},
        {"HEIC into a missing folder", outputmode::SinglePageHeic, "", true, "scan.HEIC"},
        {"a page format without a writer", outputmode::CustomPageFormat, "GIF", false, "scan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriterRun w;
        w.h.snapshot.mimageformat = c.mode;
        w.h.snapshot.cformat = QString::fromLatin1(c.cformat);
        // A path below the output folder that is never created. The parent does exist, so the
        // check for an empty folder further down also catches a writer that creates "gone" by
        // itself.
        const QString missing = w.out.file(QStringLiteral("gone"));
        if (c.removeFolder)
            w.h.snapshot.msavein = missing;
        InputState input = w.addInput(QStringLiteral("scan.jpg"));
        w.write(input, colourPage());

        const QString line = w.log();
        // Only the start is compared, because the reason after the colon differs from case to
        // case.
        EXPECT_TRUE(line.startsWith(QStringLiteral("Unable to Save ") + c.name + ": "))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("has been Saved")));
        EXPECT_EQ(line.count(QLatin1Char('\n')), 1);
        EXPECT_TRUE(test::folderEntries(w.out.path()).isEmpty());
        // The page lost is its input's failure, on the error list.
        EXPECT_EQ(w.h.status.errorlist(),
                  QLatin1Char('\n') + w.in.path() + QStringLiteral("/scan.jpg"));
    }
}

// The source's date is set last, after the metadata step and the 48-bit rewrite, which
// both replace the file.
TEST(KeepDates, TheOutputKeepsTheSourcesModificationDate)
{
    struct Case
    {
        const char* label;
        QString mode;
        bool includeExif;
        bool depth48;
        const char* output;
    };
    // The rows pair the later steps that rewrite a file: source tags or the resolution stamp, with
    // and without the 48-bit rewrite. Any of them running after the date was set would leave the
    // current time on the output.
    const Case cases[] = {
        {"TIFF, source tags and 48-bit", outputmode::SinglePageTiff, true, true, "scan.TIF"},
        {"TIFF, resolution stamp and 48-bit", outputmode::SinglePageTiff, false, true, "scan.TIF"},
        {"JPEG with source tags", outputmode::SinglePageJpeg, true, false, "scan.JPG"},
        {"PNG with the resolution stamp", outputmode::SinglePagePng, false, false, "scan.PNG"},
    };
    // A date years in the past cannot be confused with the moment the output is written.
    const QDateTime sourceDate(QDate(2004, 5, 6), QTime(7, 8, 9));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriterRun w;
        w.h.snapshot.mimageformat = c.mode;
        w.h.snapshot.mkeepdates = true;
        w.h.snapshot.mincludeexif = c.includeExif;
        w.h.snapshot.mcolordepth48 = c.depth48;
        const QString source = test::makeJpeg(w.in.file(QStringLiteral("scan.jpg")));
        // The source must be on disk with its old date before the page is written, because that is
        // the date the output is to take over.
        ASSERT_TRUE(platform::FileDates::setModified(source, sourceDate));
        InputState input = w.addInput(QStringLiteral("scan.jpg"));
        w.write(input, colourPage());

        const QString out = w.output(c.output);
        EXPECT_EQ(QFileInfo(out).lastModified(), sourceDate);
        // Confirms that the 48-bit rewrite really took place: three samples of 16 bits. Otherwise
        // the date could survive simply because nothing had replaced the file.
        if (c.depth48) {
            const test::TiffDirectory d = test::tiffDirectories(out).value(0);
            EXPECT_EQ(d.bitsPerSample, 16);
            EXPECT_EQ(d.samplesPerPixel, 3);
        }
        EXPECT_EQ(w.log(), QString::fromLatin1(c.output) + QStringLiteral(" has been Saved\n"));
    }
}

// The whole driver on real files, one single-page run per format family.
TEST(SinglePageDriver, EveryListedPageBecomesItsOwnSavedFile)
{
    TempDir in, out;
    test::makePng(in.file(QStringLiteral("photo.png")));
    test::TiffOptions twoPages;
    twoPages.pages = 2;
    test::makeTiff(in.file(QStringLiteral("scan.tif")), twoPages);
    test::makeJpeg(in.file(QStringLiteral("shot.jpg")));

    struct Case
    {
        QString mode;
        TiffCompression compression;
        QStringList outputs;
    };
    // Both runs list the same inputs, and four files are expected from three inputs because the
    // TIFF has two pages.
    const Case cases[] = {
        {outputmode::SinglePageJpeg,
         TiffCompression::None,
         {"photo.JPG", "scan 1.JPG", "scan 2.JPG", "shot.JPG"}},
        {outputmode::SinglePageTiff,
         TiffCompression::CcittG4,
         {"photo.TIF", "scan 1.TIF", "scan 2.TIF", "shot.TIF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        const TempDir saveIn;
        ConversionSnapshot snap;
        snap.mimageformat = c.mode;
        snap.msavein = saveIn.path() + QLatin1Char('/');
        // The page number appears only for the input with several pages: scan.tif gives "scan 1"
        // and "scan 2", while photo.png gives plain "photo" with no trailing space. A padding of 1
        // adds no leading zeros.
        snap.msinglenameformat = QStringLiteral("{Filename} {PageNo}");
        snap.mzeropadding = 1;
        snap.mquality = 80;
        snap.mjpegcolorspace = QStringLiteral("Color");
        snap.mtiffcompression = c.compression;
        // The choices are parsed once the snapshot's fields are filled in and before the driver
        // takes it.
        parseChoices(snap);
        JobTable table;
        table.appendRow(test::jobRow(QStringLiteral("photo.png"), 1, in.path()));
        table.appendRow(test::jobRow(QStringLiteral("scan.tif"), 2, in.path()));
        table.appendRow(test::jobRow(QStringLiteral("shot.jpg"), 1, in.path()));
        JobStatus status;
        EngineEnvironment env;
        env.softwareText = QStringLiteral("Quorvane v5.1.9");
        ConversionDriver(snap, table, status, env).processall();

        // Progress counts inputs, not pages: three rows give 3 although four files are written.
        EXPECT_EQ(status.nowvalue(), 3);
        const QString log = status.texttoadd();
        // The whole folder listing is compared, so a leftover temporary file fails the test as
        // surely as a lost page.
        EXPECT_EQ(test::folderEntries(saveIn.path()), c.outputs) << log.toStdString();
        for (const QString& name : c.outputs)
            EXPECT_TRUE(log.contains(name + QStringLiteral(" has been Saved\n")))
                << name.toStdString();
        // Together with the search for each name above, this rules out a page reported twice or a
        // report for a file that is not expected.
        EXPECT_EQ(log.count(QStringLiteral(" has been Saved")), c.outputs.size());
        if (c.mode == outputmode::SinglePageTiff) {
            // The PNG input's RGB page is LZW RGB; the later inputs keep CCITT G4.
            EXPECT_EQ(test::tiffDirectories(saveIn.file("photo.TIF")).value(0).compression, 5);
            EXPECT_EQ(test::tiffDirectories(saveIn.file("scan 2.TIF")).value(0).compression, 4);
            EXPECT_EQ(test::tiffDirectories(saveIn.file("shot.TIF")).value(0).compression, 4);
        }
    }
}

// An output name taken by a symbolic link: the link is replaced by the new file, which gets
// a new file's mode, and whatever it pointed to outside the save-in folder stays as it was.
TEST(OutputsOverLinks, EveryWriterReplacesTheLinkNotWhatItPointsTo)
{
    struct Case
    {
        QString mode;
        const char* output;
    };
    const Case cases[] = {
        {outputmode::SinglePageJpeg, "scan.JPG"},
        {outputmode::SinglePagePng, "scan.PNG"},
        {outputmode::SinglePageHeic, "scan.HEIC"},
        {outputmode::SinglePageTiff, "scan.TIF"},
        {outputmode::TextFiles, "scan.TXT"},
        {outputmode::OneFileOneMultipageTiff, "scan.TIF"},
        {outputmode::MergeMultipageTiff, "Combine.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        // Only this row is passed over; skipping the whole test would also lose the formats after
        // it.
        if (c.mode == outputmode::SinglePageHeic && !platform::HeicWriter::encoderAvailable())
            continue;
        WriterRun w;
        w.h.snapshot.mimageformat = c.mode;
        const TempDir elsewhere;
        const QString outside = test::writeFile(elsewhere.file(QStringLiteral("kept")), "outside");
        const QString path = w.output(c.output);
        ASSERT_TRUE(QFile::link(outside, path));
        // A new file's usual mode 0666 less the mask 027 gives 0640, the mode checked below. An
        // uncommon mask makes it visible if the output kept some other mode, such as the
        // owner-only 0600 often given to temporary files.
        const test::ScopedUmask umask(027);
        InputState input = w.addInput(QStringLiteral("scan.jpg"));
        // The text mode writes this and not the picture, so it has to be set for that row to have
        // any content.
        input.documentText = QStringLiteral("some text");
        w.write(input, colourPage());
        // Every mode goes through the same three steps, page, input and run, so that a file
        // completed only at the end of its input or of the run is also finished before the checks.
        w.finish(input);
        w.closeRun();

        EXPECT_EQ(test::fileBytes(outside), QByteArray("outside"));
        // isSymLink looks at the name itself, while size and mode follow a link. This check makes
        // sure that the two after it describe the new file and not the one outside.
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_GT(QFileInfo(path).size(), 0);
        EXPECT_EQ(test::fileMode(path), 0640);
        EXPECT_EQ(test::folderEntries(w.out.path()), QStringList{c.output});
        // Only the first line is fixed here; a mode may add further lines after it.
        EXPECT_TRUE(
            w.log().startsWith(QString::fromLatin1(c.output) + QStringLiteral(" has been Saved\n")))
            << w.log().toStdString();
    }
}

}  // namespace
}  // namespace qrvn
