// The watermark preview: the stored picture at the chosen transparency, at its own size.
#include "mainwindow/WatermarkPreview.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

struct Case
{
    const char* transparency;
    int opaqueAlpha;  // of a pixel stored fully opaque
    int halfAlpha;    // of a pixel stored half transparent (alpha 128)
};

TEST(WatermarkPreview, ScalesEveryPixelsOpacity)
{
    QImage watermark(3, 2, QImage::Format_ARGB32);
    watermark.fill(QColor(200, 40, 10, 255));
    watermark.setPixelColor(1, 1, QColor(200, 40, 10, 128));
    const Case cases[] = {
        {"0", 255, 128}, {"50", 128, 64},  {"100", 0, 0},
        {"25", 191, 96}, {"-5", 255, 128}, {"x", 255, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparency);
        const QImage preview =
            applytransparencyview(watermark, QString::fromLatin1(c.transparency));
        ASSERT_EQ(preview.size(), watermark.size());
        EXPECT_NEAR(preview.pixelColor(0, 0).alpha(), c.opaqueAlpha, 1);
        EXPECT_NEAR(preview.pixelColor(1, 1).alpha(), c.halfAlpha, 1);
        if (c.opaqueAlpha > 0) {
            EXPECT_NEAR(preview.pixelColor(0, 0).red(), 200, 2);
            EXPECT_NEAR(preview.pixelColor(0, 0).green(), 40, 2);
        }
    }
    EXPECT_EQ(watermark.pixelColor(0, 0).alpha(), 255) << "the stored picture is left alone";
}

TEST(WatermarkPreview, NoWatermarkGivesNoPicture)
{
    EXPECT_TRUE(applytransparencyview(QImage(), QStringLiteral("30")).isNull());
}

}  // namespace
}  // namespace qrvn
