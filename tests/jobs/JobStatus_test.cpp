/*
 * Tests the log and the error list that a job reports through. Changes go either straight into a
 * live status or first into a journal that is then replayed into one, and both ways must leave the
 * same text. Readers fetch changes with logSince, passing the position from their last call, and
 * the tests check that what they can rebuild from the answers matches the whole text, also when
 * the log is capped.
 */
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

// A log's changes, and the whole text they leave.
struct LogCase
{
    const char* name;
    std::vector<Change> changes;
    QString text;
};

TEST(JobStatusLog, WholeTextIsNewestLineFirstOverTheLastReplacement)
{
    // An added line brings its own line break and a replacement does not: b and c added over "No
    // Text Found" leave that text at the bottom with no break after it, while an empty added line
    // still shows as a lone break.
    const LogCase cases[] = {
        {"nothing", {}, QString()},
        {"lines", {{false, "a"}, {false, "b"}, {false, ""}}, QStringLiteral("\nb\na\n")},
        {"replaced", {{false, "a"}, {true, "No Text Found"}}, QStringLiteral("No Text Found")},
        {"lines after a replacement",
         {{false, "a"}, {true, "No Text Found"}, {false, "b"}, {false, "c"}},
         QStringLiteral("c\nb\nNo Text Found")},
        {"cleared", {{false, "a"}, {true, ""}, {false, "b"}}, QStringLiteral("b\n")},
    };
    for (const LogCase& c : cases) {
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

// A line holding control characters stays one line, live or replayed from a journal, and so
// does an error-list entry naming such a file; a replacement text is the program's own and
// keeps its line breaks.
TEST(JobStatusLog, ControlCharactersInALineShowEscaped)
{
    const QString nul(QChar(0));
    const struct
    {
        const char* name;
        QString line;
        QString shown;
    } cases[] = {
        {"plain", QStringLiteral("scan 1.tif is being Processed"),
         QStringLiteral("scan 1.tif is being Processed")},
        {"line feed", QStringLiteral("x\nAll Done.tif"), QStringLiteral("x\\nAll Done.tif")},
        {"carriage return and tab", QStringLiteral("a\rb\tc"), QStringLiteral("a\\x0Db\\x09c")},
        {"NUL, escape and DEL", nul + QStringLiteral("\x1b[2J\x7f"),
         QStringLiteral("\\x00\\x1B[2J\\x7F")},
        {"C1 control and separators", QStringLiteral("a\u0085b\u2028c\u2029"),
         QStringLiteral("a\\u0085b\\u2028c\\u2029")},
        {"backslashes as they are", QStringLiteral("C:\\new\\x41"), QStringLiteral("C:\\new\\x41")},
        {"letters beyond ASCII", QStringLiteral("Größe €.tif"), QStringLiteral("Größe €.tif")},
    };
    // The form depends on the character: a line feed becomes a backslash and n, the other controls
    // up to DEL get two hex digits after an x, and U+0085, U+2028 and U+2029 get four after a u.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobStatus live;
        live.addLine(c.line);
        EXPECT_EQ(live.texttoadd(), c.shown + QLatin1Char('\n'));

        JobStatus journal(JobStatus::Mode::Journal);
        journal.addLine(c.line);
        JobStatus replayed;
        journal.replayInto(replayed);
        // The lines come without the break that the whole text puts after them.
        EXPECT_EQ(replayed.logSince({}).lines, QStringList{c.shown});

        // The leading line break separates entries and must survive; only the part after it is
        // escaped.
        const QString entry = QStringLiteral("\n/in/") + c.line;
        const QString listed = QStringLiteral("\n/in/") + c.shown;
        JobStatus errors;
        errors.appendError(entry);
        // This repeat must be dropped although the list shows the entry escaped and the argument
        // is raw.
        errors.appendErrorOnce(entry);
        EXPECT_EQ(errors.errorlist(), listed);
        journal.appendErrorOnce(entry);
        journal.appendErrorOnce(entry);
        JobStatus replayedErrors;
        // The journal was emptied by the replay above, so it now carries the error entry alone.
        journal.replayInto(replayedErrors);
        EXPECT_EQ(replayedErrors.errorlist(), listed);
    }

    JobStatus replaced;
    replaced.setTexttoadd(QStringLiteral("No Text\nFound"));
    EXPECT_EQ(replaced.texttoadd(), QStringLiteral("No Text\nFound"));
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
    // The reader never gets c: the replacement wiped it out before it was read, so the answer is
    // the new base and the line added since.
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

// A capped log's text holds its newest lines only, the replaced text's lines counting as the
// oldest (the empty text is one empty line), and a reader mirroring it change by change, as
// the page's log control does, shows that very text.
TEST(JobStatusLog, ACappedLogKeepsItsNewestLines)
{
    // With a cap of 3, a and b just fit, since the empty line under them counts as the third.
    // Adding c pushes that empty line out, which is why the text then ends without a break; d and
    // e next push out a and b.
    const LogCase cases[] = {
        {"within the cap", {{false, "a"}, {false, "b"}}, QStringLiteral("b\na\n")},
        {"the empty text goes first",
         {{false, "a"}, {false, "b"}, {false, "c"}},
         QStringLiteral("c\nb\na")},
        {"then the oldest lines",
         {{false, "a"}, {false, "b"}, {false, "c"}, {false, "d"}, {false, "e"}},
         QStringLiteral("e\nd\nc")},
        {"a one-line replacement",
         {{true, "Start"}, {false, "a"}, {false, "b"}},
         QStringLiteral("b\na\nStart")},
        {"a replacement pushed out",
         {{true, "Start"}, {false, "a"}, {false, "b"}, {false, "c"}},
         QStringLiteral("c\nb\na")},
        {"a replacement of two lines loses its last",
         {{true, "No Text\nFound"}, {false, "a"}, {false, "b"}},
         QStringLiteral("b\na\nNo Text")},
        {"a replacement longer than the cap", {{true, "1\n2\n3\n4"}}, QStringLiteral("1\n2\n3")},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool replayed : {false, true}) {
            SCOPED_TRACE(replayed ? "replayed from a journal" : "live");
            JobStatus status;
            status.setMaxLines(3);
            QString shown;
            JobStatus::LogPosition seen;
            auto mirror = [&] {
                // The mirror can only put lines on top, so a change that drops old lines has to
                // arrive as a replacement with a new base; otherwise the bottom of the shown text
                // would keep them.
                const JobStatus::LogChanges changes = status.logSince(seen);
                if (changes.replaced)
                    shown = changes.base;
                for (const QString& line : changes.lines)
                    shown = line + u'\n' + shown;
                seen = changes.position;
                EXPECT_EQ(shown, status.texttoadd());
            };
            for (const Change& change : c.changes) {
                if (replayed) {
                    JobStatus journal(JobStatus::Mode::Journal);
                    // Each change gets a journal of its own, so the mirror is compared after every
                    // one, just as in the live case.
                    apply(journal, {change});
                    journal.replayInto(status);
                } else {
                    apply(status, {change});
                }
                mirror();
            }
            EXPECT_EQ(status.texttoadd(), c.text);
        }
    }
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
    // The lines keep the order they were written in, page 2 above page 1, and go on top of what
    // the run already had.
    EXPECT_EQ(run.texttoadd(), QStringLiteral("page 2\npage 1\nstart\n"));
    EXPECT_EQ(run.errorlist(), QStringLiteral("\n/in/0.tif\n/in/a.tif"));

    // Replayed entries are gone from the journal.
    journal.replayInto(run);
    EXPECT_EQ(run.texttoadd(), QStringLiteral("page 2\npage 1\nstart\n"));
}

TEST(JobStatusErrors, AnInputWhosePagesFailInTurnIsListedOnce)
{
    JobStatus run;
    for (const char* entry : {"\n/in/a.pdf", "\n/in/a.pdf", "\n/in/b.pdf", "\n/in/a.pdf"}) {
        // A fresh journal knows nothing of earlier pages, so the repeat can only be caught while
        // replaying into the run.
        JobStatus page(JobStatus::Mode::Journal);
        page.appendErrorOnce(QString::fromLatin1(entry));
        page.replayInto(run);
    }
    // Only the entry just before is compared, so the second a.pdf is dropped while the one after
    // b.pdf is listed again: three entries from four pages.
    EXPECT_EQ(run.errorlist(), QStringLiteral("\n/in/a.pdf\n/in/b.pdf\n/in/a.pdf"));
}

}  // namespace
}  // namespace qrvn
