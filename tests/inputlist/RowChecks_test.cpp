/*
 * Runs two tables of cases: one puts a page count and a page range, both as cell text, into a
 * one-row job table and asks checkifallpages whether the range takes in the whole document, the
 * other compares digit padding with fixed results. Each case stands alone and names itself in the
 * failure trace.
 */
#include "inputlist/RowChecks.h"

#include "inputlist/JobTable.h"
#include "inputlist/NamePadding.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;

TEST(RowChecks, CheckifallpagesWantsEveryPageInOrder)
{
    const struct
    {
        const char* count;
        const char* range;
        bool all;
    } cases[] = {
        {"3", "1-3", true},  {"3", "1,3,2", false}, {"3", "3-1", false},    {"0", "5", true},
        {"3", "1-2", false}, {"3", "1-3,1", true},  {"3.7", "1,2,3", true}, {"3", "1-4", true},
        {"2", "", false},    {"x", "9", true},
    };
    // With 3 pages, "1-3,1" counts as all pages despite the extra 1, while "1,3,2" holds the same
    // pages but fails for their order.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " pages, \"" + c.range + '"');
        QStringList cells(JobTable::ConversionColumns);
        cells[JobTable::PageCount] = QString::fromLatin1(c.count);
        cells[JobTable::PageRange] = QString::fromLatin1(c.range);
        JobTable table;
        table.appendRow(cells);
        EXPECT_EQ(checkifallpages(table, 0), c.all);
    }
    EXPECT_THROW(checkifallpages(JobTable(), 0), std::out_of_range);
}

TEST(NamePadding, PadsEveryRunOfDigitsToTen)
{
    const struct
    {
        QString name;
        QString padded;
    } cases[] = {
        {u"12"_s, u"0000000012"_s},
        {u"a12b3"_s, u"a0000000012b0000000003"_s},
        {u"Scan 7 page 12"_s, u"Scan 0000000007 page 0000000012"_s},
        {u"file2.pdf"_s, u"file0000000002.pdf"_s},
        {u"abc"_s, u"abc"_s},
        {u""_s, u""_s},
        {u"12345678901x"_s, u"12345678901x"_s},
        {u"1.5"_s, u"00000001.5"_s},
        {u"v1.5"_s, u"v0000000001.0000000005"_s},
    };
    // "1.5" as a whole is treated as one number and filled to ten characters, the point included;
    // "v1.5" is not a number, so its 1 and its 5 are padded apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(padthis(c.name), c.padded);
    }
    EXPECT_EQ(zeropad(u"7"_s), u"0000000007"_s);
    EXPECT_EQ(zeropad(QString()), u"0000000000"_s);
    EXPECT_EQ(zeropad(u"1234567890"_s), u"1234567890"_s);
    EXPECT_EQ(zeropad(u"12345678901"_s), u"12345678901"_s);
}

}  // namespace
}  // namespace qrvn
