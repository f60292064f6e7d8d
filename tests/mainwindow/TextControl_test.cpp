/*
 * Checks that a text area's batched prepending yields the same text as rebuilding the whole string
 * one line at a time. One control takes prependLines, a twin takes setText with each line joined
 * in front, and their texts are compared. A second test mixes prepending with setText and clear.
 */
#include "mainwindow/Controls.h"

#include <gtest/gtest.h>

#include <vector>

namespace qrvn {
namespace {

// Lines put on top of a text area read as if each had been set in front of the text.
TEST(TextControl, PrependedLinesReadAsIfSetOneByOne)
{
    struct Case
    {
        const char* name;
        QString start;
        std::vector<QStringList> batches;  // one prependLines call each
        // False leaves several batches waiting before the first read.
        bool readBetween;                  // text() read after each call
    };
    const Case cases[] = {
        {"onto an empty text", QString(), {{"a", "b"}, {"c"}}, false},
        {"onto a text without a line end",
         QStringLiteral("No Text Found"),
         {{"a"}, {"b", "c"}},
         true},
        {"empty and blank lines", QStringLiteral("x\n"), {{"", "\nAll Done"}, {}, {"y"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextControl lazy(QStringLiteral("log"), Control::Kind::TextArea, c.start);
        TextControl plain(QStringLiteral("log"), Control::Kind::TextArea, c.start);
        for (const QStringList& batch : c.batches) {
            lazy.prependLines(batch);
            // Later lines land above earlier ones: {"a","b"} then {"c"} onto an empty text gives
            // "c\nb\na\n".
            for (const QString& line : batch)
                plain.setText(line + QLatin1Char('\n') + plain.text());
            if (c.readBetween)
                EXPECT_EQ(lazy.text(), plain.text());
        }
        EXPECT_EQ(lazy.text(), plain.text());
    }
}

TEST(TextControl, SetTextAndClearAfterPrependedLines)
{
    TextControl log(QStringLiteral("log"), Control::Kind::TextArea, QStringLiteral("b\n"));
    log.prependLines({QStringLiteral("a")});
    log.setText(QStringLiteral("x\n"));
    log.prependLines({QStringLiteral("c")});
    // Neither "b" nor "a" may come back after setText.
    EXPECT_EQ(log.text(), QStringLiteral("c\nx\n"));
    log.prependLines({QStringLiteral("d")});
    // "d" has not been read yet when clear must drop it.
    log.clear();
    EXPECT_EQ(log.text(), QString());
    log.prependLines({QStringLiteral("e")});
    EXPECT_EQ(log.text(), QStringLiteral("e\n"));
}

}  // namespace
}  // namespace qrvn
