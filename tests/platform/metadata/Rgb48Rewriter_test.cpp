/*
 * Checks the rewriting of TIFF files in place to 16-bit RGB. Files are made with various sample
 * depths, page counts and compressions, rewritten, and then read back through libtiff, page by
 * page, as a small record of facts that is compared with what the case expects. Other tests cover
 * the switch to BigTIFF, the file's permissions, input that cannot be read and a disk that runs
 * full. For the failing runs the bytes of the file and the folder listing must be the same before
 * and after.
 */
#include "platform/metadata/Rgb48Rewriter.h"

#include "platform/image/TiffWriter.h"
#include "support/FileChecks.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"
#include "support/TiffChecks.h"

#include <QFile>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <vector>

namespace qrvn {
namespace {

using platform::Rgb48Rewriter;
using test::fileBytes;
using test::folderEntries;

// The starting values double as marks for "not read": a page whose samples are not 16 bits wide
// keeps -1 as its last sample, which no real sample can equal.
struct PageFacts
{
    int bitsPerSample = 0;
    int samplesPerPixel = 0;
    int photometric = -1;
    int compression = 0;
    int lastSampleOfFirstRow = -1;  // first sample of the row's last pixel
};

// A file that cannot be opened gives an empty list, so callers check the number of pages before
// looping; otherwise their loop would pass without testing anything.
std::vector<PageFacts> readPages(const QString& path)
{
    std::vector<PageFacts> pages;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return pages;
    // TIFFOpen has already loaded the first directory, so the page is read before moving on.
    // TIFFReadDirectory returns 0 after the last page, which ends the loop.
    do {
        PageFacts page;
        uint16_t bits = 0, spp = 0, photometric = 0, compression = 0, planar = 0;
        uint32_t width = 0;
        // The defaulted getter fills in the standard's value when a tag is absent, for example one
        // sample per pixel, so a sparse file does not leave these at zero.
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        page.bitsPerSample = bits;
        page.samplesPerPixel = spp;
        page.photometric = photometric;
        page.compression = compression;
        // The index used below holds only when the samples of a pixel lie side by side, so pages
        // with separate planes are passed over, as are other bit depths.
        if (bits == 16 && planar == PLANARCONFIG_CONTIG && width > 0) {
            // The scanline size is in bytes, hence the division by two; the extra element covers
            // an odd size.
            std::vector<uint16_t> row(TIFFScanlineSize(tif) / 2 + 1);
            if (TIFFReadScanline(tif, row.data(), 0, 0) == 1)
                page.lastSampleOfFirstRow = row[(width - 1) * spp];
        }
        pages.push_back(page);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}

// One light page (RGB 0xF0, or white bilevel) stored with `compression`.
QString makeCompressedTiff(const QString& path, int compression)
{
    // Group 4 codes bilevel images only, so this choice also decides depth, samples per pixel and
    // the meaning of the values.
    const bool bilevel = compression == COMPRESSION_CCITTFAX4;
    const int width = 32, height = 16;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, bilevel ? 1 : 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // One strip holds the whole page, all 16 rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    // A bilevel row is 32 / 8 = 4 bytes and an RGB row 32 * 3 = 96. The bilevel bytes are 0x00
    // because the page is stored as "min is white", where a zero bit is white.
    std::vector<unsigned char> row(bilevel ? width / 8 : width * 3, bilevel ? 0x00 : 0xF0);
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, row.data(), y, 0);
    TIFFClose(tif);
    return path;
}

// Sets the three values the cases vary and leaves the other options at their defaults.
test::TiffOptions tiffOptions(int pages, int bitsPerSample, int samplesPerPixel)
{
    test::TiffOptions options;
    options.pages = pages;
    options.bitsPerSample = bitsPerSample;
    options.samplesPerPixel = samplesPerPixel;
    return options;
}

struct RewriteCase
{
    // Becomes part of the test's name through the naming function at the end of the suite, so it
    // must be unique and hold only letters, digits or underscores.
    const char* name;
    // Called inside the test with a path in its temporary folder, so no file is made while the
    // cases are being set up.
    std::function<QString(const QString& path)> make;
    int pages;
    int compressionAfter;
    // An 8-bit sample is widened by 257, which repeats the byte: 240 * 257 = 61680, or 0xF0F0. In
    // the same way 255 becomes 65535, so white stays full white.
    int lastSample;  // 0xF0 becomes 0xF0F0; white becomes 0xFFFF
};

class Rgb48Rewrite : public testing::TestWithParam<RewriteCase>
{
};

TEST_P(Rgb48Rewrite, EveryPageComesBackAsSixteenBitRgbWithItsPixels)
{
    const test::TempDir dir;
    const QString path = GetParam().make(dir.file(QStringLiteral("page.tif")));

    const Rgb48Rewriter::Result result = Rgb48Rewriter::rewrite(path);
    // Stops here on failure, since the file would still hold its old pages and the checks below
    // would only add noise.
    ASSERT_EQ(result.outcome, Rgb48Rewriter::Outcome::Rewritten) << result.message.toStdString();

    const std::vector<PageFacts> pages = readPages(path);
    ASSERT_EQ(static_cast<int>(pages.size()), GetParam().pages);
    for (const PageFacts& page : pages) {
        EXPECT_EQ(page.bitsPerSample, 16);
        EXPECT_EQ(page.samplesPerPixel, 3);
        EXPECT_EQ(page.photometric, PHOTOMETRIC_RGB);
        EXPECT_EQ(page.compression, GetParam().compressionAfter);
        EXPECT_EQ(page.lastSampleOfFirstRow, GetParam().lastSample);
    }
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("page.tif")});
}

