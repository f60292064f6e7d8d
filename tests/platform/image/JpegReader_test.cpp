/*
 * Checks how JPEG data becomes an image plus metadata, and how it is refused when it is damaged,
 * of another format or too large. Small files are generated per test, mostly into a temporary
 * directory, then passed to the reader through read(), probe() or check(), and the result's error,
 * info and image are compared with expected values. Parameterised suites pair one test body with a
 * table of named rows, so a new situation usually needs a new row only. ExifIfd0::parse() is also
 * tested directly on raw blocks, without a JPEG around them. Results are asserted ok, or of the
 * right size and format, before code that depends on that goes on.
 */
#include "platform/image/JpegReader.h"

#include "platform/image/BoxReducer.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

namespace qrvn::platform {
namespace {

using test::ExifBuilder;
using test::JpegFixture;
using test::TempDir;
using Source = JpegResolution::Source;

// TIFF tag numbers as they appear in the first directory (IFD0) of an EXIF block.
constexpr quint16 kXResolution = 282;
constexpr quint16 kYResolution = 283;
constexpr quint16 kResolutionUnit = 296;
constexpr quint16 kCopyright = 33432;

// Returns the largest difference in red, green or blue and ignores alpha. For example (10, 20, 30)
// against (12, 15, 30) gives 5. Taking the largest rather than the sum means one badly wrong
// channel cannot hide behind two good ones.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// --- decoding -------------------------------------------------------------------------

struct DecodeCase
{
    const char* name;
    JpegFixture fixture;
    // The colour space stored in the file, not the one delivered: an RGB fixture is stored as
    // YCbCr, and the CMYK and YCCK rows still decode to RGB32.
    JpegInfo::ColourSpace colourSpace;
    QImage::Format format;
};

// Rows print by name in test listings.
void PrintTo(const DecodeCase& row, std::ostream* os)
{
    *os << row.name;
}

class JpegReaderDecode : public testing::TestWithParam<DecodeCase>
{
};

// Decodes each layout at full size and samples two points instead of comparing whole pictures,
// since JPEG is lossy and has no exact expected pixels.
TEST_P(JpegReaderDecode, GivesThePictureInItsPromisedFormat)
{
    const DecodeCase& c = GetParam();
    TempDir dir;
    const JpegReadResult r = JpegReader::read(test::makeJpeg(dir.file("in.jpg"), c.fixture));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.info.colourSpace, c.colourSpace);
    EXPECT_EQ(r.info.progressive, c.fixture.progressive);
    // Format and size stop the test on failure, because the pixel positions below are computed
    // from the fixture's size and would lie outside a smaller image.
    ASSERT_EQ(r.image.format(), c.format);
    ASSERT_EQ(r.image.size(), QSize(c.fixture.width, c.fixture.height));

