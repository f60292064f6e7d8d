#include "platform/image/BilevelConversion.h"

#include <gtest/gtest.h>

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
        {"white", qRgb(255, 255, 255), false}, {"black", qRgb(0, 0, 0), true},
        {"gray 128", qRgb(128, 128, 128), false}, {"gray 127", qRgb(127, 127, 127), true},
        {"pure red", qRgb(255, 0, 0), true},  {"pure green", qRgb(0, 255, 0), false},
        {"pure blue", qRgb(0, 0, 255), true}, {"yellow", qRgb(255, 255, 0), false},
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
        EXPECT_EQ(mono.pixel(x, 0) == qRgb(0, 0, 0), x == 0 || x == 7 || x == 8 || x == 15 || x == 19)
            << x;
    EXPECT_TRUE(thresholdToMono(QImage()).isNull());
}

}  // namespace
}  // namespace qrvn::platform
