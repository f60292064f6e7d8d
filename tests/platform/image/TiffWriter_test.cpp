/*
 * Writes small pages with TiffWriter and checks the resulting files from two sides: raw tags
 * through libtiff, and pixels through TiffReader. Pages are drawn in memory, paired with options
 * for one compression code, and written either in one step with writeFile() or through open(),
 * appendPage() and close(). The target may appear only at close(), so the failure tests look at
 * the folder listing as well as at the returned status. Every test works in its own temporary
 * folder, and one writer is reused for several files to show that nothing carries over.
 */
#include "platform/image/TiffWriter.h"

#include "platform/image/BilevelConversion.h"
#include "platform/image/TiffReader.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <memory>
#include <ostream>

namespace qrvn::platform {
namespace {

using test::TempDir;

// Four vertical stripes: black, gray 100, gray 160, white.
QImage stripes(int width = 64, int height = 48)
{
    // A new QImage has undefined pixels; the four fills together cover all of it.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // The last stripe takes what the division leaves over: a width of 64 gives four stripes of 16,
    // while 66 would give 16, 16, 16 and 18.
    const int q = width / 4;
    painter.fillRect(0, 0, q, height, QColor(0, 0, 0));
    painter.fillRect(q, 0, q, height, QColor(100, 100, 100));
    painter.fillRect(2 * q, 0, q, height, QColor(160, 160, 160));
    painter.fillRect(3 * q, 0, width - 3 * q, height, QColor(255, 255, 255));
    return image;
}

// The defaults mean "not found": -1 for the integers, 0 for the resolutions and a null string for
// the texts. A test can therefore expect a tag to be absent by comparing with -1.
struct Tags
{
    int compression = -1;
    int photometric = -1;
    int bitsPerSample = -1;
    int samplesPerPixel = -1;
    int fillOrder = -1;
    int rowsPerStrip = -1;
    float xResolution = 0;
    float yResolution = 0;
    int resolutionUnit = -1;
    QString software;
    QString copyright;
    QString dateTime;
    int subfileType = -1;
    int pageNumber = -1;
    int pageTotal = -1;
};

// Reads the tags of directory `index` straight from libtiff.
Tags readTags(const QString& path, int index = 0)
{
    Tags t;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    // A file that opens but lacks the directory must still be closed. Both failures return the
    // defaults, which match none of the compression or photometric values the tests expect.
    if (!tif || !TIFFSetDirectory(tif, tdir_t(index))) {
        if (tif)
            TIFFClose(tif);
        return t;
    }
    // TIFFGetField() takes untyped variable arguments and writes through the pointers it gets, so
    // each variable must have the width libtiff uses for that tag: 16 bits for most here, 32 for
    // the rows per strip and the subfile type.
    uint16_t v16 = 0;
    uint32_t v32 = 0;
    // TIFFGetField() returns 0 when it has no value for the tag; v16 would then still hold the
    // value of an earlier tag, so -1 is returned instead.
    auto get16 = [&](uint32_t tag) { return TIFFGetField(tif, tag, &v16) ? int(v16) : -1; };
    t.compression = get16(TIFFTAG_COMPRESSION);
    t.photometric = get16(TIFFTAG_PHOTOMETRIC);
    t.bitsPerSample = get16(TIFFTAG_BITSPERSAMPLE);
    t.samplesPerPixel = get16(TIFFTAG_SAMPLESPERPIXEL);
    t.fillOrder = get16(TIFFTAG_FILLORDER);
    t.resolutionUnit = get16(TIFFTAG_RESOLUTIONUNIT);
    if (TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &v32))
        t.rowsPerStrip = int(v32);
    if (TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &v32))
        t.subfileType = int(v32);
    uint16_t page = 0, total = 0;
    // This tag delivers two values in one call, the page index counted from 0 and the total.
    if (TIFFGetField(tif, TIFFTAG_PAGENUMBER, &page, &total)) {
        t.pageNumber = page;
        t.pageTotal = total;
    }
    // The result needs no check, because a missing resolution leaves the field at 0.
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &t.xResolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &t.yResolution);
    // The text belongs to the open TIFF handle, so it is copied into a QString before TIFFClose()
    // frees it.
    char* text = nullptr;
    if (TIFFGetField(tif, TIFFTAG_SOFTWARE, &text))
        t.software = QString::fromUtf8(text);
    if (TIFFGetField(tif, TIFFTAG_COPYRIGHT, &text))
        t.copyright = QString::fromUtf8(text);
    if (TIFFGetField(tif, TIFFTAG_DATETIME, &text))
        t.dateTime = QString::fromLatin1(text);
    TIFFClose(tif);
    return t;
}