    // The fill away from the black top-left quarter, and the black block itself.
    const int w = c.fixture.width, h = c.fixture.height;
    // A grey picture has one value per pixel, which pixel() returns in all three channels. The
    // expected colour is therefore the fill's qGray() value repeated three times, not the fill
    // itself.
    const QRgb expectedFill = c.format == QImage::Format_Grayscale8
                                  ? qRgb(qGray(c.fixture.fill.rgb()), qGray(c.fixture.fill.rgb()),
                                         qGray(c.fixture.fill.rgb()))
                                  : c.fixture.fill.rgb();
    // Both points keep clear of the edge between block and fill, where compression smears the
    // colours. At 64 x 48 they are (48, 36) and (8, 6); at 33 x 17 they are (24, 12) and (4, 2).
    // The tolerance of 8 levels absorbs the compression loss.
    EXPECT_LE(channelDistance(r.image.pixel(3 * w / 4, 3 * h / 4), expectedFill), 8);
    EXPECT_LE(channelDistance(r.image.pixel(w / 8, h / 8), qRgb(0, 0, 0)), 8);
    if (c.format == QImage::Format_RGB32) {
        EXPECT_EQ(qAlpha(r.image.pixel(3 * w / 4, 3 * h / 4)), 255);
    }
}

// A picture longer than maxSide comes out as the whole picture reduced by area averaging,
// row by row while it is decoded, in the same format and with the same resolution.
TEST_P(JpegReaderDecode, ReducesAPictureLongerThanMaxSide)
{
    const DecodeCase& c = GetParam();
    JpegFixture f = c.fixture;
    // JFIF unit 1 means dots per inch, so both pictures have a definite resolution of 300 dpi to
    // compare at the end.
    f.jfifUnit = 1;
    f.jfifX = f.jfifY = 300;
    TempDir dir;
    const QString path = test::makeJpeg(dir.file("in.jpg"), f);
    const JpegReadResult whole = JpegReader::read(path);
    ASSERT_TRUE(whole.ok()) << whole.message.toStdString();
    JpegReadOptions options;
    // The limit is inclusive: a longer side exactly equal to maxSide must leave the picture
    // untouched, pixel for pixel.
    options.maxSide = std::max(f.width, f.height);
    EXPECT_EQ(JpegReader::read(path, options).image, whole.image) << "a picture that fits";

    // Integer halving, so 64 gives a limit of 32 and the odd width 33 gives 16, which exercises a
    // reduction by a factor that is not whole.
    options.maxSide = std::max(f.width, f.height) / 2;
    const JpegReadResult r = JpegReader::read(path, options);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    // The info keeps describing the file, so its width stays at the original value although the
    // returned image is smaller.
    EXPECT_EQ(r.info.width, f.width);
    const QSize size = BoxReducer::reducedSize(f.width, f.height, options.maxSide);
    // The reference picture is built by running the fully decoded image through the same reducer.
    // Both paths start from the same decoded samples, so the comparison can be exact, unlike the
    // tolerance needed against the fixture's colours.
    QImage expected(size, whole.image.format());
    // Bytes per pixel serve as the channel count: 4 for RGB32, whose unused byte is reduced along
    // with the colours, and 1 for grey.
    const int channels = whole.image.depth() / 8;
    BoxReducer reducer(f.width, f.height, size.width(), size.height(), channels,
                       BoxReducer::imageSink(expected, channels, false));
    // Holds one row of samples widened from 8 to 16 bits for addRow(). Its length is width times
    // channels, not bytesPerLine(), so padding at the end of a scan line is never copied.
    std::vector<quint16> values(size_t(f.width) * channels);
    // Rows must go in from top to bottom, one call for each source row. No finishing call follows,
    // so the last addRow() has to complete the reference picture.
    for (int y = 0; y < f.height; ++y) {
        const uchar* row = whole.image.constScanLine(y);
        std::copy(row, row + values.size(), values.begin());
        reducer.addRow(values.data());
    }
    // Converting first lets the pixels be compared whatever the format; the format itself is
    // checked separately on the next line.
    EXPECT_EQ(r.image.convertToFormat(expected.format()), expected);
    EXPECT_EQ(r.image.format(), c.format);
    EXPECT_EQ(r.image.dotsPerMeterX(), whole.image.dotsPerMeterX());
}

// Builds a table entry's fixture and leaves the remaining fields, such as the fill colour and
// markers, at their defaults.
JpegFixture fixture(JpegFixture::Colour colour, bool progressive = false, int width = 64,
                    int height = 48)
{
    JpegFixture f;
    f.colour = colour;
    f.progressive = progressive;
    f.width = width;
    f.height = height;
    return f;
}

using CS = JpegInfo::ColourSpace;
using FC = JpegFixture::Colour;
// The 33 x 17 row has sides that are not multiples of the 8 x 8 JPEG block, so the padding in the
// last blocks must be cropped. The two CMYK rows differ in whether the ink values are stored
// inverted, yet must give the same colours. Row names become part of the test names, so they must
// be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Layouts, JpegReaderDecode,
    testing::Values(
        DecodeCase{"Gray", fixture(FC::Gray), CS::Gray, QImage::Format_Grayscale8},
        DecodeCase{"Rgb", fixture(FC::Rgb), CS::YCbCr, QImage::Format_RGB32},
        DecodeCase{"ProgressiveRgb", fixture(FC::Rgb, true), CS::YCbCr, QImage::Format_RGB32},
        DecodeCase{"ProgressiveGray", fixture(FC::Gray, true), CS::Gray, QImage::Format_Grayscale8},
        DecodeCase{"OddSize", fixture(FC::Rgb, false, 33, 17), CS::YCbCr, QImage::Format_RGB32},
        DecodeCase{"AdobeInvertedCmyk", fixture(FC::CmykAdobe), CS::Cmyk, QImage::Format_RGB32},
        DecodeCase{"PlainCmyk", fixture(FC::CmykPlain), CS::Cmyk, QImage::Format_RGB32},
        DecodeCase{"AdobeYcck", fixture(FC::Ycck), CS::Ycck, QImage::Format_RGB32}),
    [](const auto& info) { return std::string(info.param.name); });

