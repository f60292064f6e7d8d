/*
 * Holds the expansion of a written page range to exact page lists, one test per table row. Items
 * are taken from left to right and keep their order and repeats. An item goes at most one page
 * past the end of the document, so a huge range stays short while the missing page still shows up
 * in the list.
 */
#include "engine/run/PageRange.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

struct RangeCase
{
    // Becomes part of the test's name through the lambda below, so it must be unique and hold only
    // letters, digits or underscores.
    const char* name;
    const char* text;
    qint64 pageCount;
    QVector<qint64> pages;
};

// GoogleTest finds this through the namespace of the type; without it a failure would show the
// case as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" of " << c.pageCount << " pages";
}

class PageRangeExpansion : public ::testing::TestWithParam<RangeCase>
{
};

// Counting down from beyond the end jumps to the last page: 9-2 of 3 pages gives 9, then 3 and 2.
// With a count of 0 each item stops at its first page, so 1-3,2 gives 1 and 2.
TEST_P(PageRangeExpansion, ExpandsInTheOrderWritten)
{
    EXPECT_EQ(threadgetpages(QString::fromUtf8(GetParam().text), GetParam().pageCount),
              GetParam().pages);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PageRangeExpansion,
    ::testing::Values(
        // Within the page count: exactly as written.
        RangeCase{"Single", "1", 10, {1}}, RangeCase{"Upwards", "1-5", 10, {1, 2, 3, 4, 5}},
        RangeCase{"Downwards", "5-2", 10, {5, 4, 3, 2}},
        RangeCase{"ItemsInOrder", "2,1", 10, {2, 1}},
        RangeCase{"RepeatsKept", "1-3,2", 10, {1, 2, 3, 2}},
        RangeCase{"LastEndWins", "1-5-3", 10, {1, 2, 3}},
        RangeCase{"BlanksAroundRangeEnds", "2 - 4", 10, {2, 3, 4}},
        RangeCase{"EqualEnds", "3-3", 10, {3}}, RangeCase{"FractionTruncated", "2.7", 10, {2}},
        RangeCase{"Empty", "", 10, {}}, RangeCase{"NotANumber", "x,2", 10, {2}},
        RangeCase{"OpenEnd", "4-", 10, {4}}, RangeCase{"OpenStart", "-2", 10, {2}},
        RangeCase{"DownwardsThenUp", "3-1,5-6", 10, {3, 2, 1, 5, 6}},
        RangeCase{"WholeDocumentBothWays", "3-1,1-3,2,2", 3, {3, 2, 1, 1, 2, 3, 2, 2}},
        RangeCase{"ZeroAsWritten", "0-2", 3, {0, 1, 2}},
        // Beyond the page count: the first page past the end of each item, nothing more.
        RangeCase{"BeyondPageCountKept", "9", 5, {9}},
        RangeCase{"RunsPastTheEnd", "2-5", 3, {2, 3, 4}},
        RangeCase{"HugeRange", "1-3000000000", 3, {1, 2, 3, 4}},
        RangeCase{"HugeEndBeyondInt64", "1-99999999999999999999", 2, {1, 2, 3}},
        RangeCase{"DownwardsFromBeyond", "9-2", 3, {9, 3, 2}},
        RangeCase{"HugeDownwards", "3000000000-2", 3, {3000000000, 3, 2}},
        RangeCase{"WhollyBeyond", "7-9", 3, {7}},
        RangeCase{"WhollyBeyondDownwards", "3000000000-2999999999", 3, {3000000000}},
        RangeCase{"EachItemOnItsOwn", "1-5,2,4-6", 3, {1, 2, 3, 4, 2, 4}},
        RangeCase{"UncountedInput", "1-3,2", 0, {1, 2}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qrvn
