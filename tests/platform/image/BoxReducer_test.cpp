/*
 * Feeds small pictures to BoxReducer a row at a time and compares what its callback delivers with
 * averages written out beforehand. The reduce helper collects the output rows and checks that they
 * arrive in order and in the expected number. A last test sends three interleaved channels through
 * one reducer to show that they do not mix.
 */
#include "platform/image/BoxReducer.h"

#include <gtest/gtest.h>

#include <vector>

namespace qrvn::platform {
namespace {

struct ReduceCase
{
    const char* name;
    int srcWidth;
    int srcHeight;
    int dstWidth;
    int dstHeight;
    std::vector<quint16> source;    // one channel, row by row
    std::vector<quint16> expected;  // one channel, row by row
};

std::vector<quint16> reduce(const ReduceCase& c)
{
    std::vector<quint16> out;
    int nextRow = 0;
    BoxReducer reducer(c.srcWidth, c.srcHeight, c.dstWidth, c.dstHeight, 1,
                       [&](int y, const quint16* v) {
                           EXPECT_EQ(y, nextRow++);
                           out.insert(out.end(), v, v + c.dstWidth);
                       });
    for (int y = 0; y < c.srcHeight; ++y)
        reducer.addRow(c.source.data() + size_t(y) * c.srcWidth);
    EXPECT_EQ(nextRow, c.dstHeight);
    return out;
}

TEST(BoxReducer, AveragesTheAreaEachOutputPixelCovers)
{
    // In the two thirds row each output covers one and a half columns: (0 + 90 / 2) / 1.5 is 30
    // and (90 / 2 + 180) / 1.5 is 150. The last row averages to 65534.5 and rounds up, at the very
    // top of the 16-bit range.
    const ReduceCase cases[] = {
        {"halves", 4, 2, 2, 1, {0, 100, 200, 200, 100, 0, 40, 40}, {50, 120}},
        // Three columns into two: the middle one is split half and half.
        {"two thirds", 3, 1, 2, 1, {0, 90, 180}, {30, 150}},
        {"rows only", 1, 3, 1, 2, {0, 90, 180}, {30, 150}},
        {"unchanged", 2, 2, 2, 2, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"to one pixel", 3, 3, 1, 1, {9, 9, 9, 0, 0, 0, 0, 0, 0}, {3}},
        {"sixteen bits", 2, 1, 1, 1, {65535, 65534}, {65535}},
    };
    for (const ReduceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reduce(c), c.expected);
    }
}

TEST(BoxReducer, KeepsChannelsApart)
{
    std::vector<quint16> out;
    BoxReducer reducer(2, 1, 1, 1, 3, [&](int, const quint16* v) { out.assign(v, v + 3); });
    const quint16 row[] = {255, 0, 10, 255, 100, 30};
    reducer.addRow(row);
    EXPECT_EQ(out, (std::vector<quint16>{255, 50, 20}));
}

}  // namespace
}  // namespace qrvn::platform