int grayAt(const QImage& image, int x, int y)
{
    // Converting first lets bilevel, indexed and 16-bit images be read alike. qGray() weighs the
    // channels 11, 16 and 5 out of 32, so a neutral gray keeps its value. The whole image is
    // converted at each call, which suits only small pages.
    return qGray(image.convertToFormat(QImage::Format_RGB32).pixel(x, y));
}

// Files in `folder`, hidden ones included.
QStringList filesIn(const QString& folder)
{
    // QDir sorts by name by default, so two listings can be compared directly. Subfolders are not
    // listed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

TiffPageOptions pageOptions(qint64 compression)
{
    TiffPageOptions o;
    o.compression = compression;
    o.dpi = 300;
    o.software = QStringLiteral("Quorvane v5.1.9");
    // The outer blanks and the sign outside ASCII show that the text is stored untrimmed and as
    // UTF-8.
    o.copyright = QStringLiteral("  © Example  ");
    // Month, day, hour, minute and second all have one digit, so the expected "2024:03:07
    // 09:05:02" also proves the zero padding.
    o.dateTime = QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2));
    o.jpegQuality = 90;
    return o;
}

// Pairs a code given to the writer with the layout expected in the file. The code is not always
// the TIFF tag value: 55 is stored as LZW with one gray sample per pixel.
struct CompressionRow
{
    // Becomes part of the test's name, where GoogleTest allows only letters, digits and
    // underscores.
    const char* name;
    qint64 code;
    int compressionTag;
    int photometric;
    int bitsPerSample;
    int samplesPerPixel;
    int stripe[4];  // gray read back in the four stripes
    // Largest difference allowed per stripe: 0 where the gray must come back exactly, 6 for JPEG,
    // which is lossy, and 1 for the gray page.
    int tolerance;
};

// GoogleTest finds this overload through the namespace of the type and shows the name in its
// messages; otherwise it would print the raw bytes of the struct.
void PrintTo(const CompressionRow& row, std::ostream* os)
{
    *os << row.name;
}

class TiffWriterCompression : public ::testing::TestWithParam<CompressionRow>
{
};

TEST_P(TiffWriterCompression, WritesTheLayoutAndTagsOfTheCode)
{
    const CompressionRow& row = GetParam();
    TempDir dir;
    const QString path = dir.file(QStringLiteral("page.tif"));
    const ImageWriteResult written = TiffWriter::writeFile(path, stripes(), pageOptions(row.code));
    ASSERT_TRUE(written.ok()) << written.message.toStdString();

    // The tags come straight from libtiff, so a mistake shared by TiffWriter and TiffReader cannot
    // hide a wrong layout.
    const Tags t = readTags(path);
    EXPECT_EQ(t.compression, row.compressionTag);
    EXPECT_EQ(t.photometric, row.photometric);
    EXPECT_EQ(t.bitsPerSample, row.bitsPerSample);
    EXPECT_EQ(t.samplesPerPixel, row.samplesPerPixel);
    EXPECT_FLOAT_EQ(t.xResolution, 300.0f);
    EXPECT_FLOAT_EQ(t.yResolution, 300.0f);
    EXPECT_EQ(t.resolutionUnit, RESUNIT_INCH);
    EXPECT_EQ(t.software, QStringLiteral("Quorvane v5.1.9"));
    EXPECT_EQ(t.copyright, QStringLiteral("  © Example  "));
    EXPECT_EQ(t.dateTime, QStringLiteral("2024:03:07 09:05:02"));
    EXPECT_EQ(t.pageNumber, -1);  // single page: no page tags
    EXPECT_EQ(t.subfileType, -1);
    // Only the JPEG code has its bit order and strip height fixed here. With 32 rows per strip,
    // the 48 rows make one full strip and one of 16.
    if (row.code == 7) {
        EXPECT_EQ(t.fillOrder, FILLORDER_LSB2MSB);
        EXPECT_EQ(t.rowsPerStrip, 32);
    }

    TiffReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
    const std::optional<QImage> image = reader.readImage();
    ASSERT_TRUE(image) << reader.errorString().toStdString();
    ASSERT_EQ(image->size(), QSize(64, 48));
    // Samples the middle row at x = 8, 24, 40 and 56, the centres of the stripes, away from the
    // edges that JPEG blurs.
    for (int s = 0; s < 4; ++s)
        EXPECT_NEAR(grayAt(*image, s * 16 + 8, 24), row.stripe[s], row.tolerance) << "stripe " << s;
    // Other users must be able to read the result, which a file created for its owner alone would
    // not allow.
    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::ReadOther);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("page.tif")});
}