// Sixteen-bit samples double a file: one that may then pass what a classic TIFF addresses
// is rewritten as BigTIFF, with every page; a small one stays classic.
TEST(Rgb48RewriteSize, ARewritePastTheClassicLimitIsBigTiff)
{
    for (const bool pastLimit : {false, true}) {
        SCOPED_TRACE(pastLimit);
        // The same small input runs twice; only the limit differs. Lowering it to 1024 bytes
        // reaches the BigTIFF branch without a file of several gigabytes.
        const test::ClassicTiffLimit limit(pastLimit ? 1024 : platform::TiffWriter::kClassicLimit);
        const test::TempDir dir;
        const QString path =
            test::makeTiff(dir.file(QStringLiteral("page.tif")), tiffOptions(3, 8, 3));
        const Rgb48Rewriter::Result result = Rgb48Rewriter::rewrite(path);
        ASSERT_EQ(result.outcome, Rgb48Rewriter::Outcome::Rewritten)
            << result.message.toStdString();
        EXPECT_EQ(test::isBigTiff(path), pastLimit);
        const std::vector<PageFacts> pages = readPages(path);
        // The loop over the pages would accept a shorter list, so a page lost in the change of
        // format is caught here.
        ASSERT_EQ(pages.size(), 3u);
        for (const PageFacts& page : pages) {
            EXPECT_EQ(page.bitsPerSample, 16);
            EXPECT_EQ(page.lastSampleOfFirstRow, 0xF0F0);
        }
    }
}

