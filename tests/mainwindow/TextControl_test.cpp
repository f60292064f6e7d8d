#include "mainwindow/Controls.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

// What a text area shows after each step, and how often it told its widget.
TEST(TextControl, PrependedLinesReadAsIfSetOneByOne)
{
    struct Case
    {
        const char* name;
        QString start;
        QList<QStringList> batches; // one prependLines call each
    };
    const Case cases[] = {
        {"onto an empty text", QString(), {{"a", "b"}, {"c"}}},
        {"onto a text without a line end", QStringLiteral("No Text Found"), {{"a"}, {"b", "c"}}},
        {"empty and blank lines", QStringLiteral("x\n"), {{"", "\nAll Done"}, {}, {"y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextControl lazy(QStringLiteral("log"), Control::Kind::TextArea, c.start);
        TextControl plain(QStringLiteral("log"), Control::Kind::TextArea, c.start);
        QSignalSpy changed(&lazy, &Control::changed);
        int calls = 0;
        for (const QStringList& batch : c.batches) {
            lazy.prependLines(batch);
            for (const QString& line : batch)
                plain.setText(line + QLatin1Char('\n') + plain.text());
            calls += batch.isEmpty() ? 0 : 1;
            EXPECT_EQ(changed.count(), calls);
            // Reading between batches must not change what later batches give.
            EXPECT_EQ(lazy.text(), plain.text());
        }
    }
}

TEST(TextControl, SetTextAfterPrependedLinesComparesTheWholeText)
{
    TextControl log(QStringLiteral("log"), Control::Kind::TextArea, QStringLiteral("b\n"));
    QSignalSpy changed(&log, &Control::changed);
    log.prependLines({QStringLiteral("a")});
    log.setText(QStringLiteral("a\nb\n")); // what it already shows
    EXPECT_EQ(changed.count(), 1);
    log.prependLines({QStringLiteral("c")});
    log.clear();
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(log.text(), QString());
    log.prependLines({QStringLiteral("d")});
    EXPECT_EQ(log.text(), QStringLiteral("d\n"));
}

} // namespace
} // namespace qrvn
