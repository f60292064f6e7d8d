/*
 * Sets out how page range texts are read. checkrange turns a typed cell into the text the list
 * keeps, with its pages held within the input; getpages and threadgetpages must then expand that
 * text to the same pages. threadgetpages is also tested on raw text, where it does not clamp but
 * stops soon after the last page. Tables give the single rules, and a generated set of texts
 * checks that they hold in combination. coversAllPages and initialPageRange build on the same
 * texts.
 */
#include "inputlist/PageRange.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

// The name becomes part of the test's name, so it must be unique within its table and made of
// letters and digits. The pages are compared in order, with repeats.
struct RangeCase
{
    const char* name;
    const char* text;
    qint64 pageCount;
    QVector<qint64> pages;
};

// GoogleTest finds this by the argument's type and prints it for a failing case, instead of the
// raw bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" of " << c.pageCount << " pages";
}

class PageRangeExpansion : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(PageRangeExpansion, ExpandsInTheOrderWritten)
{
    EXPECT_EQ(threadgetpages(QString::fromUtf8(GetParam().text), GetParam().pageCount),
              GetParam().pages);
}

// An item runs from its first to its last number, so "1-5-3" gives 1, 2, 3. Past the last page one
// number is kept: "2-5" of 3 pages gives 2, 3, 4 and stops. Downwards, "9-2" of 3 gives 9, then
// jumps to 3 and 2. This keeps a huge range from growing a huge list. An item without a number is
// left out, and an open range gives the one page it names.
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

// A typed cell, the text the list keeps for it and the pages that text lists, for the list
// side and for a run alike.
struct NormalisationCase
{
    const char* name;
    const char* typed;
    qint64 pageCount;
    const char* kept;
    QVector<qint64> pages;
};

void PrintTo(const NormalisationCase& c, std::ostream* os)
{
    *os << '"' << c.typed << "\" of " << c.pageCount << " pages";
}

class PageRangeNormalisation : public ::testing::TestWithParam<NormalisationCase>
{
};

TEST_P(PageRangeNormalisation, KeepsAValidTextThatBothExpansionsRead)
{
    const NormalisationCase& c = GetParam();
    const QString kept = checkrange(QString::fromUtf8(c.typed), c.pageCount);
    EXPECT_EQ(kept, QString::fromUtf8(c.kept));
    // Kept text goes through checkrange again when its cell is edited later, so a second pass must
    // change nothing.
    EXPECT_EQ(checkrange(kept, c.pageCount), kept) << "a kept text changes when edited again";
    EXPECT_EQ(getpages(kept, c.pageCount), c.pages);
    EXPECT_EQ(threadgetpages(kept, c.pageCount), c.pages);
}

