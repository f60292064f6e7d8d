/*
 * Feeds ImageFormatSniffer short byte strings and small files and checks the format it reports.
 * The table pairs accepted signatures with near misses, which must come out as Unknown.
 */
#include "platform/image/ImageFormatSniffer.h"

#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

using F = ImageFormatSniffer::Format;

TEST(ImageFormatSniffer, TellsTheFormatFromTheLeadingBytes)
{
    struct Row
    {
        const char* name;
        QByteArray head;
        F format;
    };
    // Heads with embedded NULs are given a length, because a plain literal would end at the first
    // one. The ISO media literals are split before `ftyp` because `f` is a hex digit and would be
    // read as part of the escape. A PDF header is found after 500 bytes of junk but not after
    // 1100.
    const Row rows[] = {
        {"Jpeg", test::jpegBytes({}), F::Jpeg},
        {"Png", test::pngBytes({}), F::Png},
        {"TiffLittleEndian", QByteArray("II*\0\x08\0\0\0", 8), F::Tiff},
        {"TiffBigEndian", QByteArray("MM\0*\0\0\0\x08", 8), F::Tiff},
        {"BigTiff", QByteArray("II+\0\x08\0\0\0", 8), F::Tiff},
        {"Pdf", "%PDF-1.7\n", F::Pdf},
        {"PdfAfterJunk", QByteArray(500, ' ') + "%PDF-1.4\n", F::Pdf},
        {"PdfTooLate", QByteArray(1100, ' ') + "%PDF-1.4\n", F::Unknown},
        {"Gif", QByteArray("GIF89a\x10\0\x10\0", 10), F::Gif},
        {"Bmp", "BM" + QByteArray(20, '\0'), F::Bmp},
        {"WebP", QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16), F::WebP},
        {"Heic",
         QByteArray("\0\0\0\x18"
                    "ftypheic\0\0\0\0",
                    16),
         F::Heif},
        {"Avif",
         QByteArray("\0\0\0\x1C"
                    "ftypavif\0\0\0\0",
                    16),
         F::Heif},
        {"OtherIsoMedia",
         QByteArray("\0\0\0\x18"
                    "ftypisom\0\0\0\0",
                    16),
         F::Unknown},
        {"JpegSignatureCutShort", "\xFF\xD8", F::Unknown},
        {"Empty", QByteArray(), F::Unknown},
        {"Text", "hello, world\n", F::Unknown},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ImageFormatSniffer::detect(row.head), row.format);
    }
}

TEST(ImageFormatSniffer, ReadsFilesByContentNotName)
{
    test::TempDir dir;
    // The name says JPEG while the content is PNG, so a detector that looked at the extension
    // would fail here.
    EXPECT_EQ(
        ImageFormatSniffer::detectFile(test::writeFile(dir.file("page.jpg"), test::pngBytes({}))),
        F::Png);
    EXPECT_EQ(ImageFormatSniffer::detectFile(dir.file("missing.png")), F::Unknown);
}

}  // namespace
}  // namespace qrvn::platform
