// A page written strip-wise, a band of rows at a time, is the file its whole picture makes.

#include "platform/image/TiffWriter.h"

#include "support/FileChecks.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qrvn::platform {
namespace {

using test::TempDir;

// A page of `format` with detail in every row: a gradient, a noise of gray dots and black
// bars, 203 x 333 pixels, so rows neither fill whole bytes nor whole strips.
QImage detailedPage(QImage::Format format)
{
    // The picture is drawn once in RGB32 and converted last, so the three formats of the band test
    // start from the same pixels.
    QImage page(203, 333, QImage::Format_RGB32);
    // Red is x itself, which stays in range because the width is 203. Green and blue wrap: at x =
    // 20, y = 13 green is 260 % 256 = 4 and blue is 140 + 39 = 179.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb(x, (x * y) % 256, (7 * x + 3 * y) % 256));
    QPainter painter(&page);
    // Bars start 27 rows apart and are 40 rows high, so each row crosses at least one. The last
    // covers x 181 to 189 from row 297 on and is clipped at the bottom edge.
    for (int bar = 0; bar < 12; ++bar)
        painter.fillRect(5 + bar * 16, bar * 27, 9, 40, Qt::black);
    painter.end();
    // ThresholdDither decides each pixel by itself, where Qt's default for Mono spreads the error
    // to neighbouring pixels.
    return format == QImage::Format_Mono ? page.convertToFormat(format, Qt::ThresholdDither)
                                         : page.convertToFormat(format);
}

QByteArray contents(const QString& path)
{
    // An unopened file gives the same empty array as an empty one, so callers assert that writing
    // succeeded before they compare.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TiffPageOptions optionsFor(qint64 compression)
{
    TiffPageOptions options;
    options.compression = compression;
    options.dpi = 300;
    options.software = QStringLiteral("Quorvane test");
    // A fixed date keeps the options independent of when the test runs.
    options.dateTime = QDateTime(QDate(2024, 3, 7), QTime(9, 5));
    return options;
}

TEST(TiffWriterRows, BandsOfAnyHeightWriteTheFileOfTheWholePage)
{
    TempDir dir;
    const qint64 codes[] = {1, 32773, 5, 8, 7, 2, 3, 4, 55};
    // The formats differ in row layout: 203 pixels take 609 bytes in RGB888, 812 in RGB32 and 26
    // in Mono, whose last byte has 5 unused bits. QImage pads the rows to 612, 812 and 28 bytes.
    const QImage::Format formats[] = {QImage::Format_RGB888, QImage::Format_RGB32,
                                      QImage::Format_Mono};
    // Bands of single rows, of part of a strip, of whole LZW strips and across strips.
    const int bandHeights[] = {1, 50, 64, 130};
    for (const qint64 code : codes) {
        for (const QImage::Format format : formats) {
            const QImage page = detailedPage(format);
            const TiffPageOptions options = optionsFor(code);
            const QString whole = dir.file(QStringLiteral("whole.tif"));
            ASSERT_TRUE(TiffWriter::writeFile(whole, page, options).ok());
            const QByteArray expected = contents(whole);
            for (const int bandHeight : bandHeights) {
                SCOPED_TRACE("code " + std::to_string(code) + ", format " +
                             std::to_string(int(format)) + ", bands of " +
                             std::to_string(bandHeight));
                const QString banded = dir.file(QStringLiteral("banded.tif"));
                TiffWriter writer;
                // From the second round on, the file of the previous round still lies at this
                // path, so the writer must also replace an existing file.
                ASSERT_TRUE(writer.open(banded, false).ok());
                // The writer is told the size of the whole page before it sees a row; the bands
                // then follow from top to bottom.
                ASSERT_TRUE(writer.beginPage(page.size(), options).ok());
                EXPECT_GE(writer.rowsPerStrip(), 1);
                // The last band is cut to the rows left: 333 rows in bands of 130 come as 130, 130
                // and 73. Without std::min, copy() would pad the band with rows beyond the page.
                for (int y = 0; y < page.height(); y += bandHeight)
                    ASSERT_TRUE(writer
                                    .appendRows(page.copy(0, y, page.width(),
                                                          std::min(bandHeight, page.height() - y)))
                                    .ok())
                        << writer.errorString().toStdString();
                ASSERT_TRUE(writer.endPage().ok());
                ASSERT_TRUE(writer.close().ok());
                EXPECT_TRUE(contents(banded) == expected);
            }
        }
    }
}

TEST(TiffWriterRows, RowsThatDoNotFillThePageDiscardTheFile)
{
    TempDir dir;
    const QImage page = detailedPage(QImage::Format_RGB888);
    const QImage top = page.copy(0, 0, page.width(), 64);
    // The calls are chained with &&, so a chain stops at its first failure. The last call of each
    // chain is the one that breaks the order or the size announced to beginPage(): 100 columns for
    // 203, a 65th row for 64, or 64 rows for 333.
    const struct
    {
        const char* name;
        std::function<bool(TiffWriter&)> steps;
    } cases[] = {
        {"rows before a page", [&](TiffWriter& w) { return w.appendRows(top).ok(); }},
        {"rows of another width",
         [&](TiffWriter& w) {
             return w.beginPage(page.size(), optionsFor(5)).ok() &&
                    w.appendRows(top.copy(0, 0, 100, 64)).ok();
         }},
        {"more rows than the page",
         [&](TiffWriter& w) {
             return w.beginPage(top.size(), optionsFor(5)).ok() && w.appendRows(top).ok() &&
                    w.appendRows(top.copy(0, 0, top.width(), 1)).ok();
         }},
        {"a page without all its rows",
         [&](TiffWriter& w) {
             return w.beginPage(page.size(), optionsFor(4)).ok() && w.appendRows(top).ok() &&
                    w.endPage().ok();
         }},
        {"a page begun before the last one ended",
         [&](TiffWriter& w) {
             return w.beginPage(page.size(), optionsFor(1)).ok() &&
                    w.beginPage(page.size(), optionsFor(1)).ok();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("out.tif"));
        TiffWriter writer;
        ASSERT_TRUE(writer.open(path, true).ok());
        EXPECT_FALSE(c.steps(writer));
        EXPECT_FALSE(writer.errorString().isEmpty());
        // The misuse spoils the whole file: close() must fail too, even after an earlier call has
        // already reported the error.
        EXPECT_FALSE(writer.close().ok());
        EXPECT_FALSE(QFileInfo::exists(path));
        // Checking the folder as well as the target catches a leftover under another name.
        EXPECT_EQ(test::folderEntries(dir.path()), QStringList());
    }
}

}  // namespace
}  // namespace qrvn::platform
