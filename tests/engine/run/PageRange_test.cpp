#include "engine/run/PageRange.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

struct RangeCase
{
    const char* name;
    const char* text;
    QVector<qint64> pages;
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class PageRangeExpansion : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(PageRangeExpansion, ExpandsInTheOrderWritten)
{
    EXPECT_EQ(threadgetpages(QString::fromUtf8(GetParam().text)), GetParam().pages);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PageRangeExpansion,
    ::testing::Values(RangeCase{"Single", "1", {1}},
                      RangeCase{"Upwards", "1-5", {1, 2, 3, 4, 5}},
                      RangeCase{"Downwards", "5-2", {5, 4, 3, 2}},
                      RangeCase{"ItemsInOrder", "2,1", {2, 1}},
                      RangeCase{"RepeatsKept", "1-3,2", {1, 2, 3, 2}},
                      RangeCase{"LastEndWins", "1-5-3", {1, 2, 3}},
                      RangeCase{"BlanksAroundRangeEnds", "2 - 4", {2, 3, 4}},
                      RangeCase{"BeyondPageCountKept", "9", {9}},
                      RangeCase{"EqualEnds", "3-3", {3}},
                      RangeCase{"FractionTruncated", "2.7", {2}},
                      RangeCase{"Empty", "", {}},
                      RangeCase{"NotANumber", "x,2", {2}},
                      RangeCase{"OpenEnd", "4-", {4}},
                      RangeCase{"OpenStart", "-2", {2}},
                      RangeCase{"DownwardsThenUp", "3-1,5-6", {3, 2, 1, 5, 6}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qrvn
