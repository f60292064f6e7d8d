#include "platform/image/BilevelConversion.h"

#include "platform/image/PaperComposite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrvn::platform {
namespace {

TEST(BilevelConversion, BlackWhereLuminanceIsBelowMiddleGray)
{
    struct Case
    {
        const char* name;
        QRgb colour;
        bool black;
    };
    const Case cases[] = {
        {"white", qRgb(255, 255, 255), false},    {"black", qRgb(0, 0, 0), true},
        {"gray 128", qRgb(128, 128, 128), false}, {"gray 127", qRgb(127, 127, 127), true},
        {"pure red", qRgb(255, 0, 0), true},      {"pure green", qRgb(0, 255, 0), false},
        {"pure blue", qRgb(0, 0, 255), true},     {"yellow", qRgb(255, 255, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 13 pixels: one whole byte of the colour, then a partial one.
        QImage page(13, 2, QImage::Format_RGB32);
        page.fill(c.colour);
        page.setDotsPerMeterX(11811);
        page.setDotsPerMeterY(11811);
        const QImage mono = thresholdToMono(page);
        ASSERT_EQ(mono.format(), QImage::Format_Mono);
        EXPECT_EQ(mono.size(), page.size());
        EXPECT_EQ(mono.dotsPerMeterX(), 11811);
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(mono.pixel(x, 1) == qRgb(0, 0, 0), c.black) << x;
    }
}

TEST(BilevelConversion, MixedRowsKeepEveryPixelInItsPlace)
{
    QImage page(20, 1, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (const int x : {0, 7, 8, 15, 19})
        page.setPixel(x, 0, qRgb(0, 0, 0));
    const QImage mono = thresholdToMono(page.convertToFormat(QImage::Format_ARGB32));
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(mono.pixel(x, 0) == qRgb(0, 0, 0),
                  x == 0 || x == 7 || x == 8 || x == 15 || x == 19)
            << x;
    EXPECT_TRUE(thresholdToMono(QImage()).isNull());
}

TEST(BilevelConversion, RowsOf24BitPixelsGiveTheBitsOf32BitOnes)
{
    // Every level of each channel and pairs of channels, with runs of paper between, in
    // widths that end inside a byte and on one.
    QImage page(8 * 96 + 5, 4, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int x = 0; x < page.width(); ++x) {
        if ((x / 8) % 3 == 2)
            continue;
        const int v = (x * 7) % 256;
        page.setPixel(x, 0, qRgb(v, 255 - v, (x * 13) % 256));
        page.setPixel(x, 1, qRgb(v, v, v));
        page.setPixel(x, 2, qRgb(x % 2 ? v : 255, 255, x % 2 ? 255 : v));
    }
    page.setPixel(page.width() - 1, 3, qRgb(0, 0, 0));
    const QImage rgb888 = page.convertToFormat(QImage::Format_RGB888);
    for (const int width : {1, 7, 8, 9, 64, page.width()}) {
        for (int y = 0; y < page.height(); ++y) {
            SCOPED_TRACE("width " + std::to_string(width) + ", row " + std::to_string(y));
            std::vector<unsigned char> expected(size_t(width + 7) / 8), actual(expected.size());
            thresholdRgbRow(reinterpret_cast<const QRgb*>(page.constScanLine(y)), width,
                            expected.data());
            thresholdRgb888Row(rgb888.constScanLine(y), width, actual.data());
            EXPECT_EQ(actual, expected);
        }
    }
}

// Rows drawn with coverage: runs of paper (over any colour, which no coverage hides), of
// ink and of edges, each longer and shorter than eight pixels, in widths that end inside a
// byte and on one. Put on paper whole or eight at a time, then thresholded, or thresholded
// from the coverage straight away: the same bytes, and those of each pixel on its own.
TEST(BilevelConversion, RowsWithCoverageGiveTheBitsOfTheirPixelsOnPaper)
{
    constexpr int Width = 8 * 40 + 3;
    std::vector<unsigned char> pixels(size_t(Width) * 3), alpha(Width);
    for (int x = 0; x < Width; ++x) {
        const int run = (x / 11) % 4;
        alpha[size_t(x)] = run == 0 ? 0 : run == 1 ? 255 : static_cast<unsigned char>(x * 37 % 256);
        for (int c = 0; c < 3; ++c)
            pixels[size_t(x) * 3 + c] = static_cast<unsigned char>((x * (c + 3) * 29) % 256);
    }
    for (const int width : {1, 7, 8, 9, 64, Width}) {
        SCOPED_TRACE("width " + std::to_string(width));
        std::vector<unsigned char> composited = pixels;
        compositeRgb888OnPaperRow(composited.data(), alpha.data(), width);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int a = alpha[size_t(x)];
                const int v = (255 - a) * 255 + a * pixels[size_t(x) * 3 + c];
                ASSERT_EQ(composited[size_t(x) * 3 + c], (v + (v >> 8) + 0x80) >> 8)
                    << "pixel " << x << ", channel " << c;
            }
        }
        std::vector<unsigned char> expected(size_t(width + 7) / 8), actual(expected.size());
        thresholdRgb888Row(composited.data(), width, expected.data());
        thresholdRgb888OnPaperRow(pixels.data(), alpha.data(), width, actual.data());
        EXPECT_EQ(actual, expected);
    }
}

}  // namespace
}  // namespace qrvn::platform
