/*
 * Runs the page resizing step on synthetic pictures and checks two results together: the picture
 * left in the page and the text added to the status log. Settings go into the harness snapshot
 * before its context is taken, then the call changes the page in place and reports through the
 * harness status. A table of rows covers how each method derives its target, and separate tests
 * cover failed allocation, pages marked too small, averaging quality and unchanged pictures. A
 * refusal must leave the original picture in place, so those cases compare its identity or size as
 * well as the message.
 */
#include "engine/stages/PageStages.h"

#include "support/AddressSpaceLimit.h"
#include "support/StageHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace qrvn {
namespace {

using test::StageHarness;

// The permitted outcomes: no log text and an untouched picture, a logged change with the target
// size reached, or a logged refusal with the picture untouched.
enum class Line { None, Resized, Refused };

// Rows are filled by position, so the order of these fields must match the table. A row that stops
// before the last field expects Resized.
struct ResizeRow
{
    // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    // Matched without regard to case, as the "2X" row shows. An unknown method such as "Bigger" is
    // silently ignored, not refused.
    const char* method;
    qint64 percentage = 0;
    // "As Is" leaves the page alone without a log line, while an unlisted paper such as "Tabloid"
    // is refused with a 0x0 target.
    const char* paper = "As Is";
    // With 0 the paper size is computed from the page's own dpi: A4 at 150 is 210 / 25.4 * 150 =
    // 1240 by 297 / 25.4 * 150 = 1754. If both are 0, the resize is refused.
    qint64 dotperinch = 0;
    // A side of 0 is derived from the other: 800x600 with width 400 gives 400x300. A single given
    // side never enlarges, so 300x200 stays as it is at width 400. When both are given they are
    // taken as they are, even if that distorts the page, as in 500x900 to 320x240.
    qint64 picWidth = 0;
    qint64 picHeight = 0;
    int width = 0;  // the page
    int height = 0;
    qint64 pageDpi = 150;
    // For a refusal this is the size quoted in the message, which may be zero, negative or beyond
    // int, hence 64 bits. Halves matter here: three quarters of 70 is 52.5 and expects 53, yet
    // 600x500 at width 75 is also an exact half, 62.5, and expects 62.
    qint64 targetWidth = 0;
    qint64 targetHeight = 0;
    Line line = Line::Resized;
};

// Takes 64-bit sides so that a refused 3000000000 is printed in full instead of wrapping.
QString sizeText(qint64 w, qint64 h)
{
    return QString::number(w) + QLatin1Char('x') + QString::number(h);
}

class ResizeMethod : public ::testing::TestWithParam<ResizeRow>
{
};

TEST_P(ResizeMethod, TargetAndLine)
{
    const ResizeRow& row = GetParam();
    StageHarness h;
    h.snapshot.mresizingmethod = QString::fromLatin1(row.method);
    h.snapshot.mpercentage = row.percentage;
    h.snapshot.mpapersize = QString::fromLatin1(row.paper);
    h.snapshot.mdotperinch = Resolution(row.dotperinch);
    h.snapshot.mpicwidth = row.picWidth;
    h.snapshot.mpicheight = row.picHeight;
    InputState input;
    input.fileName = QStringLiteral("page.tif");
    PageState page;
    page.image = test::solidPage(row.width, row.height, QColor(200, 100, 50));
    page.dpi = row.pageDpi;
    // QImage changes this key when its pixels are altered or another picture is assigned, so an
    // equal key later shows that the page still holds the very same picture.
    const qint64 before = page.image.cacheKey();

    resizePage(h.context(), input, page);

    // Success and refusal share this beginning and differ only in their ending, so both are
    // compared as whole strings.
    const QString change = QStringLiteral("Resizing page.tif from ") +
                           sizeText(row.width, row.height) + QStringLiteral(" to ") +
                           sizeText(row.targetWidth, row.targetHeight);
    switch (row.line) {
    case Line::None:
        EXPECT_EQ(h.status.texttoadd(), QString());
        EXPECT_EQ(page.image.cacheKey(), before);
        break;
    case Line::Resized:
        // The line is expected even when the size does not change, as in the 100 percent row.
        EXPECT_EQ(h.status.texttoadd(), change + QLatin1Char('\n'));
        // Narrowing to int is harmless here because the rows that expect success have targets of
        // at most 20500.
        EXPECT_EQ(page.image.size(), QSize(int(row.targetWidth), int(row.targetHeight)));
        // A solid colour must survive averaging exactly, so the centre pixel catches a result of
        // the right size but with blank or wrong contents.
        EXPECT_EQ(page.image.pixel(page.image.width() / 2, page.image.height() / 2),
                  qRgb(200, 100, 50));
        break;
    case Line::Refused:
        EXPECT_EQ(h.status.texttoadd(),
                  change + QStringLiteral(" is not possible: the page keeps its size\n"));
        EXPECT_EQ(page.image.cacheKey(), before);
        break;
    }
}

// clang-format off
const ResizeRow resizeRows[] = {
    {"AsIs", "As Is", 0, "As Is", 0, 0, 0, 100, 70, 150, 0, 0, Line::None},
    {"UnknownMethod", "Bigger", 0, "As Is", 0, 0, 0, 100, 70, 150, 0, 0, Line::None},
    {"ThreeQuarters", "3/4x", 0, "As Is", 0, 0, 0, 100, 70, 150, 75, 53},
    {"OnePointTwo", "1.2x", 0, "As Is", 0, 0, 0, 100, 70, 150, 120, 84},
    {"OnePointFive", "1.5x", 0, "As Is", 0, 0, 0, 101, 75, 150, 152, 113},
    {"Double", "2x", 0, "As Is", 0, 0, 0, 101, 75, 150, 202, 150},
    {"TwoAndAHalf", "2.5x", 0, "As Is", 0, 0, 0, 10, 7, 150, 25, 18},
    {"Triple", "3x", 0, "As Is", 0, 0, 0, 10, 7, 150, 30, 21},
    {"ThreeAndAHalf", "3.5x", 0, "As Is", 0, 0, 0, 10, 7, 150, 35, 25},
    {"Quadruple", "4x", 0, "As Is", 0, 0, 0, 10, 7, 150, 40, 28},
    {"FourAndAHalf", "4.5x", 0, "As Is", 0, 0, 0, 10, 7, 150, 45, 32},
    {"Quintuple", "5x", 0, "As Is", 0, 0, 0, 10, 7, 150, 50, 35},
    {"Half", "1/2x", 0, "As Is", 0, 0, 0, 100, 70, 150, 50, 35},
    {"Quarter", "1/4x", 0, "As Is", 0, 0, 0, 100, 70, 150, 25, 18},
    {"Third", "1/3x", 0, "As Is", 0, 0, 0, 100, 50, 150, 33, 17},
    {"MethodCaseIgnored", "2X", 0, "As Is", 0, 0, 0, 10, 7, 150, 20, 14},
    {"Percentage40", "By Percentage", 40, "As Is", 0, 0, 0, 101, 75, 150, 40, 30},
    {"Percentage100KeepsSizeWithLine", "By Percentage", 100, "As Is", 0, 0, 0, 101, 75, 150, 101, 75},
    {"Percentage0IsRefused", "By Percentage", 0, "As Is", 0, 0, 0, 101, 75, 150, 0, 0, Line::Refused},
    {"PaperA4Portrait", "By Paper Size", 0, "A4", 300, 0, 0, 500, 900, 150, 2480, 3508},
    {"PaperA4Landscape", "By Paper Size", 0, "A4", 300, 0, 0, 900, 500, 150, 3508, 2480},
    {"PaperA4SquareIsPortrait", "By Paper Size", 0, "A4", 300, 0, 0, 600, 600, 150, 2480, 3508},
    {"PaperA4At72", "By Paper Size", 0, "A4", 72, 0, 0, 500, 900, 150, 595, 842},
    {"PaperLetterLandscape", "By Paper Size", 0, "Letter", 100, 0, 0, 900, 500, 150, 1100, 850},
    {"PaperAsIs", "By Paper Size", 0, "As Is", 300, 0, 0, 500, 900, 150, 0, 0, Line::None},
    {"PaperResolutionAsIsUsesPageDpi", "By Paper Size", 0, "A4", 0, 0, 0, 500, 900, 150, 1240, 1754},
    {"PaperResolutionAsIsLandscape", "By Paper Size", 0, "A5", 0, 0, 0, 900, 500, 72, 595, 421},
    {"PaperWithoutAnyResolutionIsRefused", "By Paper Size", 0, "A4", 0, 0, 0, 500, 900, 0, 0, 0, Line::Refused},
    {"PaperUnknownIsRefused", "By Paper Size", 0, "Tabloid", 300, 0, 0, 500, 900, 150, 0, 0, Line::Refused},
    {"Pixels400x0", "Downsize By Pixels", 0, "As Is", 0, 400, 0, 800, 600, 150, 400, 300},
    {"Pixels0x200", "Downsize By Pixels", 0, "As Is", 0, 0, 200, 400, 800, 150, 100, 200},
    {"Pixels200x0", "Downsize By Pixels", 0, "As Is", 0, 200, 0, 300, 900, 150, 200, 600},
    {"Pixels0x0KeepsSizeWithLine", "Downsize By Pixels", 0, "As Is", 0, 0, 0, 300, 200, 150, 300, 200},
    {"PixelsNeverEnlarge", "Downsize By Pixels", 0, "As Is", 0, 400, 0, 300, 200, 150, 300, 200},
    {"PixelsBothGivenShrink", "Downsize By Pixels", 0, "As Is", 0, 320, 240, 500, 900, 150, 320, 240},
    {"PixelsBothGivenEnlarge", "Downsize By Pixels", 0, "As Is", 0, 640, 960, 500, 900, 150, 640, 960},
    {"PixelsFloatRatio", "Downsize By Pixels", 0, "As Is", 0, 75, 0, 600, 500, 150, 75, 62},
    {"PixelsPopupCaption", "Downsize by Pixels", 0, "As Is", 0, 400, 0, 800, 600, 150, 400, 300},
    {"PixelsNegativeIsRefused", "Downsize By Pixels", 0, "As Is", 0, -5, 0, 100, 50, 150, -5, -3, Line::Refused},
    {"PixelsBeyondRangeIsRefused", "Downsize By Pixels", 0, "As Is", 0, 3000000000, 1, 100, 50, 150, 3000000000, 1, Line::Refused},
    // No target makes a page grow beyond 20000 pixels a side; a page already larger may
    // keep or shrink that side.
    {"PixelsTallestIntIsRefused", "Downsize By Pixels", 0, "As Is", 0, 3, 2147483647, 100, 50, 150, 3, 2147483647, Line::Refused},
    {"PixelsBillionTallIsRefused", "Downsize By Pixels", 0, "As Is", 0, 1, 1000000000, 100, 50, 150, 1, 1000000000, Line::Refused},
    {"PixelsUpToTheLimit", "Downsize By Pixels", 0, "As Is", 0, 20000, 2, 100, 50, 150, 20000, 2},
    {"PixelsOneBeyondTheLimitIsRefused", "Downsize By Pixels", 0, "As Is", 0, 20001, 2, 100, 50, 150, 20001, 2, Line::Refused},
    {"FactorBeyondTheLimitIsRefused", "5x", 0, "As Is", 0, 0, 0, 4001, 2, 150, 20005, 10, Line::Refused},
    {"PaperBeyondTheLimitIsRefused", "By Paper Size", 0, "A3", 2400, 0, 0, 50, 100, 150, 28064, 39680, Line::Refused},
    {"LargerPageMayKeepItsSide", "Downsize By Pixels", 0, "As Is", 0, 0, 0, 20500, 2, 150, 20500, 2},
    {"LargerPageMayShrink", "1/2x", 0, "As Is", 0, 0, 0, 20500, 2, 150, 10250, 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(PageResizer, ResizeMethod, ::testing::ValuesIn(resizeRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A target within the limit that memory cannot hold is that page's failure: the page keeps
// its size with the line, and nothing is thrown at the run.
TEST(PageResizer, TargetThatCannotBeAllocatedKeepsTheSize)
{
    if (!test::AddressSpaceLimit::available())
        GTEST_SKIP() << "no address-space limit in this build";
    // In this style the child process runs the test binary again from the start instead of
    // continuing from a fork, which matters when threads already exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child process, so the memory limit and the forced exit cannot affect the other
    // tests.
    auto resize = [] {
        StageHarness h;
        h.snapshot.mresizingmethod = QStringLiteral("Downsize by Pixels");
        // Both sides sit exactly at the 20000 limit, so the range rule accepts the target and the
        // refusal has to come from the allocation.
        h.snapshot.mpicwidth = 20000;
        h.snapshot.mpicheight = 20000;
        InputState input;
        input.fileName = QStringLiteral("page.png");
        PageState page;
        page.image = test::solidPage(100, 100);
        // Stays false if the call throws, which turns an escaped exception into exit code 1.
        bool kept = false;
        {
            // Even at one byte per pixel the target needs 400 million bytes, more than the
            // 268435456 given here. The small source page is made beforehand, and the limit
            // object's lifetime ends before the log is compared.
            const test::AddressSpaceLimit limit(std::size_t(256) << 20);
            try {
                resizePage(h.context(), input, page);
                kept = page.image.size() == QSize(100, 100);
            } catch (...) {
            }
        }
        const bool logged = h.status.texttoadd() ==
                            QStringLiteral("Resizing page.png from 100x100 to 20000x20000 is "
                                           "not possible: the page keeps its size\n");
        // The exit code is how the child reports its result to the parent. _Exit skips static
        // destructors and exit handlers.
        std::_Exit(kept && logged ? 0 : 1);
    };
    EXPECT_EXIT(resize(), ::testing::ExitedWithCode(0), "");
}

// The flag takes precedence over the method: "2x" would otherwise give 20x20 and a log line.
TEST(PageResizer, TooSmallPageIsLeftAlone)
{
    StageHarness h;
    h.snapshot.mresizingmethod = QStringLiteral("2x");
    InputState input;
    PageState page;
    page.image = test::solidPage(10, 10);
    page.toosmall = true;
    resizePage(h.context(), input, page);
    EXPECT_EQ(page.image.size(), QSize(10, 10));
    EXPECT_EQ(h.status.texttoadd(), QString());
}

// A checkerboard of single pixels is the worst case for a scaler that samples: every
// reduced pixel must come out as the board's average gray, not black or white.
QImage checkerboard(int size, QImage::Format format)
{
    QImage board(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    // The board is purely black and white, so thresholding keeps the pattern exact in 1-bit form,
    // where error diffusion has no part.
    return board.convertToFormat(format, Qt::ThresholdDither);
}

// The expected format can differ from the source: a 1-bit page cannot hold the average gray, so
// its reduction becomes 8-bit gray, while the deeper formats listed keep theirs.
struct QualityRow
{
    const char* label;
    QImage::Format from;
    const char* method;
    QImage::Format to;
};

TEST(PageResizer, ReductionAveragesInsteadOfAliasing)
{
    const QualityRow rows[] = {
        {"1-bit, third", QImage::Format_Mono, "1/3x", QImage::Format_Grayscale8},
        {"1-bit, quarter", QImage::Format_Mono, "1/4x", QImage::Format_Grayscale8},
        {"1-bit, three quarters", QImage::Format_Mono, "3/4x", QImage::Format_Grayscale8},
        {"gray palette, third", QImage::Format_Indexed8, "1/3x", QImage::Format_Grayscale8},
        {"8-bit gray, third", QImage::Format_Grayscale8, "1/3x", QImage::Format_Grayscale8},
        {"RGB, third", QImage::Format_RGB32, "1/3x", QImage::Format_RGB32},
        {"24-bit RGB, quarter", QImage::Format_RGB888, "1/4x", QImage::Format_RGB888},
        {"64-bit RGB, third", QImage::Format_RGBX64, "1/3x", QImage::Format_RGBX64},
        {"16-bit gray, quarter", QImage::Format_Grayscale16, "1/4x", QImage::Format_Grayscale16},
    };
    for (const QualityRow& row : rows) {
        SCOPED_TRACE(row.label);
        StageHarness h;
        h.snapshot.mresizingmethod = QString::fromLatin1(row.method);
        InputState input;
        PageState page;
        // 600 divides evenly by both 3 and 4, giving sides of 200, 150 and 450 with no partial
        // pixel at the border.
        page.image = checkerboard(600, row.from);
        // Guards the row itself: if the conversion gave another format, the checks below would
        // pass or fail for the wrong source.
        ASSERT_EQ(page.image.format(), row.from);
        resizePage(h.context(), input, page);
        EXPECT_EQ(page.image.format(), row.to);
        // Each starts at the opposite extreme, so the first pixel read sets both.
        int darkest = 255, lightest = 0;
        for (int y = 0; y < page.image.height(); ++y) {
            for (int x = 0; x < page.image.width(); ++x) {
                const int g = qGray(page.image.pixel(x, y));
                darkest = std::min(darkest, g);
                lightest = std::max(lightest, g);
            }
        }
        // An area filter gives 4/9 to 5/9 white at a third, exactly half at a quarter;
        // the edge of a 3/4 reduction may cover a third of a pixel more or less.
        EXPECT_GE(darkest, 60);
        // White shares of 4/9 and 5/9 are about 113 and 142, well inside 60 to 195, whereas a
        // sampler's pure 0 or 255 falls outside.
        EXPECT_LE(lightest, 195);
    }
}

// A 1-bit page shows needless work clearly: sending it through the scaler would turn it into gray
// even at the same size.
TEST(PageResizer, UnchangedSizeKeepsThePicture)
{
    StageHarness h;
    h.snapshot.mresizingmethod = QStringLiteral("Downsize By Pixels");
    InputState input;
    PageState page;
    page.image = checkerboard(64, QImage::Format_Mono);
    // Taken after the board is built and converted, so only the resize call can make it differ.
    const qint64 before = page.image.cacheKey();
    resizePage(h.context(), input, page);
    EXPECT_EQ(page.image.format(), QImage::Format_Mono);
    EXPECT_EQ(page.image.cacheKey(), before);
}

}  // namespace
}  // namespace qrvn
