/*
 * Looks up paper sizes by name, in pixels at a given resolution and in points, with paperSizeOf()
 * turning the name into the choice that both size functions take. The two tables are separate
 * because the point sizes are not always the pixel sizes at 72 dpi. Names without a size give 0 by
 * 0.
 */
#include "choices/PaperSizes.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

struct PixelRow
{
    const char* label;
    const char* paper;
    qint64 dpi;
    qint64 height;
    qint64 width;
};

TEST(PaperSizes, PixelsAtResolution)
{
    // The rows fit the 300 dpi size scaled by dpi / 300, with halves rounded up. B5 at 150 gives
    // 2953 / 2 = 1476.5, so 1477; A5 at 75 gives 1754 / 4 = 438.5, so 439.
    const PixelRow rows[] = {
        {"Letter at 300", "Letter", 300, 3300, 2550},
        {"Legal at 300", "Legal", 300, 4200, 2550},
        {"B5 at 300", "B5", 300, 2953, 2079},
        {"B4 at 300", "B4", 300, 4169, 2953},
        {"A5 at 300", "A5", 300, 2480, 1754},
        {"A4 at 300", "A4", 300, 3508, 2480},
        {"A3 at 300", "A3", 300, 4960, 3508},
        {"A4 at 150", "A4", 150, 1754, 1240},
        {"A4 at 600", "A4", 600, 7016, 4960},
        {"halves go up", "B5", 150, 1477, 1040},
        {"A5 at 75, width 438.5", "A5", 75, 620, 439},
        {"A5 at 72 is not the point table", "A5", 72, 595, 421},
        {"A3 at 72 is not the point table", "A3", 72, 1190, 842},
        {"trimmed, case ignored", "  a4 ", 300, 3508, 2480},
        {"upper case", "LETTER", 72, 792, 612},
        {"resolution 0", "A4", 0, 0, 0},
        {"As Is has no size", "As Is", 300, 0, 0},
        {"empty name", "", 300, 0, 0},
        {"unknown name", "Tabloid", 300, 0, 0},
    };
    for (const PixelRow& row : rows) {
        SCOPED_TRACE(row.label);
        const pagedimensions size =
            getpdfpagesize(paperSizeOf(QString::fromLatin1(row.paper)), row.dpi);
        EXPECT_EQ(size.height, row.height);
        EXPECT_EQ(size.width, row.width);
    }
}

struct PointRow
{
    const char* paper;
    qint64 height;
    qint64 width;
};

TEST(PaperSizes, Points)
{
    // Here A5 is 420 wide and A3 is 1191 high, where the pixel table has 421 and 1190 at 72 dpi.
    const PointRow rows[] = {
        {"Letter", 792, 612}, {"Legal", 1008, 612}, {"B5", 709, 499},  {"B4", 1001, 709},
        {"A5", 595, 420},     {"A4", 842, 595},     {"A3", 1191, 842}, {" legal ", 1008, 612},
        {"As Is", 0, 0},      {"", 0, 0},           {"Tabloid", 0, 0},
    };
    for (const PointRow& row : rows) {
        SCOPED_TRACE(row.paper);
        const pagedimensions size = getpagesize(paperSizeOf(QString::fromLatin1(row.paper)));
        EXPECT_EQ(size.height, row.height);
        EXPECT_EQ(size.width, row.width);
    }
}

}  // namespace
}  // namespace qrvn
