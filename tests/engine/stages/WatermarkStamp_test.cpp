/*
 * Checks how large a watermark is drawn, where it lands, how it blends and which pages it skips.
 * watermarkSize is tested alone on plain sizes; the other tests fill a harness with
 * watermarkSettings, change the settings under test, and let stampWatermark draw into the image of
 * a white page. Results are read back from the picture, through the bounds of its ink or single
 * pixels. A fresh harness for each row keeps one row's settings out of the next.
 */
#include "engine/stages/WatermarkStamp.h"

#include "engine/stages/PageStages.h"
#include "mainwindow/OutputModes.h"
#include "support/StageHarness.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::inkBounds;
using test::StageHarness;

// Indexes 1, 3, 5 and 9 stand for a box of that many tenths of the page's width and height. A
// watermark that fits the box keeps its size, a larger one shrinks in proportion. For index 5 on
// 1000 x 1000 the box is 500 x 500, so 120 x 800 is scaled by 500/800 to 75 x 500. Index 10 takes
// the page size and ignores proportions; 0 and the values outside the choices keep the watermark's
// own size.
TEST(WatermarkStamp, SizeChoices)
{
    const struct
    {
        const char* label;
        qint64 index;
        QSize own;
        QSize page;
        QSize drawn;
    } rows[] = {
        {"as is", 0, {400, 100}, {200, 100}, {400, 100}},
        {"10%: wider than a tenth, fitted", 1, {400, 100}, {2000, 1000}, {200, 50}},
        {"30%: within it, kept", 3, {400, 100}, {2000, 1000}, {400, 100}},
        {"exactly 30% of the height, kept", 3, {100, 300}, {1000, 1000}, {100, 300}},
        {"50%: tall, fitted by height", 5, {120, 800}, {1000, 1000}, {75, 500}},
        {"90%: fitted both ways", 9, {3000, 3000}, {1000, 500}, {450, 450}},
        {"same size as page", 10, {50, 50}, {300, 100}, {300, 100}},
        {"unknown index: own size", 11, {40, 20}, {300, 100}, {40, 20}},
        {"negative index: own size", -1, {40, 20}, {300, 100}, {40, 20}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(watermarkSize(row.index, row.own, row.page), row.drawn);
    }
}

QImage solidWatermark(int width, int height, QColor colour = QColor(255, 0, 0))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Sets an opaque 40 x 20 red watermark at its own size on every page. Call it before changing
// single settings, as it overwrites the mode, size, transparency and picture.
void watermarkSettings(StageHarness& h, const char* alignment)
{
    h.snapshot.mimageformat = outputmode::SinglePageJpeg;
    h.snapshot.mwatermarkalignment = QString::fromLatin1(alignment);
    h.snapshot.mwatermarkappearon = QStringLiteral("Every Page");
    h.snapshot.mwatermarksize = 0;
    h.snapshot.mwatermarktransparencyp = 0;
    h.env.watermark = solidWatermark(40, 20);
}

PageState whitePage(int width, int height)
{
    PageState page;
    page.image = test::solidPage(width, height);
    // The position is what the "First Page" rule looks at: with 1 the page is stamped, with 2 it
    // is left alone.
    page.position = 1;
    page.listedCount = 2;
    page.ordinal = 1;
    return page;
}

// The free space is 200 - 40 = 160 across and 100 - 20 = 80 down, so the middle is at 80, 40 and
// the far corner at 160, 80. The offsets are added after that: "bottom right" with 10, 10 starts
// at 170, 90 and only 30 x 10 of it stays on the page. That row also shows that case is ignored,
// and "Somewhere" that an unknown alignment is placed as "Top Left".
TEST(WatermarkStamp, NinePositionsWithOffsets)
{
    const struct
    {
        const char* alignment;
        qint64 dx;
        qint64 dy;
        QRect drawn;  // on the 200 x 100 page, clipped to it
    } rows[] = {
        {"Top Left", 0, 0, {0, 0, 40, 20}},          {"Top Middle", 0, 0, {80, 0, 40, 20}},
        {"Top Right", 0, 0, {160, 0, 40, 20}},       {"Center Left", 0, 0, {0, 40, 40, 20}},
        {"Center Middle", 0, 0, {80, 40, 40, 20}},   {"Center Right", 0, 0, {160, 40, 40, 20}},
        {"Bottom Left", 0, 0, {0, 80, 40, 20}},      {"Bottom Middle", 0, 0, {80, 80, 40, 20}},
        {"Bottom Right", 0, 0, {160, 80, 40, 20}},   {"bottom right", 10, 10, {170, 90, 30, 10}},
        {"Center Middle", -30, 7, {50, 47, 40, 20}}, {"Top Left", -10, -5, {0, 0, 30, 15}},
        {"Somewhere", 5, 5, {5, 5, 40, 20}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.alignment) + " " + std::to_string(row.dx) + "," +
                     std::to_string(row.dy));
        StageHarness h;
        watermarkSettings(h, row.alignment);
        h.snapshot.mwaterxpad = row.dx;
        h.snapshot.mwaterypad = row.dy;
        PageState page = whitePage(200, 100);
        stampWatermark(h.context(), page);
        EXPECT_EQ(inkBounds(page.image), row.drawn);
        EXPECT_EQ(page.image.pixel(row.drawn.center()), qRgb(255, 0, 0));
        EXPECT_FALSE(page.image.hasAlphaChannel());
    }
}