// Uncompressed pages stay uncompressed and LZW stays LZW. Group 4 cannot hold 16-bit samples, so
// that case expects LZW instead.
INSTANTIATE_TEST_SUITE_P(
    Pages, Rgb48Rewrite,
    testing::Values(
        RewriteCase{"RgbThreePages",
                    [](const QString& p) { return test::makeTiff(p, tiffOptions(3, 8, 3)); }, 3,
                    COMPRESSION_NONE, 0xF0F0},
        RewriteCase{"Gray",
                    [](const QString& p) { return test::makeTiff(p, tiffOptions(1, 8, 1)); }, 1,
                    COMPRESSION_NONE, 0xF0F0},
        RewriteCase{"Bilevel",
                    [](const QString& p) { return test::makeTiff(p, tiffOptions(1, 1, 1)); }, 1,
                    COMPRESSION_NONE, 0xFFFF},
        RewriteCase{"LzwIsKept",
                    [](const QString& p) { return makeCompressedTiff(p, COMPRESSION_LZW); }, 1,
                    COMPRESSION_LZW, 0xF0F0},
        RewriteCase{"Group4BecomesLzw",
                    [](const QString& p) { return makeCompressedTiff(p, COMPRESSION_CCITTFAX4); },
                    1, COMPRESSION_LZW, 0xFFFF},
        RewriteCase{"AlreadySixteenBitRgb",
                    [](const QString& p) {
                        // The file is rewritten once while it is being made, so the test itself
                        // performs the second rewrite. The sample must still be 0xF0F0, which
                        // shows that values already 16 bits wide are not scaled again.
                        test::makeTiff(p, tiffOptions(2, 8, 3));
                        Rgb48Rewriter::rewrite(p);
                        return p;
                    },
                    2, COMPRESSION_NONE, 0xF0F0}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

TEST(Rgb48Rewriter, KeepsThePermissions)
{
    const test::TempDir dir;
    const QString path = test::makeTiff(dir.file(QStringLiteral("page.tif")));
    // 0640 is set before the rewrite, so a result put in place as a new file must take over the
    // mode of the old one.
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_EQ(Rgb48Rewriter::rewrite(path).outcome, Rgb48Rewriter::Outcome::Rewritten);
    EXPECT_EQ(test::fileMode(path), 0640);
}

TEST(Rgb48Rewriter, LeavesAMissingOrUnreadableFileAsItWas)
{
    const test::TempDir dir;
    QByteArray truncated = fileBytes(test::makeTiff(dir.file(QStringLiteral("whole.tif"))));
    // Cut to 64 bytes, the file keeps its 8-byte TIFF header but not the whole of what follows.
    truncated.truncate(64);
    // The garbage case passes the length 8 explicitly because its header contains zero bytes, at
    // which a plain C string would end. The PNG case shows that the content decides and not the
    // .tif name.
    struct Case
    {
        const char* what;
        QString path;
        Rgb48Rewriter::Outcome outcome;
    } cases[] = {
        {"missing", dir.file(QStringLiteral("missing.tif")), Rgb48Rewriter::Outcome::Missing},
        {"truncated tiff", test::writeFile(dir.file(QStringLiteral("truncated.tif")), truncated),
         Rgb48Rewriter::Outcome::Failed},
        {"garbage after a tiff header",
         test::writeFile(dir.file(QStringLiteral("garbage.tif")),
                         QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(200, '\xff')),
         Rgb48Rewriter::Outcome::Failed},
        {"png named tif", test::makeImage(dir.file(QStringLiteral("picture.tif")), 8, 8, "PNG"),
         Rgb48Rewriter::Outcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = fileBytes(c.path);
        const QStringList entries = folderEntries(dir.path());
        const Rgb48Rewriter::Result result = Rgb48Rewriter::rewrite(c.path);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(fileBytes(c.path), before);
        // For the missing file this is the check that counts, as it shows that the rewrite did not
        // create one.
        EXPECT_EQ(folderEntries(dir.path()), entries);
    }
}

TEST(Rgb48Rewriter, ARewriteThatMeetsAFullDiskFailsAndLeavesTheFileAsItWas)
{
    const test::TempDir dir;
    // A small rewrite fits in a write buffer, so it reaches the disk only when the file is
    // closed; a large one fails while it is written.
    const struct
    {
        const char* name;
        int side;
    } cases[] = {{"small", 8}, {"large", 96}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TiffOptions options = tiffOptions(1, 8, 1);
        // An 8 by 8 gray page has 64 bytes of pixels and becomes 8 * 8 * 6 = 384; at 96 by 96 it
        // goes from 9216 to 55296. Going from one 8-bit sample to three 16-bit ones makes the
        // pixel data six times as large, so it outgrows a limit set to the size of the original
        // file.
        options.width = options.height = c.side;
        const QString path =
            test::makeTiff(dir.file(QStringLiteral("%1.tif").arg(c.name)), options);
        const QByteArray before = fileBytes(path);
        const QStringList entries = folderEntries(dir.path());
        Rgb48Rewriter::Result result;
        {
            // The inner block ends the limit's lifetime right after the rewrite, so the checks and
            // the next case's files are not subject to it.
            const test::FileSizeLimit limit(before.size());
            result = Rgb48Rewriter::rewrite(path);
        }
        EXPECT_EQ(result.outcome, Rgb48Rewriter::Outcome::Failed);
        // Both sizes must give the same message, whether the failure shows during writing or only
        // on closing.
        EXPECT_EQ(result.message, QStringLiteral("cannot write %1").arg(path));
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(folderEntries(dir.path()), entries);
    }
}

}  // namespace
}  // namespace qrvn