// Runs the test once per code. The three fax codes expect one bit per pixel with white as 0, and
// gray 100 falls to black while 160 turns white.
INSTANTIATE_TEST_SUITE_P(
    Codes, TiffWriterCompression,
    ::testing::Values(
        CompressionRow{"None", 1, COMPRESSION_NONE, PHOTOMETRIC_RGB, 8, 3, {0, 100, 160, 255}, 0},
        CompressionRow{
            "Packbits", 32773, COMPRESSION_PACKBITS, PHOTOMETRIC_RGB, 8, 3, {0, 100, 160, 255}, 0},
        CompressionRow{"LZW", 5, COMPRESSION_LZW, PHOTOMETRIC_RGB, 8, 3, {0, 100, 160, 255}, 0},
        CompressionRow{
            "Deflate", 8, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_RGB, 8, 3, {0, 100, 160, 255}, 0},
        CompressionRow{"JPEG", 7, COMPRESSION_JPEG, PHOTOMETRIC_RGB, 8, 3, {0, 100, 160, 255}, 6},
        CompressionRow{"CCITT_RLE",
                       2,
                       COMPRESSION_CCITTRLE,
                       PHOTOMETRIC_MINISWHITE,
                       1,
                       1,
                       {0, 0, 255, 255},
                       0},
        CompressionRow{"CCITT_G3",
                       3,
                       COMPRESSION_CCITTFAX3,
                       PHOTOMETRIC_MINISWHITE,
                       1,
                       1,
                       {0, 0, 255, 255},
                       0},
        CompressionRow{"CCITT_G4",
                       4,
                       COMPRESSION_CCITTFAX4,
                       PHOTOMETRIC_MINISWHITE,
                       1,
                       1,
                       {0, 0, 255, 255},
                       0},
        CompressionRow{"LZW_Grayscale",
                       55,
                       COMPRESSION_LZW,
                       PHOTOMETRIC_MINISBLACK,
                       8,
                       1,
                       {0, 100, 160, 255},
                       1}),
    [](const ::testing::TestParamInfo<CompressionRow>& info) {
        return std::string(info.param.name);
    });

TEST(TiffWriter, StoresBilevelPagesWhateverTheirColourTable)
{
    // White is index 1 here. The first 8 columns are set to index 0, so each row starts with one
    // whole black byte.
    QImage minIsBlack(32, 8, QImage::Format_Mono);
    minIsBlack.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    minIsBlack.fill(1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            minIsBlack.setPixel(x, y, 0);
    // Shows the same picture with opposite bits: the table is swapped and then the indices are
    // flipped, so a black pixel goes from index 0 to index 1, which is now black. A writer that
    // ignored the table would store it as a negative.
    QImage inverted = minIsBlack.copy();
    inverted.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    inverted.invertPixels();
    // The picture is again the same, but the leftmost pixel sits in the lowest bit of its byte
    // instead of the highest.
    const QImage lsb = minIsBlack.convertToFormat(QImage::Format_MonoLSB);
    QImage odd(13, 3, QImage::Format_Mono);  // a width that is no multiple of 8
    odd.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    odd.fill(1);
    // One black pixel in the corner would show up at another x if the bits were reversed or
    // shifted. The 13 pixels fill two bytes and leave 3 bits unused.
    odd.setPixel(0, 0, 0);

    const struct
    {
        const char* name;
        QImage image;
    } cases[] = {{"black is 0", minIsBlack},
                 {"black is 1", inverted},
                 {"LSB first", lsb},
                 {"odd width", odd}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name) + ".tif");
        ASSERT_TRUE(TiffWriter::writeFile(path, c.image, pageOptions(4)).ok());
        TiffReader reader;
        ASSERT_TRUE(reader.open(path));
        const std::optional<QImage> image = reader.readBilevel();
        ASSERT_TRUE(image) << reader.errorString().toStdString();
        // Colours are compared instead of indices, since the image read back may have another
        // colour table.
        for (int y = 0; y < c.image.height(); ++y)
            for (int x = 0; x < c.image.width(); ++x)
                ASSERT_EQ(grayAt(*image, x, y), qGray(c.image.pixel(x, y))) << x << "," << y;
    }
}