// --- resolution -----------------------------------------------------------------------

struct ResolutionCase
{
    const char* name;
    int jfifUnit;  // -1: no JFIF marker
    int jfifX;
    int jfifY;
    QByteArray exif;  // APP1 payload, empty for none
    // Which marker the resolution must come from; None goes with 0 for both dpi values.
    Source source;
    double xDpi;
    double yDpi;
};

// Rows print by name in test listings.
void PrintTo(const ResolutionCase& row, std::ostream* os)
{
    *os << row.name;
}

class JpegReaderResolution : public testing::TestWithParam<ResolutionCase>
{
};

// Checks that probe() and read() agree on the resolution and on its source, although only read()
// decodes the picture.
TEST_P(JpegReaderResolution, ReportsDotsPerInchOrNone)
{
    const ResolutionCase& c = GetParam();
    JpegFixture f;
    f.jfifUnit = c.jfifUnit;
    f.jfifX = c.jfifX;
    f.jfifY = c.jfifY;
    f.app1 = c.exif;
    TempDir dir;
    const QString path = test::makeJpeg(dir.file("in.jpg"), f);

    const JpegReadResult probed = JpegReader::probe(path);
    ASSERT_TRUE(probed.ok()) << probed.message.toStdString();
    EXPECT_TRUE(probed.image.isNull());
    EXPECT_EQ(probed.info.resolution.source, c.source);
    EXPECT_NEAR(probed.info.resolution.xDpi, c.xDpi, 1e-9);
    EXPECT_NEAR(probed.info.resolution.yDpi, c.yDpi, 1e-9);

    // The decoded picture carries the same resolution.
    const JpegReadResult read = JpegReader::read(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.info.resolution.source, c.source);
    // QImage stores whole dots per metre, so the dpi is divided by 0.0254 and rounded: 300 dpi
    // becomes 11811. Without a source there is no expected value to compare.
    if (c.source != Source::None) {
        EXPECT_EQ(read.image.dotsPerMeterX(), qRound(c.xDpi / 0.0254));
    }
}

// Builds an EXIF payload with the same fraction, num / den, for both axes. The unit follows TIFF:
// 1 is none, 2 is inch, 3 is centimetre; 0 leaves the tag out altogether.
QByteArray exifResolution(quint32 num, quint32 den, int unit, bool bigEndian = false)
{
    ExifBuilder b(bigEndian);
    b.rational(kXResolution, num, den).rational(kYResolution, num, den);
    if (unit > 0)
        b.shortValue(kResolutionUnit, quint16(unit));
    return b.app1();
}

