/*
 * Runs resizedSize over a table of page sizes and compares each result with the size written
 * beside it. A row gives its method and paper as text, which resizeMethodOf and paperSizeOf turn
 * into the values of a ResizeRequest, so the reading of that text is covered along with the
 * arithmetic. The rows share no state, and a mismatch in one does not stop the rest.
 */
#include "pdf/pages/ResizeRequest.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

struct ResizeCase
{
    const char* name;
    QString method;
    QSize source;
    QSize expected;
    // Rows are filled by position, so a row that needs only a later field must spell out those
    // before it: the A4 rows pass 0, 0, 100 ahead of the paper. Reordering these fields would
    // shift values between them or fail to compile.
    qint64 width = 0;
    qint64 height = 0;
    qint64 percentage = 100;
    QString paper;
    bool keep = true;
};

TEST(ResizedSize, FollowsTheMethodTable)
{
    // Factors and percentages truncate: 1.2 times 3508 is 4209.6 and gives 4209, and 0.57 times
    // 100 falls just under 57 in binary floating point and gives 56. Fitting to pixels rounds
    // instead: 3000 by 2000 into 1000 by 1000 scales the height to 666.7, expected as 667.
    const ResizeCase cases[] = {
        {"as is", "As Is", {3000, 2000}, {3000, 2000}},
        {"unknown text reads as As Is", "Sideways", {640, 480}, {640, 480}},
        {"57 percent of 100", "By Percentage", {100, 100}, {56, 56}, 0, 0, 57},
        {"29 percent of 100", "by percentage", {100, 100}, {28, 28}, 0, 0, 29},
        {"0 percent", "By Percentage", {612, 792}, {0, 0}, 0, 0, 0},
        {"1.2x of 3508", "1.2x", {3508, 2480}, {4209, 2976}},
        {"1/3x of 100", "1/3x", {100, 101}, {33, 33}},
        {"2x exact", "2x", {1001, 3}, {2002, 6}},
        {"1/2x truncates", "1/2x", {595, 841}, {297, 420}},
        {"3/4x", "3/4x", {101, 7}, {75, 5}},
        {"1/4x", "1/4x", {103, 7}, {25, 1}},
        {"1.5x", "1.5x", {101, 7}, {151, 10}},
        {"2.5x", "2.5x", {101, 7}, {252, 17}},
        {"3x", "3x", {101, 7}, {303, 21}},
        {"3.5x", "3.5x", {101, 7}, {353, 24}},
        {"4x", "4x", {101, 7}, {404, 28}},
        {"4.5x", "4.5x", {101, 7}, {454, 31}},
        {"5x", "5x", {101, 7}, {505, 35}},
        {"pixels, aspect kept", "Downsize by Pixels", {3000, 2000}, {1000, 667}, 1000, 1000},
        {"pixels, fits already", "Downsize by Pixels", {500, 400}, {500, 400}, 800, 600},
        {"pixels, aspect off",
         "Downsize by Pixels",
         {500, 400},
         {800, 600},
         800,
         600,
         100,
         {},
         false},
        {"pixels, a 0 height keeps the aspect",
         "Downsize by Pixels",
         {3000, 2000},
         {1000, 667},
         1000,
         0,
         100,
         {},
         false},
        {"pixels, both 0", "Downsize by Pixels", {3000, 2000}, {3000, 2000}, 0, 0, 100, {}, false},
        {"pixels, rotated page's unrotated box",
         "Downsize by Pixels",
         {612, 792},
         {464, 600},
         800,
         600},
        {"A4 landscape", "By Paper Size", {800, 600}, {842, 595}, 0, 0, 100, "A4"},
        {"A4 portrait", "By Paper Size", {600, 800}, {595, 842}, 0, 0, 100, "A4"},
        {"A4 square", "By Paper Size", {700, 700}, {595, 842}, 0, 0, 100, "A4"},
        {"Letter", "By Paper Size", {612, 792}, {612, 792}, 0, 0, 100, "Letter"},
        {"paper As Is", "By Paper Size", {123, 45}, {123, 45}, 0, 0, 100, "As Is"},
        {"the empty paper item", "By Paper Size", {123, 45}, {0, 0}, 0, 0, 100, ""},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResizeRequest request;
        request.method = resizeMethodOf(c.method);
        request.width = c.width;
        request.height = c.height;
        request.percentage = c.percentage;
        request.paper = paperSizeOf(c.paper);
        request.keepAspectRatio = c.keep;
        EXPECT_EQ(resizedSize(request, c.source), c.expected);
    }
}

}  // namespace
}  // namespace qrvn