TEST(TiffWriter, AppendsPagesInOrder)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("merged.tif"));
    TiffWriter writer;
    ASSERT_TRUE(writer.open(path).ok());
    // Each page differs from the others in code, width (40, 48, 56) and resolution (100, 200,
    // 300), so pages in the wrong order are noticed.
    const qint64 codes[] = {4, 55, 5};
    for (int i = 0; i < 3; ++i) {
        TiffPageOptions o = pageOptions(codes[i]);
        o.dpi = 100 * (i + 1);
        ASSERT_TRUE(writer.appendPage(stripes(40 + 8 * i, 20), o).ok())
            << writer.errorString().toStdString();
        // Nothing reaches the target before close().
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    EXPECT_EQ(writer.pageCount(), 3);
    ASSERT_TRUE(writer.close().ok()) << writer.errorString().toStdString();
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("merged.tif")});

    TiffReader reader;
    ASSERT_TRUE(reader.open(path));
    ASSERT_EQ(reader.directoryCount(), 3);
    // Codes 55 and 5 are both stored as LZW and differ only in their samples, so the tag is the
    // same for the last two pages.
    const int compression[] = {COMPRESSION_CCITTFAX4, COMPRESSION_LZW, COMPRESSION_LZW};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(reader.setDirectory(i));
        EXPECT_EQ(reader.page().width, 40 + 8 * i);
        EXPECT_EQ(reader.page().compression, compression[i]);
        EXPECT_EQ(reader.page().xDpi, 100.0 * (i + 1));
        const Tags t = readTags(path, i);
        EXPECT_EQ(t.subfileType, FILETYPE_PAGE);
        EXPECT_EQ(t.pageNumber, i);
        // A total of 0 means in TIFF that the number of pages is not known, as is the case while
        // pages are still being appended.
        EXPECT_EQ(t.pageTotal, 0);
    }

    // The same writer goes on with the next file.
    const QString next = dir.file(QStringLiteral("next.tif"));
    ASSERT_TRUE(writer.open(next).ok());
    ASSERT_TRUE(writer.appendPage(stripes(), pageOptions(1)).ok());
    ASSERT_TRUE(writer.close().ok());
    ASSERT_TRUE(reader.open(next));
    // A count of 1 shows that the three pages of the first file did not carry over into the
    // second.
    EXPECT_EQ(reader.directoryCount(), 1);
}