TEST(WatermarkStamp, DrawnAtItsFittedSize)
{
    const struct
    {
        const char* label;
        qint64 index;
        QSize watermark;
        QSize page;
        QRect drawn;
    } rows[] = {
        {"fitted to 10%", 1, {400, 100}, {2000, 1000}, {0, 0, 200, 50}},
        {"kept at 30%", 3, {400, 100}, {2000, 1000}, {0, 0, 400, 100}},
        {"square stretched over a landscape page", 10, {50, 50}, {300, 100}, {0, 0, 300, 100}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        StageHarness h;
        watermarkSettings(h, "Top Left");
        h.snapshot.mwatermarksize = row.index;
        h.env.watermark = solidWatermark(row.watermark.width(), row.watermark.height());
        PageState page = whitePage(row.page.width(), row.page.height());
        stampWatermark(h.context(), page);
        EXPECT_EQ(inkBounds(page.image), row.drawn);
        // QRect::bottomRight is the last pixel inside the rectangle, 199, 49 for the first row, so
        // this shows the colour reaches the far corner.
        EXPECT_EQ(page.image.pixel(row.drawn.bottomRight()), qRgb(255, 0, 0));
    }
}

// At 80% transparency a fifth of the red covers the white, which leaves green and blue at 255 *
// 0.8 = 204. TIFF with CCITT G3 or no compression ignores the setting, while LZW honours it; the
// PNG row has no TIFF compression either and still blends. The last row keeps the alpha of the
// watermark itself: 128 of 255 leaves 127.
TEST(WatermarkStamp, TransparencyAndTheTiffRule)
{
    using C = TiffCompression;
    const struct
    {
        const char* label;
        QString mode;
        TiffCompression compression;
        QColor watermark;
        QRgb expected;  // red over white
    } rows[] = {
        {"PNG at 80%", outputmode::SinglePagePng, C::None, QColor(255, 0, 0), qRgb(255, 204, 204)},
        {"TIFF, CCITT G3: opaque", outputmode::SinglePageTiff, C::CcittG3, QColor(255, 0, 0),
         qRgb(255, 0, 0)},
        {"TIFF, LZW at 80%", outputmode::SinglePageTiff, C::Lzw, QColor(255, 0, 0),
         qRgb(255, 204, 204)},
        {"own half alpha, TIFF opaque", outputmode::MergeMultipageTiff, C::None,
         QColor(255, 0, 0, 128), qRgb(255, 127, 127)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        StageHarness h;
        watermarkSettings(h, "Center Middle");
        h.snapshot.mimageformat = row.mode;
        h.snapshot.mtiffcompression = row.compression;
        h.snapshot.mwatermarktransparencyp = 80;
        h.env.watermark = solidWatermark(40, 20, row.watermark);
        PageState page = whitePage(200, 100);
        stampWatermark(h.context(), page);
        const QRgb got = page.image.pixel(100, 50);
        // Blending rounds, so each channel may be off by 2.
        EXPECT_NEAR(qRed(got), qRed(row.expected), 2);
        EXPECT_NEAR(qGreen(got), qGreen(row.expected), 2);
        EXPECT_NEAR(qBlue(got), qBlue(row.expected), 2);
    }
}

TEST(WatermarkStamp, PagesLeftAlone)
{
    const struct
    {
        const char* label;
        const char* alignment;
        const char* rule;
        bool haveWatermark;
        qint64 position;
    } rows[] = {
        {"no watermark stored", "Top Left", "Every Page", false, 1},
        {"alignment None", "None", "Every Page", true, 1},
        {"first page only, second page", "Top Left", "First Page", true, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        StageHarness h;
        watermarkSettings(h, row.alignment);
        h.snapshot.mwatermarkappearon = QString::fromLatin1(row.rule);
        if (!row.haveWatermark)
            h.env.watermark = QImage();
        PageState page = whitePage(200, 100);
        page.position = row.position;
        // The cache key of a QImage changes when the picture is altered, so an equal key shows
        // more than equal pixels would: the page was not drawn on at all.
        const qint64 before = page.image.cacheKey();
        stampWatermark(h.context(), page);
        EXPECT_EQ(page.image.cacheKey(), before);
    }
}

TEST(WatermarkStamp, FirstPageOnlyStampsTheFirstListedPage)
{
    StageHarness h;
    watermarkSettings(h, "Top Left");
    h.snapshot.mwatermarkappearon = QStringLiteral("First Page");
    const QImage source = test::solidPage(200, 100);
    PageState first = whitePage(200, 100);
    // Copies of a QImage share one buffer until one of them is written, which sets up the sharing
    // checked at the end.
    first.image = source;
    stampWatermark(h.context(), first);
    EXPECT_EQ(inkBounds(first.image), QRect(0, 0, 40, 20));
    // The page's picture is shared with its input's: drawing must not reach through.
    EXPECT_TRUE(inkBounds(source).isEmpty());
}

}  // namespace
}  // namespace qrvn
