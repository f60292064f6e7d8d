#include "pdf/finishing/CompressPdf.h"

#include "platform/pdf/QpdfDocument.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::TempDir;

// A one-page PDF of 100 x 75 points showing a 1000 x 750 photo-like picture (720 dpi).
QString photoPdf(const TempDir& dir, const QString& name)
{
    QImage picture(1000, 750, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb((x / 4) % 256, (y / 3) % 256, 128 + int(noise.bounded(64)));
    }
    return test::makePdf(
        dir.file(name), 1,
        [&](QPainter& painter, int) { painter.drawImage(QRectF(0, 0, 100, 75), picture); },
        QPageSize(QSizeF(100, 75), QPageSize::Point));
}

TEST(CompressPdf, LevelsDownsampleAndReencodeImages)
{
    const struct
    {
        const char* level;
        int width;             // of the compressed image
        const char* encoding;  // "" when the level gains nothing on this picture
    } cases[] = {
        {"1", 0, ""},        {"3", 833, "jpeg"},  {"4", 417, "jpeg"},
        {"5", 1000, "jpeg"}, {"9", 1000, "jpeg"}, {"0", 833, "jpeg"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const QString source = photoPdf(dir, QStringLiteral("photo.pdf"));
        const qint64 before = QFileInfo(source).size();
        const QString out = dir.file("small.pdf");
        QFile::remove(out);
        const CompressOutcome outcome =
            compresspdf(source, out, QString::fromLatin1(c.level), {}, {}, true);
        EXPECT_TRUE(QFileInfo::exists(source));
        if (!*c.encoding) {
            // Lossless at 600 dpi does not beat the photo as the PDF holds it.
            EXPECT_EQ(outcome.result, CompressResult::NoGain);
            EXPECT_FALSE(QFileInfo::exists(out));
            continue;
        }
        ASSERT_EQ(outcome.result, CompressResult::Compressed) << outcome.error.toStdString();
        EXPECT_LT(QFileInfo(out).size(), before);
        const QList<QStringList> images = test::pdfImageList(out);
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(images[0][3].toInt(), c.width);
        EXPECT_EQ(images[0][8], QString::fromLatin1(c.encoding));
        EXPECT_EQ(test::pdfPageInfo(out).size, QSizeF(100, 75));
    }
}

// The bytes of the PDF file at `path` with its file identifier blanked.
QByteArray withoutIdentifier(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.lastIndexOf("/ID [");
    const qsizetype end = at < 0 ? -1 : bytes.indexOf(']', at);
    if (end > at)
        bytes.replace(at, end - at, QByteArray(end - at, 'x'));
    return bytes;
}

TEST(CompressPdf, ADocumentJustWrittenCompressesAsItsFileReadBack)
{
    TempDir dir;
    const QString photo = photoPdf(dir, QStringLiteral("photo.pdf"));
    const QString pages = test::makePdf(dir.file("pages.pdf"), 3);
    for (const char* level : {"1", "3", "4", "5", "9", "0"}) {
        for (const QString& source : {photo, pages}) {
            SCOPED_TRACE(level);
            SCOPED_TRACE(source.toStdString());
            // A document built here as an output is: the source's pages copied into it.
            const auto input = platform::QpdfDocument::open(source);
            const auto document = platform::QpdfDocument::create();
            ASSERT_TRUE(input);
            for (int page = 0; page < input->pageCount(); ++page)
                ASSERT_EQ(document->appendPageFrom(*input, page), platform::QpdfError::None);
            const QString inMemory = dir.file("memory.pdf");
            const QString readBack = dir.file("readback.pdf");
            ASSERT_EQ(document->write(inMemory), platform::QpdfError::None);
            QFile::remove(readBack);
            ASSERT_TRUE(QFile::copy(inMemory, readBack));
            const CompressOutcome expected =
                compresspdf(readBack, readBack, QString::fromLatin1(level), {}, {}, false);
            const CompressOutcome got =
                compressWritten(*document, inMemory, QString::fromLatin1(level));
            EXPECT_EQ(got.result, expected.result);
            EXPECT_EQ(got.error, expected.error);
            EXPECT_EQ(withoutIdentifier(inMemory), withoutIdentifier(readBack));
        }
    }
}

TEST(CompressPdf, ReducesAPictureTooLargeToScaleInMemoryWhileDecodingIt)
{
    // 121 million pixels: Qt's scaler would want a 32-bit copy of them, beyond the working
    // memory, so the picture is reduced a row at a time as it inflates. Black left half,
    // white right half.
    constexpr int side = 11000;
    const QByteArray row = QByteArray(side / 2, '\0') + QByteArray(side - side / 2, '\xff');
    QByteArray samples;
    samples.reserve(qsizetype(side) * side);
    for (int y = 0; y < side; ++y)
        samples += row;
    TempDir dir;
    const QString source =
        test::makeGrayImagePdf(dir.file(QStringLiteral("large.pdf")), side, side, samples);
    samples.clear();
    const QString out = dir.file(QStringLiteral("small.pdf"));
    const CompressOutcome outcome = compresspdf(source, out, QStringLiteral("4"), {}, {}, true);
    ASSERT_EQ(outcome.result, CompressResult::Compressed) << outcome.error.toStdString();

    // 100 points shown at 300 dpi.
    const auto document = platform::QpdfDocument::open(out);
    ASSERT_TRUE(document);
    QImage reduced;
    document->rewriteImages([&](const platform::QpdfDocument::ImageSamples& image) {
        reduced = image.decode();
        return std::nullopt;
    });
    ASSERT_EQ(reduced.size(), QSize(417, 417));
    for (const int y : {5, 208, 411}) {
        EXPECT_LT(qGray(reduced.pixel(40, y)), 24) << y;
        EXPECT_GT(qGray(reduced.pixel(376, y)), 231) << y;
    }
}

TEST(CompressPdf, KeepsTheSourcesEncryption)
{
    TempDir dir;
    const auto document = platform::QpdfDocument::open(photoPdf(dir, QStringLiteral("plain.pdf")));
    ASSERT_TRUE(document);
    platform::QpdfWriteOptions options;
    options.encrypt = true;
    options.userPassword = QStringLiteral("user");
    options.ownerPassword = QStringLiteral("owner");
    options.allowCopy = false;
    const QString locked = dir.file("locked.pdf");
    ASSERT_EQ(document->write(locked, options), platform::QpdfError::None);

    const CompressOutcome outcome =
        compresspdf(locked, locked, QStringLiteral("5"), QStringLiteral("owner"),
                    QStringLiteral("user"), false);
    ASSERT_EQ(outcome.result, CompressResult::Compressed) << outcome.error.toStdString();
    const auto encryption = test::pdfEncryption(locked, QStringLiteral("owner"));
    EXPECT_EQ(encryption.value("R"), "4");
    EXPECT_EQ(encryption.value("method"), "AESv2");
    EXPECT_EQ(encryption.value("user password"), "user");
    EXPECT_EQ(encryption.value("extract for any purpose"), "not allowed");
}

TEST(CompressPdf, NoGainLeavesTheUncompressedDocument)
{
    const struct
    {
        const char* name;
        bool keep;
    } cases[] = {{"moved", false}, {"kept", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString source = test::makePdf(dir.file("text.pdf"), 2);
        QFile original(source);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();
        const QString out = dir.file("out.pdf");
        const CompressOutcome outcome =
            compresspdf(source, out, QStringLiteral("9"), {}, {}, c.keep);
        EXPECT_EQ(outcome.result, CompressResult::NoGain);
        EXPECT_EQ(QFileInfo::exists(source), c.keep);
        EXPECT_EQ(QFileInfo::exists(out), !c.keep);
        QFile result(c.keep ? source : out);
        ASSERT_TRUE(result.open(QIODevice::ReadOnly));
        EXPECT_EQ(result.readAll(), bytes);
    }
}

TEST(CompressPdf, AnUnreadableSourceStillBecomesTheOutput)
{
    TempDir dir;
    const QString source = test::writeFile(dir.file("broken.pdf"), "not a pdf at all");
    const CompressOutcome outcome =
        compresspdf(source, dir.file("out.pdf"), QStringLiteral("5"), {}, {}, false);
    EXPECT_EQ(outcome.result, CompressResult::Failed);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir.file("out.pdf")));
}

}  // namespace
}  // namespace qrvn