TEST(TiffWriter, AFailingDeviceLeavesNothingBehind)
{
    TempDir dir;
    const QString existing = test::writeFile(dir.file(QStringLiteral("old.tif")), "old contents");
    // An ordinary file that one case uses as if it were a folder.
    const QString notAFolder = test::writeFile(dir.file(QStringLiteral("file")), "x");
    // Uncompressed, this page takes 600 x 600 x 3 = 1,080,000 bytes, far beyond the 16 KiB limit
    // set below. Its plain stripes compress very well, so the G4 and LZW cases use a limit of 200
    // bytes instead.
    const QImage page = stripes(600, 600);

    struct Case
    {
        const char* name;
        QString path;
        qint64 compression;
        bool diskFull;
        const char* error;  // part of the message
        ImageWriteResult::Status status;
    };
    const Case cases[] = {
        {"missing folder", dir.file(QStringLiteral("missing/out.tif")), 1, false, "does not exist",
         ImageWriteResult::Status::CannotCreate},
        {"parent is a file", notAFolder + QStringLiteral("/out.tif"), 1, false, "does not exist",
         ImageWriteResult::Status::CannotCreate},
        {"disk full", dir.file(QStringLiteral("full.tif")), 1, true, "Write error",
         ImageWriteResult::Status::WriteFailed},
        {"disk full, G4", dir.file(QStringLiteral("full-g4.tif")), 4, true, "Write error",
         ImageWriteResult::Status::WriteFailed},
        {"disk full, LZW", dir.file(QStringLiteral("full-lzw.tif")), 5, true, "Write error",
         ImageWriteResult::Status::WriteFailed},
        {"disk full over an existing file", existing, 1, true, "Write error",
         ImageWriteResult::Status::WriteFailed},
        {"unknown compression code", dir.file(QStringLiteral("code.tif")), 6, false,
         "Unsupported TIFF compression code 6", ImageWriteResult::Status::EncodeFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The listing is taken anew for each case and already holds "old.tif" and "file", so the
        // check asks for no change instead of an empty folder.
        const QStringList before = filesIn(dir.path());
        ImageWriteResult written;
        {
            // The limit lives only in this block, so it is gone before the results are checked and
            // before the next case runs. It stays null for cases that need no full disk.
            std::unique_ptr<test::FileSizeLimit> limit;
            if (c.diskFull)
                limit = std::make_unique<test::FileSizeLimit>(c.compression == 1 ? 16 * 1024 : 200);
            written = TiffWriter::writeFile(c.path, page, pageOptions(c.compression));
        }
        EXPECT_EQ(written.status, c.status);
        EXPECT_TRUE(written.message.contains(QLatin1String(c.error)))
            << written.message.toStdString();
        EXPECT_EQ(filesIn(dir.path()), before);
    }
    // Read after the loop, when the case that ran out of space while replacing this file is over:
    // the old contents must be untouched.
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old contents"));
}

TEST(TiffWriter, AbandonedOrFailedMultipageFilesLeaveNothingBehind)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("merged.tif"));
    {
        // This writer goes out of scope with a finished page but without close(), so its
        // destructor has to discard the file.
        TiffWriter writer;
        ASSERT_TRUE(writer.open(path).ok());
        ASSERT_TRUE(writer.appendPage(stripes(), pageOptions(5)).ok());
    }  // destroyed without close()
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());

    TiffWriter writer;
    ASSERT_TRUE(writer.open(path).ok());
    // A file without pages counts as a failure, and the writer can still be opened again
    // afterwards.
    EXPECT_FALSE(writer.close().ok());  // no page
    EXPECT_EQ(writer.errorString(), QStringLiteral("No page was written"));
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());

    // A refused page costs only itself: the file goes on with the pages around it.
    ASSERT_TRUE(writer.open(path).ok());
    ASSERT_TRUE(writer.appendPage(stripes(), pageOptions(5)).ok());
    EXPECT_FALSE(writer.appendPage(QImage(), pageOptions(5)).ok());
    EXPECT_EQ(writer.errorString(), QStringLiteral("The page is empty"));
    EXPECT_TRUE(writer.appendPage(stripes(), pageOptions(5)).ok());
    EXPECT_TRUE(writer.close().ok());
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("merged.tif")});
    TiffReader written;
    ASSERT_TRUE(written.open(path));
    // Three pages were offered and the null image was refused, which leaves two.
    EXPECT_EQ(written.directoryCount(), 2);
    // The reader lets go of the file first, as some systems refuse to remove a file that is open.
    // It has to be removed because the last check expects an empty folder.
    written.close();
    ASSERT_TRUE(QFile::remove(path));

    ASSERT_TRUE(writer.open(path).ok());
    ASSERT_TRUE(writer.appendPage(stripes(), pageOptions(5)).ok());
    // Drops the finished page as well, so neither the target nor a temporary file remains.
    writer.abort();
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

// A fax-coded page is black where its luminance on linear light is below middle gray,
// whatever its format: pure red turns black, green 150 stays white, at every depth.
TEST(TiffWriter, FaxCodesThresholdEveryFormatByOneRule)
{
    QImage page(48, 16, QImage::Format_RGB32);
    page.fill(Qt::white);
    // Both patches are 16 x 8 pixels and keep a white margin of at least 4 pixels. qGray() would
    // give 87 for this red and 75 for this green, so a threshold on plain gray could not turn red
    // black and leave green white.
    for (int y = 4; y < 12; ++y) {
        for (int x = 4; x < 20; ++x)
            page.setPixel(x, y, qRgb(255, 0, 0));
        for (int x = 28; x < 44; ++x)
            page.setPixel(x, y, qRgb(0, 150, 0));
    }
    const QImage expected = thresholdToMono(page);
    // These two checks tie the reference to fixed colours; without them the writer would only be
    // compared with whatever thresholdToMono() returns.
    ASSERT_EQ(expected.pixel(10, 8), qRgb(0, 0, 0));
    ASSERT_EQ(expected.pixel(36, 8), qRgb(255, 255, 255));
    // Covers 24, 32 and 64 bits per pixel, different channel orders and a palette.
    const QImage::Format formats[] = {
        QImage::Format_RGB32,  QImage::Format_RGB888,   QImage::Format_RGBX8888,
        QImage::Format_RGBX64, QImage::Format_RGBA64,   QImage::Format_ARGB32,
        QImage::Format_BGR888, QImage::Format_Indexed8,
    };
    TempDir dir;
    for (const QImage::Format format : formats) {
        for (const qint64 code : {2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << format << " code " << code);
            // Format and code are both in the name, so the 24 files do not overwrite one another.
            const QString path = dir.file(QStringLiteral("%1-%2.tif").arg(int(format)).arg(code));
            ASSERT_TRUE(
                TiffWriter::writeFile(path, page.convertToFormat(format), pageOptions(code)).ok());
            TiffReader reader;
            ASSERT_TRUE(reader.open(path));
            const std::optional<QImage> bits = reader.readBilevel();
            ASSERT_TRUE(bits);
            // Counting first gives one message with the number of wrong pixels out of 768, instead
            // of one for each pixel.
            int differing = 0;
            for (int y = 0; y < page.height(); ++y) {
                for (int x = 0; x < page.width(); ++x)
                    differing += bits->pixel(x, y) != expected.pixel(x, y);
            }
            EXPECT_EQ(differing, 0);
        }
    }
}

