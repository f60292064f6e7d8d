// LZW pages as TiffWriter codes them, read back by two decoders: libtiff and GraphicsMagick
// (the gm command), each to the pixels of the page in the stored layout.
#include "platform/image/TiffWriter.h"

#include "platform/image/GrayConversion.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <random>
#include <string>
#include <vector>

namespace qrvn::platform {
namespace {

using test::TempDir;

// Builds pages from fixed seeds, writes them with TiffWriter as RGB (code 5) or gray (code 55),
// and checks each directory of the closed file. The expected bytes are computed from the source
// image, not from the file, and are compared with what libtiff decodes in this process and what gm
// decodes in a child process. The strip layout and compression tags are checked beside the pixels.
// One test covers many pixel formats and sizes in single-page files, the other a file that mixes
// sizes and codes.
enum class Fill { Noise, White, Stripes, Sparse };

// A page of `format` filled by `fill`; noise sets every bit of the pixels at random.
QImage makePage(QImage::Format format, int width, int height, Fill fill, unsigned seed)
{
    QImage page(width, height, format);
    std::mt19937 random(seed);
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(int(random() % 256), int(random() % 256), int(random() % 256)));
        page.setColorTable(table);
    }
    // Index 0 is white and index 1 black, so the index written by the stripes and sparse fills
    // means ink on a mono page.
    if (format == QImage::Format_Mono)
        page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Stripes are 5 pixels wide and repeat every 20: x = 0 to 4 is black, 5 to 9 gray, 10 to 14
    // reddish and 15 to 19 white. A page 3 pixels wide is therefore all black.
    const QColor stripes[] = {Qt::black, QColor(100, 100, 100), QColor(160, 40, 20), Qt::white};
    for (int y = 0; y < height; ++y) {
        uchar* line = page.scanLine(y);
        switch (fill) {
        // Noise also covers the padding at the end of each row: 7 RGB888 pixels take 21 bytes of a
        // 24-byte line. Padding that leaked into the file would not match the packed rows of
        // storedPixels.
        case Fill::Noise:
            for (qsizetype i = 0; i < page.bytesPerLine(); ++i)
                line[i] = static_cast<uchar>(random());
            if (format == QImage::Format_RGB32) {
                for (int x = 0; x < width; ++x)
                    line[4 * x + 3] = 0xFF;  // RGB32 keeps its alpha byte opaque
            }
            break;
        case Fill::White:
        case Fill::Sparse:
            break;
        case Fill::Stripes:
            for (int x = 0; x < width; ++x) {
                // Pages with a colour table take an index into it.
                if (page.colorCount() > 0)
                    page.setPixel(x, y, uint((x / 5) % 2));
                else
                    page.setPixelColor(x, y, stripes[(x / 5) % 4]);
            }
            break;
        }
    }
    // The white fill covers the whole image at once, so it has to come before the dots, which it
    // would otherwise erase.
    if (fill == Fill::White || fill == Fill::Sparse) {
        page.fill(Qt::white);
        if (fill == Fill::Sparse) {
            // Text-like: dark dots about every 100 pixels break the runs of white paper.
            for (int y = 0; y < height; ++y)
                for (int x = int(random() % 100); x < width; x += 1 + int(random() % 200)) {
                    if (page.colorCount() > 0)
                        page.setPixel(x, y, 1);
                    else
                        page.setPixelColor(x, y, QColor(20, 20, 20));
                }
        }
    }
    return page;
}

// Rows of libtiff's decoding of directory `index`, `rowBytes` each; empty on an error.
QByteArray libtiffPixels(const QString& path, int index, qsizetype rowBytes)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return {};
    QByteArray pixels;
    uint32_t height = 0;
    // The directory is selected first because the other two calls describe the current one. The
    // scanline size must equal rowBytes, since TIFFReadScanline writes a whole scanline into the
    // buffer and a longer one would run past its end.
    if (TIFFSetDirectory(tif, tdir_t(index)) && TIFFScanlineSize(tif) == rowBytes &&
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
        pixels.resize(rowBytes * height);
        // Rows are read in ascending order, as libtiff cannot jump freely within a compressed
        // strip. One failed row discards everything, so a partly decoded page never passes for a
        // result.
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif, pixels.data() + rowBytes * y, y, 0) < 0) {
                pixels.clear();
                break;
            }
        }
    }
    TIFFClose(tif);
    return pixels;
}

