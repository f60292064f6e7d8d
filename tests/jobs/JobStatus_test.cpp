#include "jobs/JobStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace qrvn {
namespace {

// One change of a log: a line added, or the whole log replaced.
struct Change
{
    bool replace;
    QString text;
};

void apply(JobStatus& status, const std::vector<Change>& changes)
{
    for (const Change& c : changes) {
        if (c.replace)
            status.setTexttoadd(c.text);
        else
            status.addLine(c.text);
    }
}

TEST(JobStatusLog, WholeTextIsNewestLineFirstOverTheLastReplacement)
{
    struct Case
    {
        const char* name;
        std::vector<Change> changes;
        QString text;
    };
    const Case cases[] = {
        {"nothing", {}, QString()},
        {"lines", {{false, "a"}, {false, "b"}, {false, ""}}, QStringLiteral("\nb\na\n")},
        {"replaced", {{false, "a"}, {true, "No Text Found"}}, QStringLiteral("No Text Found")},
        {"lines after a replacement",
         {{false, "a"}, {true, "No Text Found"}, {false, "b"}, {false, "c"}},
         QStringLiteral("c\nb\nNo Text Found")},
        {"cleared", {{false, "a"}, {true, ""}, {false, "b"}}, QStringLiteral("b\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobStatus status;
        apply(status, c.changes);
        EXPECT_EQ(status.texttoadd(), c.text);

        // A journal replayed into a live status gives the same log.
        JobStatus journal(JobStatus::Mode::Journal);
        apply(journal, c.changes);
        JobStatus replayed;
        journal.replayInto(replayed);
        EXPECT_EQ(replayed.texttoadd(), c.text);
    }
}

TEST(JobStatusLog, AReaderGetsOnlyWhatItHasNotSeen)
{
    JobStatus status;
    JobStatus::LogChanges first = status.logSince({});
    EXPECT_TRUE(first.replaced);  // a reader that has seen nothing starts from the base
    EXPECT_TRUE(first.lines.isEmpty());

    status.addLine(QStringLiteral("a"));
    status.addLine(QStringLiteral("b"));
    const JobStatus::LogChanges second = status.logSince(first.position);
    EXPECT_FALSE(second.replaced);
    EXPECT_EQ(second.lines, (QStringList{"a", "b"}));

    const JobStatus::LogChanges idle = status.logSince(second.position);
    EXPECT_FALSE(idle.replaced);
    EXPECT_TRUE(idle.lines.isEmpty());

    status.addLine(QStringLiteral("c"));
    status.setTexttoadd(QStringLiteral("No Text Found"));
    status.addLine(QStringLiteral("d"));
    const JobStatus::LogChanges replaced = status.logSince(idle.position);
    EXPECT_TRUE(replaced.replaced);
    EXPECT_EQ(replaced.base, QStringLiteral("No Text Found"));
    EXPECT_EQ(replaced.lines, (QStringList{"d"}));

    status.addLine(QStringLiteral("e"));
    EXPECT_EQ(status.logSince(replaced.position).lines, (QStringList{"e"}));
    // A reader starting over sees the whole log again.
    const JobStatus::LogChanges again = status.logSince({});
    EXPECT_TRUE(again.replaced);
    EXPECT_EQ(again.lines, (QStringList{"d", "e"}));
}

TEST(JobStatusLog, AJournalKeepsItsLinesForTheReplayOnly)
{
    JobStatus journal(JobStatus::Mode::Journal);
    journal.addLine(QStringLiteral("page 1"));
    journal.appendError(QStringLiteral("\n/in/a.tif"));
    journal.addLine(QStringLiteral("page 2"));
    EXPECT_EQ(journal.texttoadd(), QString());

    JobStatus run;
    run.addLine(QStringLiteral("start"));
    run.appendError(QStringLiteral("\n/in/0.tif"));
    journal.replayInto(run);
    EXPECT_EQ(run.texttoadd(), QStringLiteral("page 2\npage 1\nstart\n"));
    EXPECT_EQ(run.errorlist(), QStringLiteral("\n/in/0.tif\n/in/a.tif"));

    // Replayed entries are gone from the journal.
    journal.replayInto(run);
    EXPECT_EQ(run.texttoadd(), QStringLiteral("page 2\npage 1\nstart\n"));
}

}  // namespace
}  // namespace qrvn