// Densities per centimetre are multiplied by 2.54: 118 gives 299.72 dpi and 100 gives 254. JFIF
// unit 0 is only an aspect ratio, so even 72 x 72 yields no resolution. EXIF takes precedence when
// usable; a unit of 1 or a zero denominator makes it unusable, and then JFIF counts if it has a
// real unit. A missing EXIF unit is taken as inches.
INSTANTIATE_TEST_SUITE_P(
    Sources, JpegReaderResolution,
    testing::Values(
        ResolutionCase{"NoMarkers", -1, 0, 0, {}, Source::None, 0, 0},
        ResolutionCase{"JfifPerInch", 1, 300, 300, {}, Source::Jfif, 300, 300},
        ResolutionCase{"JfifAnisotropic", 1, 200, 100, {}, Source::Jfif, 200, 100},
        ResolutionCase{"JfifPerCentimetre", 2, 118, 118, {}, Source::Jfif, 118 * 2.54, 118 * 2.54},
        ResolutionCase{"JfifAspectRatioOnly", 0, 1, 1, {}, Source::None, 0, 0},
        ResolutionCase{"JfifAspectRatio72IsNoResolution", 0, 72, 72, {}, Source::None, 0, 0},
        ResolutionCase{"ExifWinsOverJfif", 1, 72, 72, exifResolution(300, 1, 2), Source::Exif, 300,
                       300},
        ResolutionCase{"ExifWithoutUnitIsInches", -1, 0, 0, exifResolution(240, 1, 0), Source::Exif,
                       240, 240},
        ResolutionCase{"ExifPerCentimetre", -1, 0, 0, exifResolution(100, 1, 3), Source::Exif, 254,
                       254},
        ResolutionCase{"ExifFraction", -1, 0, 0, exifResolution(2999, 10, 2), Source::Exif, 299.9,
                       299.9},
        ResolutionCase{"ExifBigEndian", -1, 0, 0, exifResolution(600, 1, 2, true), Source::Exif,
                       600, 600},
        ResolutionCase{"ExifUnitNoneFallsBackToJfif", 1, 96, 96, exifResolution(300, 1, 1),
                       Source::Jfif, 96, 96},
        ResolutionCase{"ExifZeroDenominatorFallsBackToJfif", 1, 150, 150, exifResolution(300, 0, 2),
                       Source::Jfif, 150, 150},
        ResolutionCase{"ExifZeroDenominatorAlone", -1, 0, 0, exifResolution(300, 0, 2),
                       Source::None, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- copyright ------------------------------------------------------------------------

struct CopyrightCase
{
    const char* name;
    QByteArray app1;
    QString expected;  // null: no copyright
};

// Rows print by name in test listings.
void PrintTo(const CopyrightCase& row, std::ostream* os)
{
    *os << row.name;
}

class JpegReaderCopyright : public testing::TestWithParam<CopyrightCase>
{
};

TEST_P(JpegReaderCopyright, ReadsIfd0Copyright)
{
    const CopyrightCase& c = GetParam();
    JpegFixture f;
    f.jfifUnit = 1;
    f.app1 = c.app1;
    TempDir dir;
    const JpegReadResult r = JpegReader::read(test::makeJpeg(dir.file("in.jpg"), f));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.info.copyright.isNull(), c.expected.isNull());
    EXPECT_EQ(r.info.copyright, c.expected);
}

QByteArray copyrightApp1(const QByteArray& text, bool bigEndian = false)
{
    return ExifBuilder(bigEndian).rational(kXResolution, 72, 1).ascii(kCopyright, text).app1();
}

// Texts with an inner NUL pass their length explicitly, as the constructor would otherwise stop
// there: 8 + 1 + 9 = 18 bytes for the two names. The NUL separates photographer from editor; the
// parts are joined with "; " and a blank photographer is dropped without leaving a separator. "ab"
// is short enough for the entry's own 4-byte value field. Bytes that are not valid UTF-8, such as
// a lone A9, are read as Latin-1.
INSTANTIATE_TEST_SUITE_P(
    Texts, JpegReaderCopyright,
    testing::Values(
        CopyrightCase{"NoApp1", {}, QString()},
        CopyrightCase{"ExifWithoutCopyright", exifResolution(300, 1, 2), QString()},
        CopyrightCase{"LittleEndian", copyrightApp1("(c) 2024 Example Ltd"),
                      "(c) 2024 Example Ltd"},
        CopyrightCase{"BigEndian", copyrightApp1("(c) Big Endian", true), "(c) Big Endian"},
        CopyrightCase{"InlineValue", copyrightApp1("ab"), "ab"},
        CopyrightCase{"PhotographerAndEditor", copyrightApp1(QByteArray("Photo Co\0Editor Co", 18)),
                      "Photo Co; Editor Co"},
        CopyrightCase{"EditorOnly", copyrightApp1(QByteArray(" \0Editor Co", 11)), "Editor Co"},
        CopyrightCase{"Blank", copyrightApp1(" "), QStringLiteral("")},
        CopyrightCase{"Utf8", copyrightApp1("\xC2\xA9 M\xC3\xBCller"),
                      QString::fromUtf8("\xC2\xA9 M\xC3\xBCller")},
        CopyrightCase{"Latin1", copyrightApp1("\xA9 1999 Caf\xE9"),
                      QString::fromUtf8("\xC2\xA9 1999 Caf\xC3\xA9")},
        CopyrightCase{"XmpApp1IsNotExif",
                      QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41), QString()},
        CopyrightCase{"BrokenExifStillDecodes",
                      ExifBuilder().rawEntry(kCopyright, 2, 50, 0xFFFFFF00).app1(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// --- malformed EXIF blocks ------------------------------------------------------------

struct ExifCase
{
    const char* name;
    // The block starting at its TIFF header, without the prefix that an APP1 payload carries.
    QByteArray tiff;
    // Tells whether the header and directory could be used. Faulty entries leave it true and
    // merely keep their own fields unset.
    bool valid;
    // 0 when the tag is absent and -1 when its value is out of range.
    int unit;
    double xResolution;
    QString copyright;
};

// Rows print by name in test listings.
void PrintTo(const ExifCase& row, std::ostream* os)
{
    *os << row.name;
}

class ExifIfd0Malformed : public testing::TestWithParam<ExifCase>
{
};

// Feeds damaged blocks to the parser and checks that one bad entry costs only its own value, while
// a bad header or directory offset makes the whole block invalid.
TEST_P(ExifIfd0Malformed, ReadsWhatIsSoundAndNothingOutside)
{
    const ExifCase& c = GetParam();
    // A private copy, so a read past the end would touch memory the sanitizers watch.
    const QByteArray bytes(c.tiff.constData(), c.tiff.size());
    const ExifIfd0 exif = ExifIfd0::parse(bytes);
    EXPECT_EQ(exif.valid, c.valid);
    EXPECT_EQ(exif.resolutionUnit, c.unit);
    EXPECT_DOUBLE_EQ(exif.xResolution, c.xResolution);
    EXPECT_EQ(exif.copyright, c.copyright);
    EXPECT_EQ(exif.copyright.isNull(), c.copyright.isNull());
}

// Overwrites the directory's entry count. The block is taken by value, so the shared kSound stays
// unchanged. The fixed position holds only while the directory directly follows the 8-byte header.
QByteArray withEntryCount(QByteArray tiff, quint16 count)
{
    tiff[8] = char(count & 0xFF);  // little-endian count at the IFD0 offset 8
    tiff[9] = char(count >> 8);
    return tiff;
}

// Overwrites bytes 4 to 7 of the header, the directory offset, lowest byte first: an offset of 2
// becomes 02 00 00 00.
QByteArray withIfdOffset(QByteArray tiff, quint32 offset)
{
    for (int i = 0; i < 4; ++i)
        tiff[4 + i] = char((offset >> (8 * i)) & 0xFF);
    return tiff;
}

// Unit (inline value), XResolution and Copyright (both after the directory).
const QByteArray kSound = ExifBuilder()
                              .shortValue(kResolutionUnit, 2)
                              .rational(kXResolution, 300, 1)
                              .ascii(kCopyright, "Sound text")
                              .tiff();

// The cut at 8 + 2 + 12 + 6 = 28 bytes keeps the header, the count, the unit entry and half of the
// next one, so only the unit survives. Two rows aim at 32-bit wrap-around: offset 8 plus length
// 0xFFFFFFFF would wrap to 7, and 0x20000000 rationals of 8 bytes would wrap to 0, both seeming to
// fit. rawEntry() takes tag, type, count and then value or offset; types 2, 3 and 5 are ASCII,
// SHORT and RATIONAL.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ExifIfd0Malformed,
    testing::Values(
        ExifCase{"Sound", kSound, true, 2, 300, "Sound text"},
        ExifCase{"Empty", QByteArray(), false, 0, 0, QString()},
        ExifCase{"HeaderOnly", kSound.left(8), false, 0, 0, QString()},
        ExifCase{"BadByteOrder", "XX" + kSound.mid(2), false, 0, 0, QString()},
        ExifCase{"IfdOffsetBeyondEnd", withIfdOffset(kSound, 0xFFFFFFF0u), false, 0, 0, QString()},
        ExifCase{"IfdOffsetIntoHeader", withIfdOffset(kSound, 2), false, 0, 0, QString()},
        ExifCase{"EntryCountBeyondEnd", withEntryCount(kSound, 0xFFFF), true, 2, 300, "Sound text"},
        ExifCase{"TruncatedInSecondEntry", kSound.left(8 + 2 + 12 + 6), true, 2, 0, QString()},
        ExifCase{"ValueOffsetBeyondEnd",
                 ExifBuilder().rawEntry(kCopyright, 2, 20, 0xFFFFFF00u).tiff(), true, 0, 0,
                 QString()},
        ExifCase{"ValueLengthOverflows",
                 ExifBuilder().rawEntry(kCopyright, 2, 0xFFFFFFFFu, 8).tiff(), true, 0, 0,
                 QString()},
        ExifCase{"RationalOffsetBeyondEnd",
                 ExifBuilder().rawEntry(kXResolution, 5, 1, 0x7FFFFFFFu).tiff(), true, 0, 0,
                 QString()},
        ExifCase{"RationalCountOverflows",
                 ExifBuilder().rawEntry(kXResolution, 5, 0x20000000u, 8).tiff(), true, 0, 0,
                 QString()},
        ExifCase{"ResolutionOfWrongType", ExifBuilder().rawEntry(kXResolution, 3, 1, 300).tiff(),
                 true, 0, 0, QString()},
        ExifCase{"UnitOutOfRange", ExifBuilder().shortValue(kResolutionUnit, 7).tiff(), true, -1, 0,
                 QString()},
        ExifCase{"UnknownType", ExifBuilder().rawEntry(kCopyright, 99, 4, 0x41414141u).tiff(), true,
                 0, 0, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// --- files that are not (whole) JPEGs -------------------------------------------------

struct BadFileCase
{
    const char* name;
    // Produces the file inside the given directory and returns its path. The missing-file row
    // returns a path without creating anything.
    std::function<QString(const TempDir&)> make;
    ImageReadError error;
    // Compared only in rows that expect WrongFormat.
    ImageFormatSniffer::Format detected;
};

// Rows print by name in test listings.
void PrintTo(const BadFileCase& row, std::ostream* os)
{
    *os << row.name;
}

class JpegReaderBadFile : public testing::TestWithParam<BadFileCase>
{
};

// Failure must be reported through the result, with a message and no image, and equally by read()
// and probe(). The faults in this table can therefore be found without decoding pixels.
TEST_P(JpegReaderBadFile, IsAnErrorResult)
{
    const BadFileCase& c = GetParam();
    TempDir dir;
    const QString path = c.make(dir);
    for (const JpegReadResult& r : {JpegReader::read(path), JpegReader::probe(path)}) {
        EXPECT_EQ(r.error, c.error) << r.message.toStdString();
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.image.isNull());
        EXPECT_FALSE(r.message.isEmpty());
        if (c.error == ImageReadError::WrongFormat) {
            EXPECT_EQ(r.detectedFormat, c.detected);
        }
    }
}

QString writeBytes(const TempDir& dir, const QByteArray& bytes)
{
    return test::writeFile(dir.file("x.jpg"), bytes);
}

// Keeps the leading part of the data, rounded down to whole bytes: 0.6 of 1001 bytes keeps 600.
QByteArray truncated(const QByteArray& bytes, double fraction)
{
    return bytes.left(qsizetype(bytes.size() * fraction));
}

using F = ImageFormatSniffer::Format;
// The three signature bytes alone are enough to be recognised as JPEG, so that row expects
// Truncated rather than WrongFormat. An empty file has an error of its own, apart from Truncated.
INSTANTIATE_TEST_SUITE_P(
    Files, JpegReaderBadFile,
    testing::Values(
        BadFileCase{"EmptyFile", [](const TempDir& d) { return writeBytes(d, {}); },
                    ImageReadError::EmptyFile, F::Jpeg},
        BadFileCase{"MissingFile", [](const TempDir& d) { return d.file("missing.jpg"); },
                    ImageReadError::CannotOpen, F::Jpeg},
        BadFileCase{"PngNamedJpg",
                    [](const TempDir& d) { return writeBytes(d, test::pngBytes({})); },
                    ImageReadError::WrongFormat, F::Png},
        BadFileCase{"TiffNamedJpg",
                    [](const TempDir& d) { return test::makeTiff(d.file("x.jpg")); },
                    ImageReadError::WrongFormat, F::Tiff},
        BadFileCase{"PdfNamedJpg",
                    [](const TempDir& d) { return test::makePdf(d.file("x.jpg"), 1); },
                    ImageReadError::WrongFormat, F::Pdf},
        BadFileCase{"PlainText",
                    [](const TempDir& d) { return writeBytes(d, "not a picture at all\n"); },
                    ImageReadError::WrongFormat, F::Unknown},
        BadFileCase{"SignatureOnly", [](const TempDir& d) { return writeBytes(d, "\xFF\xD8\xFF"); },
                    ImageReadError::Truncated, F::Jpeg},
        BadFileCase{"TruncatedInHeaders",
                    [](const TempDir& d) { return writeBytes(d, test::jpegBytes({}).left(200)); },
                    ImageReadError::Truncated, F::Jpeg},
        BadFileCase{"GarbageAfterSignature",
                    [](const TempDir& d) {
                        return writeBytes(d, "\xFF\xD8\xFF\x00" + QByteArray(64, '\x5A'));
                    },
                    ImageReadError::Corrupt, F::Jpeg}),
    [](const auto& info) { return std::string(info.param.name); });

// Truncation inside the pixel data is found only by decoding.
TEST(JpegReaderTruncated, InScanDataIsAnErrorNotAGreyPicture)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        JpegFixture f;
        // Large enough that a cut at 60 percent falls behind the headers, which is why probe()
        // still succeeds on the same file.
        f.width = 256;
        f.height = 256;
        f.progressive = progressive;
        TempDir dir;
        const QString path = writeBytes(dir, truncated(test::jpegBytes(f), 0.6));
        EXPECT_TRUE(JpegReader::probe(path).ok());
        const JpegReadResult r = JpegReader::read(path);
        EXPECT_EQ(r.error, ImageReadError::Truncated) << r.message.toStdString();
        EXPECT_TRUE(r.image.isNull());
    }
}

TEST(JpegReaderTruncated, MissingEndMarkerAfterCompleteDataStillDecodes)
{
    QByteArray bytes = test::jpegBytes({});
    // Makes sure that the two bytes removed next are exactly the end marker FF D9 and no pixel
    // data.
    ASSERT_TRUE(bytes.endsWith("\xFF\xD9"));
    bytes.chop(2);
    TempDir dir;
    EXPECT_TRUE(JpegReader::read(writeBytes(dir, bytes)).ok());
}

// A scan that runs out before the last row ends with the file's own end marker: read()
// shows the missing rows as grey unless asked for whole data, check() refuses it; whole
// files of every kind pass the check.
TEST(JpegReaderCheck, PassesWholeFilesOnly)
{
    JpegFixture progressive;
    progressive.progressive = true;
    JpegFixture gray;
    gray.colour = JpegFixture::Colour::Gray;
    JpegFixture cmyk;
    cmyk.colour = JpegFixture::Colour::CmykAdobe;
    const QByteArray whole = test::jpegBytes({});
    // FF DA is the start-of-scan marker. Its position lets the cut row below keep all headers and
    // lose most of the compressed data.
    const qsizetype scan = whole.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    const struct
    {
        const char* name;
        QByteArray bytes;
        // The expected verdict, for check() and for read() with wholeData alike. A missing end
        // marker alone still counts as whole, because no row is lost; cutting 40 bytes takes pixel
        // data too.
        bool whole;
    } cases[] = {
        {"baseline", whole, true},
        {"progressive", test::jpegBytes(progressive), true},
        {"gray", test::jpegBytes(gray), true},
        {"CMYK", test::jpegBytes(cmyk), true},
        {"without end marker", whole.left(whole.size() - 2), true},
        {"scan cut, end marker kept", whole.left(scan + 40) + whole.right(2), false},
        {"cut short", whole.left(whole.size() - 40), false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeBytes(dir, c.bytes);
        const JpegReadResult checked = JpegReader::check(path);
        EXPECT_EQ(checked.ok(), c.whole) << checked.message.toStdString();
        EXPECT_TRUE(checked.image.isNull());
        if (c.whole) {
            // 64 is the default fixture width. check() fills in the info even though it returns no
            // image.
            EXPECT_EQ(checked.info.width, 64);
        }
        JpegReadOptions options;
        // With this option read() must reach the same verdict as check(), including for the file
        // whose end marker hides the missing rows.
        options.wholeData = true;
        EXPECT_EQ(JpegReader::read(path, options).ok(), c.whole);
    }
}

// --- memory guard ---------------------------------------------------------------------

TEST(JpegReaderMemoryGuard, RefusesPicturesOverTheLimit)
{
    struct Row
    {
        const char* name;
        JpegFixture::Colour colour;
        bool progressive;
        // Passed on as maxDecodedBytes. The limit is inclusive: 80000 bytes pass at 80000 and fail
        // at 79999.
        qint64 limit;
        bool ok;
        // The default of 0 means no reduction, so rows that test full-size decoding leave it out.
        int maxSide = 0;
    };
    // 200 x 100: 80000 bytes as RGB32, 20000 as gray. A progressive file also needs its
    // coefficients (2 bytes per sample) in memory. Reduced to 100 x 50, only the reduced
    // picture counts: 20000 bytes as RGB32.
    const Row rows[] = {
        {"RgbAtTheLimit", JpegFixture::Colour::Rgb, false, 80000, true},
        {"RgbOverTheLimit", JpegFixture::Colour::Rgb, false, 79999, false},
        {"BaselineGrayUnderTheLimit", JpegFixture::Colour::Gray, false, 30000, true},
        {"ProgressiveGrayCoefficientsOverTheLimit", JpegFixture::Colour::Gray, true, 30000, false},
        {"ReducedRgbAtTheLimit", JpegFixture::Colour::Rgb, false, 20000, true, 100},
        {"ReducedRgbOverTheLimit", JpegFixture::Colour::Rgb, false, 19999, false, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JpegFixture f;
        f.width = 200;
        f.height = 100;
        f.colour = row.colour;
        f.progressive = row.progressive;
        QByteArray bytes = test::jpegBytes(f);
        // Reads through the QIODevice overload, so no file is needed. QBuffer works on the array
        // it points to, so bytes has to outlive it.
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        JpegReadOptions options;
        options.maxDecodedBytes = row.limit;
        options.maxSide = row.maxSide;
        const JpegReadResult r = JpegReader::read(buffer, options);
        EXPECT_EQ(r.ok(), row.ok) << r.message.toStdString();
        if (!row.ok) {
            // For the progressive grey row, 20000 samples at 2 bytes each need at least 40000
            // bytes for coefficients alone, over the limit of 30000 that the baseline version
            // passes.
            EXPECT_EQ(r.error, ImageReadError::TooLarge);
            EXPECT_TRUE(r.image.isNull());
            EXPECT_EQ(r.info.width, 200);  // the headers were read
        }
    }
}

}  // namespace
}  // namespace qrvn::platform