// A missing or unreadable start becomes 1 and such an end becomes the last page, so "-5" means 1-5
// here, while raw expansion reads "-2" as page 2. An end equal to the first is dropped if another
// one remains: "1-5-1" becomes "1-5", and "3-3" becomes "3". Empty items turn into page 1, so
// ",3,," is kept as "1,3,1,1". With a page count of 0 the text becomes "1".
INSTANTIATE_TEST_SUITE_P(
    Cells, PageRangeNormalisation,
    ::testing::Values(
        NormalisationCase{"EqualEnds", "3-3", 10, "3", {3}},
        NormalisationCase{"Upwards", "3-7", 10, "3-7", {3, 4, 5, 6, 7}},
        NormalisationCase{"Downwards", "7-3", 10, "7-3", {7, 6, 5, 4, 3}},
        NormalisationCase{"ClampedBothWays", "0-20", 10, "1-10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        NormalisationCase{"PastTheEnd", "12", 10, "10", {10}},
        NormalisationCase{"LeadingDash", "-5", 10, "1-5", {1, 2, 3, 4, 5}},
        NormalisationCase{"TrailingDash", "5-", 10, "5-10", {5, 6, 7, 8, 9, 10}},
        NormalisationCase{"LoneDash", "-", 10, "1-10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        NormalisationCase{"Letters", "abc", 10, "1", {1}},
        NormalisationCase{"LetterEnds", "x-y", 10, "1-10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        NormalisationCase{"Fraction", "2.9", 10, "2", {2}},
        NormalisationCase{"Exponent", "1e1", 10, "10", {10}},
        NormalisationCase{"BlanksAroundItems", " 4 , 6 ", 10, "4,6", {4, 6}},
        NormalisationCase{"MiddleEndEqualToFirst", "1-1-4", 10, "1-4", {1, 2, 3, 4}},
        NormalisationCase{"LastEndEqualToFirst", "1-5-1", 10, "1-5", {1, 2, 3, 4, 5}},
        NormalisationCase{"MiddleEndIgnored", "1-5-3", 10, "1-5-3", {1, 2, 3}},
        NormalisationCase{"RepeatsAndOverlaps", "1,1,2-4,3", 10, "1,1,2-4,3", {1, 1, 2, 3, 4, 3}},
        NormalisationCase{"OnePageItems", "2,3", 1, "1,1", {1, 1}},
        NormalisationCase{"OnePageRange", "1-5", 1, "1", {1}},
        NormalisationCase{"EmptyCell", "", 10, "1", {1}},
        NormalisationCase{"EmptyItems", ",3,,", 10, "1,3,1,1", {1, 3, 1, 1}},
        NormalisationCase{"HugeEnd", "1-3000000000", 3, "1-3", {1, 2, 3}},
        NormalisationCase{"NotFinite", "inf-nan", 4, "1-4", {1, 2, 3, 4}},
        NormalisationCase{"UncountedRow", "2-9", 0, "1", {1}}),
    [](const ::testing::TestParamInfo<NormalisationCase>& info) {
        return std::string(info.param.name);
    });

// Every text made of these pieces: what the list keeps is valid, stays as it is when typed
// again, and both expansions read the same pages from it, all within the input.
TEST(PageRange, EveryTypedTextIsKeptValid)
{
    // These 11 ends give 11 single items, 121 pairs and 1331 triples, 1463 in all. They mix values
    // below, inside and beyond the page counts with blanks, fractions, exponents and text that is
    // not a number.
    const QStringList ends{"", "0", "1", "3", "7", "12", "x", " 2 ", "2.5", "1e1", "-4"};
    QStringList items;
    for (const QString& a : ends) {
        items << a;
        for (const QString& b : ends) {
            items << a + QLatin1Char('-') + b;
            for (const QString& c : ends)
                items << a + QLatin1Char('-') + b + QLatin1Char('-') + c;
        }
    }
    QStringList texts = items;
    // Joining every item with every other would give millions of texts. Taking each seventh item
    // with its neighbour adds 209, so 1672 texts run for each of the three counts.
    for (qsizetype i = 0; i + 1 < items.size(); i += 7)
        texts << items[i] + QLatin1Char(',') + items[i + 1];
    for (const qint64 count : {1, 5, 10}) {
        for (const QString& typed : texts) {
            const QString kept = checkrange(typed, count);
            SCOPED_TRACE(("\"" + typed + "\" -> \"" + kept + "\" of ").toStdString() +
                         std::to_string(count));
            // ASSERT ends the test at the first bad text, so one broken rule does not produce
            // thousands of failures.
            ASSERT_EQ(checkrange(kept, count), kept);
            const QVector<qint64> pages = getpages(kept, count);
            ASSERT_EQ(threadgetpages(kept, count), pages);
            // This has to come before the calls of first() and last() below, which need at least
            // one page.
            ASSERT_FALSE(pages.isEmpty());
            for (const qint64 page : pages)
                ASSERT_TRUE(page >= 1 && page <= count) << page;
            ASSERT_EQ(coversAllPages(kept, count), pages.first() == 1 && pages.last() == count);
        }
    }
}

TEST(PageRange, CoversAllPagesByItsFirstAndLastPage)
{
    // Pages in between do not matter: "1,10" of 10 counts as all although eight pages are missing.
    // "10-1" lists every page but starts with the last, so it does not. An empty text has no pages
    // and gives false.
    const struct
    {
        const char* text;
        qint64 pageCount;
        bool all;
    } cases[] = {
        {"1-10", 10, true}, {"1,10", 10, true},  {"2-10", 10, false}, {"10-1", 10, false},
        {"1,5", 5, true},   {"5-1", 5, false},   {"1", 1, true},      {"1,1", 1, true},
        {"", 3, false},     {"1-3,2", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " of " + std::to_string(c.pageCount));
        EXPECT_EQ(coversAllPages(QString::fromUtf8(c.text), c.pageCount), c.all);
    }
}

TEST(PageRange, ANewRowListsEveryPage)
{
    // One page gives "1" and not "1-1", the same short form that checkrange keeps for equal ends.
    EXPECT_EQ(initialPageRange(1), QStringLiteral("1"));
    EXPECT_EQ(initialPageRange(12), QStringLiteral("1-12"));
}

}  // namespace
}  // namespace qrvn
