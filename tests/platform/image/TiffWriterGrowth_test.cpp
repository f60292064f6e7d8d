// Files that grow past what a classic TIFF addresses, and pages that cannot be written:
// the pages before them are never lost.
#include "platform/image/TiffReader.h"
#include "platform/image/TiffWriter.h"
#include "support/FileChecks.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"
#include "support/TiffChecks.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace qrvn::platform {
namespace {

using test::TempDir;

// A page of noise that no code shrinks much, told apart from the others by its width.
QImage noise(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    return image;
}

TiffPageOptions optionsFor(qint64 compression)
{
    TiffPageOptions o;
    o.compression = compression;
    o.dpi = 600;
    o.software = QStringLiteral("Quorvane v5.1.9");
    o.copyright = QStringLiteral(" Example ");
    o.documentName = QStringLiteral("Report");
    o.imageDescription = QStringLiteral("Quarterly");
    o.dateTime = QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2));
    o.jpegQuality = 90;
    return o;
}

// Every page of the file as our reader decodes it; empty when the file does not open.
QList<QImage> decodedPages(const QString& path)
{
    QList<QImage> pages;
    TiffReader reader;
    if (!reader.open(path))
        return pages;
    for (int i = 0; i < reader.directoryCount(); ++i) {
        if (!reader.setDirectory(i))
            return {};
        const std::optional<QImage> image = reader.readImage();
        pages.append(image ? image->convertToFormat(QImage::Format_RGB32) : QImage());
    }
    return pages;
}

QList<int> widths(const QString& path)
{
    QList<int> result;
    for (const test::TiffDirectory& d : test::tiffDirectories(path))
        result.append(d.size.width());
    return result;
}

const qint64 kCodes[] = {1, 32773, 5, 8, 7, 2, 3, 4, 55};

// A file that would pass the classic limit is BigTIFF: the pages written before that
// page are copied strip for strip, so the file reads exactly as a classic one of the same
// pages, to our reader and to libtiff's and GraphicsMagick's tools.
TEST(TiffWriterGrowth, AFilePassingTheClassicLimitBecomesBigTiffWithEveryPage)
{
    // The first page fits the lowered limit, the second could not.
    const QList<QImage> pages = {noise(16, 16, 1), noise(256, 256, 2), noise(200, 256, 3)};
    const QString gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
    const QString tiffinfo = QStandardPaths::findExecutable(QStringLiteral("tiffinfo"));
    TempDir dir;
    for (const qint64 code : kCodes) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        const QString classic = dir.file(QStringLiteral("classic-%1.tif").arg(code));
        const QString big = dir.file(QStringLiteral("big-%1.tif").arg(code));
        for (const QString& path : {classic, big}) {
            const std::unique_ptr<test::ClassicTiffLimit> limit =
                path == big ? std::make_unique<test::ClassicTiffLimit>(100 << 10) : nullptr;
            TiffWriter writer;
            ASSERT_TRUE(writer.open(path).ok());
            for (const QImage& page : pages)
                ASSERT_TRUE(writer.appendPage(page, optionsFor(code)).ok())
                    << writer.errorString().toStdString();
            EXPECT_EQ(writer.isBigTiff(), path == big);
            ASSERT_TRUE(writer.close().ok()) << writer.errorString().toStdString();
        }
        EXPECT_FALSE(test::isBigTiff(classic));
        EXPECT_TRUE(test::isBigTiff(big));
        EXPECT_EQ(
            QDir(dir.path()).entryList({QStringLiteral(".qrvn-*")}, QDir::Hidden | QDir::Files),
            QStringList());

        const QList<QImage> expected = decodedPages(classic);
        ASSERT_EQ(expected.size(), 3);
        EXPECT_EQ(decodedPages(big), expected);
        const QList<test::TiffDirectory> tags = test::tiffDirectories(big);
        ASSERT_EQ(tags.size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const test::TiffDirectory want = test::tiffDirectories(classic).at(i);
            EXPECT_EQ(tags[i].size, want.size);
            EXPECT_EQ(tags[i].compression, want.compression);
            EXPECT_EQ(tags[i].photometric, want.photometric);
            EXPECT_EQ(tags[i].xResolution, 600.0);
            EXPECT_EQ(tags[i].copyright, QStringLiteral(" Example "));
            EXPECT_EQ(tags[i].documentName, QStringLiteral("Report"));
            EXPECT_EQ(tags[i].imageDescription, QStringLiteral("Quarterly"));
            EXPECT_EQ(tags[i].dateTime, QStringLiteral("2024:03:07 09:05:02"));
        }
        if (!tiffinfo.isEmpty()) {
            QProcess info;
            info.start(tiffinfo, {big});
            ASSERT_TRUE(info.waitForFinished(60000));
            EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
            EXPECT_EQ(QString::fromLatin1(info.readAllStandardOutput()).count("Page Number"), 3);
        }
        if (!gm.isEmpty()) {
            QProcess identify;
            identify.start(gm, {QStringLiteral("identify"), big});
            ASSERT_TRUE(identify.waitForFinished(60000));
            EXPECT_EQ(identify.exitCode(), 0) << identify.readAllStandardError().toStdString();
            EXPECT_EQ(identify.readAllStandardOutput().count('\n'), 3);
        }
    }
}