// "LZW Grayscale" gives one colour page the same grays whatever the format of its pixels.
TEST(TiffWriter, GrayPagesAreOneRuleForEveryColourFormat)
{
    QImage colours(40, 8, QImage::Format_RGB32);
    const QColor bands[] = {Qt::red, Qt::green, Qt::blue, QColor(200, 100, 50)};
    // Each temporary painter ends with its own statement, so none is active on the page when it is
    // converted. The bands are 10 pixels wide and fill the 40 columns.
    for (int i = 0; i < 4; ++i)
        QPainter(&colours).fillRect(10 * i, 0, 10, 8, bands[i]);
    TempDir dir;
    std::optional<QImage> first;
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_RGBX64}) {
        SCOPED_TRACE(format);
        const QString path = dir.file(QStringLiteral("gray%1.tif").arg(int(format)));
        ASSERT_TRUE(
            TiffWriter::writeFile(path, colours.convertToFormat(format), pageOptions(55)).ok());
        TiffReader reader;
        ASSERT_TRUE(reader.open(path));
        const std::optional<QImage> image = reader.readImage();
        ASSERT_TRUE(image);
        // The first format read back becomes the reference for the others. The test asks for
        // agreement between formats, not for particular gray values.
        if (!first)
            first = image;
        EXPECT_EQ(*image, *first);
    }
}

TEST(TiffWriter, ConvertsPagesOfAnyFormat)
{
    QImage alpha(40, 10, QImage::Format_ARGB32);
    // The page is opaque, so the result does not depend on how transparency would be blended.
    alpha.fill(qRgba(200, 100, 50, 255));
    QImage deep(40, 10, QImage::Format_RGBA64);
    deep.fill(QColor(200, 100, 50));
    QImage gray(40, 10, QImage::Format_Grayscale16);
    gray.fill(QColor(128, 128, 128));
    QImage indexed = alpha.convertToFormat(QImage::Format_Indexed8);
    const struct
    {
        const char* name;
        QImage image;
    } cases[] = {{"ARGB32", alpha},
                 {"RGBA64", deep},
                 {"Grayscale16", gray},
                 {"Indexed8", indexed},
                 {"tall", stripes(8, 300)}};
    TempDir dir;
    for (const auto& c : cases) {
        // One code for each layout: RGB, 8-bit gray and bilevel.
        for (qint64 code : {1, 55, 4}) {
            SCOPED_TRACE(std::string(c.name) + " code " + std::to_string(code));
            const QString path =
                dir.file(QStringLiteral("%1-%2.tif").arg(QLatin1String(c.name)).arg(code));
            ASSERT_TRUE(TiffWriter::writeFile(path, c.image, pageOptions(code)).ok());
            TiffReader reader;
            ASSERT_TRUE(reader.open(path));
            const std::optional<QImage> image = reader.readImage();
            ASSERT_TRUE(image);
            EXPECT_EQ(image->size(), c.image.size());
            // Gray and bilevel pages start from Qt's gray conversion.
            const int expected = code == 1
                                     ? grayAt(c.image, 0, c.image.height() - 1)
                                     : grayAt(c.image.convertToFormat(QImage::Format_Grayscale8), 0,
                                              c.image.height() - 1);
            // The sample is taken from the last row, so rows lost at the end of the 300-row page
            // would show. A G4 page holds only black and white, so the expected gray is first
            // split at 128: 127 becomes 0 and 128 becomes 255. The other codes may differ by 2
            // from rounding in the conversions.
            if (code == 4)
                EXPECT_EQ(grayAt(*image, 0, c.image.height() - 1), expected < 128 ? 0 : 255);
            else
                EXPECT_NEAR(grayAt(*image, 0, c.image.height() - 1), expected, 2);
        }
    }
}

}  // namespace
}  // namespace qrvn::platform