// GraphicsMagick's decoding of directory `index` as 8-bit samples, RGB or gray.
QByteArray gmPixels(const QString& path, int index, bool gray)
{
    const QString gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
    // A missing gm makes the test fail rather than skip: this text is returned in place of pixels,
    // differs from the expected bytes, and is printed by expectDecodesTo.
    if (gm.isEmpty())
        return QByteArrayLiteral("gm is not installed (Debian package graphicsmagick)");
    QProcess process;
    process.start(gm, {QStringLiteral("convert"), QStringLiteral("%1[%2]").arg(path).arg(index),
                       QStringLiteral("-depth"), QStringLiteral("8"),
                       (gray ? QStringLiteral("gray:-") : QStringLiteral("rgb:-"))});
    // A process that does not start, runs past 60 seconds or exits with an error gives an empty
    // result, which matches no page because each has at least one pixel.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// The page as it is stored: 8-bit RGB (Qt's conversion) or gray (the program's one gray
// rule), rows packed.
QByteArray storedPixels(const QImage& page, bool gray)
{
    // Both conversions end in 8 bits a sample, so 16-bit sources lose precision here, and the RGB
    // one drops alpha without blending.
    const QImage converted =
        gray ? toGrayscale8(page) : page.convertToFormat(QImage::Format_RGB888);
    // QImage aligns its lines to 4 bytes, so only the used part of each is appended: 21 of 24
    // bytes for 7 RGB pixels, 7 of 8 for gray.
    const qsizetype rowBytes = qsizetype(page.width()) * (gray ? 1 : 3);
    QByteArray pixels;
    for (int y = 0; y < converted.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(converted.constScanLine(y)), rowBytes);
    return pixels;
}

// A field stays at -1 when the file, the directory or the tag cannot be read, and no check expects
// that value.
struct TagsRead
{
    int compression = -1;
    int predictor = -1;
    int rowsPerStrip = -1;
    int strips = -1;
};

TagsRead tagsOf(const QString& path, int index)
{
    TagsRead t;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return t;
    if (TIFFSetDirectory(tif, tdir_t(index))) {
        // TIFFGetField takes untyped variable arguments, so each variable must have the exact
        // width libtiff stores for that tag.
        uint16_t v16 = 0;
        uint32_t v32 = 0;
        if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &v16))
            t.compression = v16;
        // The defaulted getter reports no prediction when the tag is absent, so a file may leave
        // it out and still meet the check.
        if (TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &v16))
            t.predictor = v16;
        if (TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &v32))
            t.rowsPerStrip = int(v32);
        t.strips = int(TIFFNumberOfStrips(tif));
    }
    TIFFClose(tif);
    return t;
}

// Directory `index` of `path` decodes to `page` in the layout of `code` (5 RGB, 55 gray)
// through both decoders, in strips of 64 rows.
void expectDecodesTo(const QString& path, int index, const QImage& page, qint64 code)
{
    const bool gray = code == 55;
    const QByteArray expected = storedPixels(page, gray);
    const qsizetype rowBytes = qsizetype(page.width()) * (gray ? 1 : 3);
    const TagsRead tags = tagsOf(path, index);
    EXPECT_EQ(tags.compression, COMPRESSION_LZW);
    EXPECT_EQ(tags.predictor, PREDICTOR_NONE);
    EXPECT_EQ(tags.rowsPerStrip, 64);
    // Rounds up to count a short last strip: 130 rows give 193 / 64 = 3 strips of 64, 64 and 2
    // rows, and 65 rows give 2.
    EXPECT_EQ(tags.strips, (page.height() + 63) / 64);
    // Whole buffers compared at once: a failure names no pixel but stays readable.
    EXPECT_TRUE(libtiffPixels(path, index, rowBytes) == expected) << "libtiff";
    const QByteArray viaGm = gmPixels(path, index, gray);
    EXPECT_TRUE(viaGm == expected) << "gm: " << viaGm.left(80).toStdString();
}

struct PageRow
{
    const char* name;
    QImage::Format format;
    int width;
    int height;
    Fill fill;
};

// GoogleTest finds this overload by argument lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const PageRow& row, std::ostream* os)
{
    *os << row.name;
}

class TiffWriterLzwPages : public ::testing::TestWithParam<PageRow>
{
};

