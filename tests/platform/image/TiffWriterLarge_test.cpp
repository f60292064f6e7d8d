// A real file past 4 GiB: pages whose strips lie beyond what 32-bit offsets address.
// It writes about 8 GB and reads 5, so it runs only when QRVN_LARGE_TESTS is set:
//     QRVN_LARGE_TESTS=1 ctest -R '^LargeTiff\.'
#include "platform/image/TiffReader.h"
#include "platform/image/TiffWriter.h"
#include "support/TestSupport.h"
#include "support/TiffChecks.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

// Writes four solid-colour pages into one file through beginPage, appendRows and endPage, then
// reads them back with TiffReader and, where installed, with tiffinfo and gm. Each page has its
// own colour, so rows fetched from another page's strips show up as a wrong colour. The writer is
// closed before anything opens the file, and nothing is written unless the environment variable
// and the free disk space allow it.
constexpr int kWidth = 16000;
constexpr int kHeight = 24000;  // 1.15 GB a page uncompressed: four pages pass 4 GiB
constexpr int kPages = 4;

// Channels must stay within 0 to 255: page 3 gives (190, 80, 180), while a page 5 would ask for a
// red of 290.
QColor colourOf(int page)
{
    return QColor(40 + 50 * page, 200 - 40 * page, 90 + 30 * page);
}

TEST(LargeTiff, AMultipageFilePast4GiBKeepsEveryPageAndReadsBack)
{
    if (qEnvironmentVariableIsEmpty("QRVN_LARGE_TESTS"))
        GTEST_SKIP() << "set QRVN_LARGE_TESTS=1 to write a file past 4 GiB";
    const test::TempDir dir;
    // The cast comes before the shift because 10 << 30 does not fit in an int.
    if (QStorageInfo(dir.path()).bytesAvailable() < (qint64(10) << 30))
        GTEST_SKIP() << "the test needs 10 GB free beside " << dir.path().toStdString();
    const QString path = dir.file(QStringLiteral("large.tif"));

    TiffWriter writer;
    ASSERT_TRUE(writer.open(path).ok());
    TiffPageOptions options;
    options.compression = 1;
    options.dpi = 600;
    for (int p = 0; p < kPages; ++p) {
        SCOPED_TRACE(p);
        // The fourth page would pass the classic limit: the three before are copied into
        // a BigTIFF file, and the fourth's strips go past 4 GiB.
        ASSERT_TRUE(writer.beginPage(QSize(kWidth, kHeight), options).ok());
        // The strip height is asked for after beginPage, and a band holds 16 whole strips; only
        // the last band of a page is cut to the rows that remain.
        QImage band(kWidth, writer.rowsPerStrip() * 16, QImage::Format_RGB888);
        band.fill(colourOf(p));
        for (int y = 0; y < kHeight; y += band.height()) {
            const QImage rows =
                y + band.height() <= kHeight ? band : band.copy(0, 0, kWidth, kHeight - y);
            ASSERT_TRUE(writer.appendRows(rows).ok()) << writer.errorString().toStdString();
        }
        ASSERT_TRUE(writer.endPage().ok()) << writer.errorString().toStdString();
        // Three pages hold 3,456,000,000 bytes of pixels, below the 4,294,967,296 that 32-bit
        // offsets reach; the fourth brings them to 4,608,000,000.
        EXPECT_EQ(writer.isBigTiff(), p == kPages - 1);
    }
    ASSERT_TRUE(writer.close().ok()) << writer.errorString().toStdString();
    EXPECT_TRUE(test::isBigTiff(path));
    EXPECT_GT(QFileInfo(path).size(), qint64(kPages) * kWidth * kHeight * 3);

    TiffReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
    ASSERT_EQ(reader.directoryCount(), kPages);
    for (int p = 0; p < kPages; ++p) {
        SCOPED_TRACE(p);
        ASSERT_TRUE(reader.setDirectory(p));
        const std::optional<QImage> reduced = reader.readReduced(400);
        ASSERT_TRUE(reduced) << reader.errorString().toStdString();
        EXPECT_EQ(reduced->height(), 400);
        // Scaling down a page of one colour leaves that colour unchanged, so exact comparison
        // works; the two corners cover the first and the last rows.
        for (const QPoint at : {QPoint(0, 0), QPoint(reduced->width() - 1, 399)})
            EXPECT_EQ(reduced->pixelColor(at), colourOf(p));
    }
    reader.close();

    const QString tiffinfo = QStandardPaths::findExecutable(QStringLiteral("tiffinfo"));
    if (!tiffinfo.isEmpty()) {
        QProcess info;
        info.start(tiffinfo, {path});
        ASSERT_TRUE(info.waitForFinished(120000));
        EXPECT_EQ(info.exitCode(), 0);
        EXPECT_EQ(QString::fromLatin1(info.readAllStandardOutput()).count("Page Number"), kPages);
    }
    const QString gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
    if (!gm.isEmpty()) {
        QProcess identify;
        identify.start(gm, {QStringLiteral("identify"), QStringLiteral("-ping"), path});
        ASSERT_TRUE(identify.waitForFinished(120000));
        EXPECT_EQ(identify.exitCode(), 0) << identify.readAllStandardError().toStdString();
        EXPECT_EQ(identify.readAllStandardOutput().count('\n'), kPages);
    }
}

}  // namespace
}  // namespace qrvn::platform
