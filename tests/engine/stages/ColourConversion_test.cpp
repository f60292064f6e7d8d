/*
 * Runs convertColour on a four-pixel strip in several QImage formats and on a small 1-bit page,
 * with the grayscale and inversion settings off, on one at a time and on together. Each test sets
 * the flags in a StageHarness snapshot, wraps the picture in a PageState, converts it and checks
 * page.image against the picture it started from. Two tests fix what must not change: pages the
 * stage skips, and a picture that shares its pixels with the page.
 */
#include "engine/stages/PageStages.h"

#include "support/StageHarness.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::StageHarness;

// Four pixels in a row: white, black, red, a mid blue-green.
QImage swatch(QImage::Format format)
{
    // Painted in RGB32 first because setPixel takes a table index in palette formats; converting
    // afterwards puts the same four colours into each format.
    QImage image(4, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 255, 255));
    image.setPixel(1, 0, qRgb(0, 0, 0));
    image.setPixel(2, 0, qRgb(255, 0, 0));
    image.setPixel(3, 0, qRgb(20, 120, 200));
    return image.convertToFormat(format);
}

// A 1-bit page: white with black in its left half.
QImage monoPage()
{
    QImage image(8, 2, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // A new QImage holds undefined pixels, and in a 1-bit image fill and setPixel both take a
    // table index, so 0 is white and 1 is black here.
    image.fill(0);
    for (int x = 0; x < 4; ++x) {
        image.setPixel(x, 0, 1);
        image.setPixel(x, 1, 1);
    }
    return image;
}

struct FormatRow
{
    const char* label;
    QImage image;
    // Format expected after the grayscale conversion: the input's own, except that ARGB comes out
    // as RGB32.
    QImage::Format grayFormat;
};

std::vector<FormatRow> formatRows()
{
    return {
        {"32-bit RGB", swatch(QImage::Format_RGB32), QImage::Format_RGB32},
        {"ARGB", swatch(QImage::Format_ARGB32), QImage::Format_RGB32},
        {"24-bit RGB", swatch(QImage::Format_RGB888), QImage::Format_RGB888},
        {"64-bit RGB", swatch(QImage::Format_RGBX64), QImage::Format_RGBX64},
        {"colour palette", swatch(QImage::Format_Indexed8), QImage::Format_Indexed8},
        {"8-bit gray", swatch(QImage::Format_Grayscale8), QImage::Format_Grayscale8},
        {"1-bit", monoPage(), QImage::Format_Mono},
    };
}

PageState pageOf(const QImage& image)
{
    PageState page;
    page.image = image;
    return page;
}

TEST(ColourConversion, GrayscaleMakesEveryPixelGrayAtThePagesDepth)
{
    for (const FormatRow& row : formatRows()) {
        SCOPED_TRACE(row.label);
        StageHarness h;
        h.snapshot.mgrayscale = true;
        PageState page = pageOf(row.image);
        convertColour(h.context(), page);
        EXPECT_EQ(page.image.format(), row.grayFormat);
        ASSERT_EQ(page.image.size(), row.image.size());
        for (int y = 0; y < page.image.height(); ++y) {
            for (int x = 0; x < page.image.width(); ++x) {
                const QRgb c = page.image.pixel(x, y);
                EXPECT_EQ(qRed(c), qGreen(c)) << x;
                EXPECT_EQ(qGreen(c), qBlue(c)) << x;
                // Brightness is kept: white and black stay as they are.
                EXPECT_NEAR(qGray(c), qGray(row.image.pixel(x, y)), 1) << x;
            }
        }
    }
}

TEST(ColourConversion, InversionGivesTheNegativeAtThePagesDepth)
{
    for (const FormatRow& row : formatRows()) {
        SCOPED_TRACE(row.label);
        StageHarness h;
        h.snapshot.mcolorinversion = true;
        PageState page = pageOf(row.image);
        convertColour(h.context(), page);
        // Unlike grayscale, inversion must keep ARGB as well. The blue-green (20, 120, 200)
        // becomes (235, 135, 55).
        EXPECT_EQ(page.image.format(), row.image.format());
        ASSERT_EQ(page.image.size(), row.image.size());
        for (int y = 0; y < page.image.height(); ++y) {
            for (int x = 0; x < page.image.width(); ++x) {
                const QRgb was = row.image.pixel(x, y);
                const QRgb now = page.image.pixel(x, y);
                EXPECT_NEAR(qRed(now), 255 - qRed(was), 1) << x;
                EXPECT_NEAR(qGreen(now), 255 - qGreen(was), 1) << x;
                EXPECT_NEAR(qBlue(now), 255 - qBlue(was), 1) << x;
            }
        }
    }
}

TEST(ColourConversion, BothGiveTheNegativeOfTheGrayPage)
{
    StageHarness h;
    h.snapshot.mgrayscale = true;
    h.snapshot.mcolorinversion = true;
    PageState page = pageOf(swatch(QImage::Format_RGB32));
    convertColour(h.context(), page);
    EXPECT_EQ(page.image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(page.image.pixel(1, 0), qRgb(255, 255, 255));
    // qGray of red is 2805 / 32 = 87, so 168 is expected. Inverting first and graying afterwards
    // would give 167, so the exact comparison also fixes the order of the two steps.
    const int red = 255 - qGray(qRgb(255, 0, 0));
    EXPECT_EQ(page.image.pixel(2, 0), qRgb(red, red, red));
}

TEST(ColourConversion, PagesLeftAlone)
{
    struct Row
    {
        const char* label;
        bool grayscale;
        bool inversion;
        bool toosmall;
    };
    const Row rows[] = {
        {"both settings off", false, false, false},
        {"too small, both settings on", true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        StageHarness h;
        h.snapshot.mgrayscale = row.grayscale;
        h.snapshot.mcolorinversion = row.inversion;
        PageState page = pageOf(swatch(QImage::Format_RGB32));
        page.toosmall = row.toosmall;
        // cacheKey changes when a QImage is modified or replaced by a new one, so an equal key
        // shows that the stage did not even rewrite the page with the same colours.
        const qint64 before = page.image.cacheKey();
        convertColour(h.context(), page);
        EXPECT_EQ(page.image.cacheKey(), before);
        EXPECT_EQ(page.image.pixel(2, 0), qRgb(255, 0, 0));
    }
}

// The driver hands every page of an input a shared copy of the input's picture; the
// conversion must not reach through it.
TEST(ColourConversion, LeavesTheSharedSourcePictureUntouched)
{
    for (const FormatRow& row : formatRows()) {
        SCOPED_TRACE(row.label);
        const QImage source = row.image;
        // copy() duplicates the pixels. A plain assignment would share them with source, and a
        // write through the shared data would then alter both and go unnoticed.
        const QImage pristine = source.copy();
        StageHarness h;
        h.snapshot.mgrayscale = true;
        h.snapshot.mcolorinversion = true;
        PageState page = pageOf(source);
        convertColour(h.context(), page);
        EXPECT_EQ(source, pristine);
    }
}

}  // namespace
}  // namespace qrvn