TEST_P(TiffWriterLzwPages, DecodeToTheStoredPixels)
{
    const PageRow& row = GetParam();
    const QImage page = makePage(row.format, row.width, row.height, row.fill, 11);
    TempDir dir;
    for (const qint64 code : {5, 55}) {
        SCOPED_TRACE(code == 5 ? "RGB" : "gray");
        const QString path = dir.file(QStringLiteral("page-%1.tif").arg(code));
        TiffPageOptions options;
        options.compression = code;
        const ImageWriteResult written = TiffWriter::writeFile(path, page, options);
        ASSERT_TRUE(written.ok()) << written.message.toStdString();
        expectDecodesTo(path, 0, page, code);
    }
}

// Heights such as 65, 130 and 200 leave a short last strip, and a width of 70000 does not fit in
// 16 bits. The names become parts of test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pages, TiffWriterLzwPages,
    ::testing::Values(
        PageRow{"Mono_noise_7x130", QImage::Format_Mono, 7, 130, Fill::Noise},
        PageRow{"Mono_stripes_70000x2", QImage::Format_Mono, 70000, 2, Fill::Stripes},
        PageRow{"Indexed8_noise_3x70", QImage::Format_Indexed8, 3, 70, Fill::Noise},
        PageRow{"Grayscale8_noise_2x200", QImage::Format_Grayscale8, 2, 200, Fill::Noise},
        PageRow{"Grayscale8_white_70000x4", QImage::Format_Grayscale8, 70000, 4, Fill::White},
        PageRow{"RGB888_noise_1x1", QImage::Format_RGB888, 1, 1, Fill::Noise},
        PageRow{"RGB888_noise_7x130", QImage::Format_RGB888, 7, 130, Fill::Noise},
        PageRow{"RGB888_white_2550x200", QImage::Format_RGB888, 2550, 200, Fill::White},
        PageRow{"RGB888_stripes_3x3", QImage::Format_RGB888, 3, 3, Fill::Stripes},
        PageRow{"RGB888_sparse_2550x130", QImage::Format_RGB888, 2550, 130, Fill::Sparse},
        PageRow{"RGB32_noise_70000x3", QImage::Format_RGB32, 70000, 3, Fill::Noise},
        PageRow{"RGB32_noise_2x1", QImage::Format_RGB32, 2, 1, Fill::Noise},
        PageRow{"RGB32_white_1x1000", QImage::Format_RGB32, 1, 1000, Fill::White},
        PageRow{"RGB32_stripes_2550x130", QImage::Format_RGB32, 2550, 130, Fill::Stripes},
        PageRow{"RGB32_sparse_2550x65", QImage::Format_RGB32, 2550, 65, Fill::Sparse},
        PageRow{"ARGB32_noise_7x65", QImage::Format_ARGB32, 7, 65, Fill::Noise},
        PageRow{"RGBA64_noise_3x70", QImage::Format_RGBA64, 3, 70, Fill::Noise},
        PageRow{"Grayscale16_stripes_70000x2", QImage::Format_Grayscale16, 70000, 2, Fill::Stripes},
        PageRow{"Grayscale16_noise_7x7", QImage::Format_Grayscale16, 7, 7, Fill::Noise}),
    [](const ::testing::TestParamInfo<PageRow>& info) { return std::string(info.param.name); });

// Neighbouring pages differ in size, format and code, so settings carried over from the page
// before would show in the tags or the pixels. Directory i must hold the page appended as number
// i.
TEST(TiffWriterLzw, AppendedPagesDecodeDirectoryByDirectory)
{
    const struct
    {
        QImage page;
        qint64 code;
    } pages[] = {
        {makePage(QImage::Format_RGB32, 7, 130, Fill::Noise, 1), 5},
        {makePage(QImage::Format_RGB888, 70000, 2, Fill::White, 2), 55},
        {makePage(QImage::Format_RGB32, 2550, 70, Fill::Sparse, 3), 5},
        {makePage(QImage::Format_Grayscale8, 3, 3, Fill::Stripes, 4), 55},
    };
    TempDir dir;
    const QString path = dir.file(QStringLiteral("merged.tif"));
    TiffWriter writer;
    ASSERT_TRUE(writer.open(path).ok());
    for (const auto& p : pages) {
        TiffPageOptions options;
        options.compression = p.code;
        ASSERT_TRUE(writer.appendPage(p.page, options).ok()) << writer.errorString().toStdString();
    }
    // Closing comes before the checks because both decoders open the finished file by its path.
    ASSERT_TRUE(writer.close().ok()) << writer.errorString().toStdString();
    for (int i = 0; i < int(std::size(pages)); ++i) {
        SCOPED_TRACE(i);
        expectDecodesTo(path, i, pages[i].page, pages[i].code);
    }
}

}  // namespace
}  // namespace qrvn::platform