// A single page or a file whose size the caller expects past the limit is BigTIFF from
// its first page; a small one stays classic.
TEST(TiffWriterGrowth, APageOrAnExpectedSizePastTheLimitStartsBigTiff)
{
    const test::ClassicTiffLimit limit(100 << 10);
    TempDir dir;
    const struct
    {
        const char* name;
        QImage page;
        qint64 expected;
        bool big;
    } cases[] = {
        {"small page", noise(16, 16, 4), 0, false},
        {"page past the limit", noise(256, 256, 5), 0, true},
        {"file expected past the limit", noise(16, 16, 6), 200 << 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name) + QStringLiteral(".tif"));
        if (c.expected == 0) {
            const ImageWriteResult written = TiffWriter::writeFile(path, c.page, optionsFor(1));
            ASSERT_TRUE(written.ok()) << written.message.toStdString();
        } else {
            TiffWriter writer;
            ASSERT_TRUE(writer.open(path, false, c.expected).ok());
            ASSERT_TRUE(writer.appendPage(c.page, optionsFor(1)).ok());
            ASSERT_TRUE(writer.close().ok());
        }
        EXPECT_EQ(test::isBigTiff(path), c.big);
        EXPECT_EQ(decodedPages(path), QList<QImage>{c.page});
    }
}

// A page that cannot be written (here: the disk is full) costs only itself: the file keeps
// the pages before it, takes the pages after it, and is saved with them.
TEST(TiffWriterGrowth, APageThatCannotBeWrittenCostsOnlyItself)
{
    TempDir dir;
    for (const qint64 code : {1, 4, 5, 7}) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        const QImage first = noise(24, 16, 7);
        const QImage second = noise(40, 16, 8);
        const QString measure = dir.file(QStringLiteral("measure.tif"));
        {
            TiffWriter writer;
            ASSERT_TRUE(writer.open(measure).ok());
            ASSERT_TRUE(writer.appendPage(first, optionsFor(code)).ok());
            ASSERT_TRUE(writer.appendPage(second, optionsFor(code)).ok());
            ASSERT_TRUE(writer.close().ok());
        }
        const qint64 twoPages = QFileInfo(measure).size();
        ASSERT_TRUE(QFile::remove(measure));

        const QString path = dir.file(QStringLiteral("out-%1.tif").arg(code));
        TiffWriter writer;
        ASSERT_TRUE(writer.open(path).ok());
        ASSERT_TRUE(writer.appendPage(first, optionsFor(code)).ok());
        ASSERT_TRUE(writer.appendPage(second, optionsFor(code)).ok());
        {
            const test::FileSizeLimit full(rlim_t(twoPages + (16 << 10)));
            EXPECT_FALSE(writer.appendPage(noise(512, 512, 9), optionsFor(code)).ok());
            EXPECT_FALSE(writer.errorString().isEmpty());
            EXPECT_TRUE(writer.isOpen()) << writer.errorString().toStdString();
            EXPECT_TRUE(writer.appendPage(noise(32, 16, 10), optionsFor(code)).ok())
                << writer.errorString().toStdString();
        }
        ASSERT_TRUE(writer.close().ok()) << writer.errorString().toStdString();
        EXPECT_EQ(widths(path), (QList<int>{24, 40, 32}));
        // Nothing is left beside it: the broken file went with the page.
        EXPECT_EQ(test::folderEntries(dir.path()), QStringList{QFileInfo(path).fileName()});
        ASSERT_TRUE(QFile::remove(path));
    }
}

}  // namespace
}  // namespace qrvn::platform
