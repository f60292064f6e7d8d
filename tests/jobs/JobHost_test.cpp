#include "jobs/JobHost.h"

#include "mainwindow/ControlModel.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qrvn {
namespace {

using test::waitUntil;

// One step of the test job: a line added, or the whole log replaced.
struct Step
{
    bool replace;
    QString text;
};

// The host's second job, besides the conversion: it works through its steps, counting a
// row after each, and tests the stop request before each. With a gate it waits before
// each step until the gate lets that many steps through, so a test can step the host's
// timer between steps.
struct ScriptedJob
{
    std::vector<Step> steps;
    std::shared_ptr<std::atomic<int>> gate = nullptr;

    void operator()(JobStatus& status) const
    {
        for (int i = 0; i < int(steps.size()); ++i) {
            while (gate && gate->load() <= i && !status.pleasestop())
                QThread::yieldCurrentThread();
            if (status.pleasestop()) {
                status.addLine(QStringLiteral("Stopped before step %1").arg(i + 1));
                return;
            }
            if (steps[i].replace)
                status.setTexttoadd(steps[i].text);
            else
                status.addLine(steps[i].text);
            status.setNowvalue(i + 1);
        }
    }
};

std::vector<Step> lines(std::initializer_list<const char*> texts)
{
    std::vector<Step> steps;
    for (const char* text : texts)
        steps.push_back({false, QString::fromLatin1(text)});
    return steps;
}

class JobHostRun : public ::testing::Test
{
protected:
    JobHostRun() : ended(&host, &JobHost::runEnded)
    {
        controls.addTextArea(QStringLiteral("log"));
        controls.addProgressBar(QStringLiteral("bar"));
    }

    JobHost::Run run(std::function<void(JobStatus&)> work, qint64 rows = 0)
    {
        JobHost::Run r;
        r.work = std::move(work);
        r.threadName = QStringLiteral("testjob");
        r.progressMaximum = rows;
        r.endStep = [this] { shownAtEndStep.push_back(log().text()); };
        r.closingLine = QStringLiteral("\nDone");
        return r;
    }

    bool runToEnd()
    {
        const qsizetype before = ended.count();
        return waitUntil([&] { return ended.count() > before; });
    }
    TextControl& log() { return controls.text(QStringLiteral("log")); }
    RangeControl& bar() { return controls.range(QStringLiteral("bar")); }

    ControlModel controls;
    JobHost host{controls, QStringLiteral("log"), QStringLiteral("bar")};
    QSignalSpy ended;
    std::vector<QString> shownAtEndStep;
};

TEST_F(JobHostRun, ARunShowsItsLogNewestFirstAndCountsItsRows)
{
    ASSERT_TRUE(host.start(run(ScriptedJob{lines({"line 1", "line 2", "line 3"})}, 3)));
    EXPECT_TRUE(host.runActive());
    EXPECT_TRUE(host.updatetimer().isActive());
    EXPECT_EQ(bar().maximum(), 3);
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(log().text(), QStringLiteral("\nDone\nline 3\nline 2\nline 1\n"));
    // The end step runs once the worker's last line is shown, before the closing line.
    EXPECT_EQ(shownAtEndStep, std::vector<QString>{QStringLiteral("line 3\nline 2\nline 1\n")});
    EXPECT_EQ(bar().value(), 3);
    EXPECT_TRUE(host.status().boliao());
    EXPECT_FALSE(host.status().isrunning());
    EXPECT_FALSE(host.runActive());
    EXPECT_FALSE(host.updatetimer().isActive());
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(JobHostRun, EachTickMirrorsOnlyWhatIsNew)
{
    auto gate = std::make_shared<std::atomic<int>>(2);
    std::vector<Step> steps = lines({"a", "b", "c"});
    steps.push_back({true, QStringLiteral("No Text Found")});
    steps.push_back({false, QStringLiteral("d")});
    steps.push_back({false, QStringLiteral("e")});  // keeps the run going past the checks
    ASSERT_TRUE(host.start(run(ScriptedJob{steps, gate}, 6)));
    host.updatetimer().stop();  // the test steps the timer itself
    const JobStatus& status = host.status();
    auto stepTo = [&](int steps) {
        *gate = steps;
        EXPECT_TRUE(waitUntil([&] { return status.nowvalue() == steps; }));
        host.updatetimer_Action();
    };

    stepTo(2);
    EXPECT_EQ(log().text(), QStringLiteral("b\na\n"));
    EXPECT_EQ(bar().value(), 2);

    // Something else on top of the log stays: a tick adds the new lines only.
    log().setText(QStringLiteral("mark\n") + log().text());
    host.updatetimer_Action();  // nothing new
    EXPECT_EQ(log().text(), QStringLiteral("mark\nb\na\n"));
    stepTo(3);
    EXPECT_EQ(log().text(), QStringLiteral("c\nmark\nb\na\n"));

    // A replacement of the whole log replaces what the control shows.
    stepTo(5);
    EXPECT_EQ(log().text(), QStringLiteral("d\nNo Text Found"));
    EXPECT_EQ(bar().value(), 5);

    EXPECT_EQ(ended.count(), 0);
    *gate = 6;
    ASSERT_TRUE(waitUntil([&] { return status.boliao(); }));
    host.updatetimer_Action();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(log().text(), QStringLiteral("\nDone\ne\nd\nNo Text Found"));
}

TEST_F(JobHostRun, StopEndsTheJobAtItsNextTest)
{
    host.stop();  // a stop before the run has no effect on it
    auto gate = std::make_shared<std::atomic<int>>(1);
    ASSERT_TRUE(host.start(run(ScriptedJob{lines({"one", "two", "three"}), gate}, 3)));
    ASSERT_TRUE(waitUntil([&] { return host.status().nowvalue() == 1; }));
    host.stop();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(log().text(), QStringLiteral("\nDone\nStopped before step 2\none\n"));
    EXPECT_EQ(bar().value(), 1);
    EXPECT_FALSE(host.status().isrunning());
}

TEST_F(JobHostRun, AnErrorEscapingTheJobEndsTheRunWithItsLine)
{
    struct Case
    {
        const char* name;
        std::function<void()> fail;
        QString line;
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("disk on fire"); },
         QStringLiteral("The run was ended by an unexpected error: disk on fire")},
        {"anything else", [] { throw 42; },
         QStringLiteral("The run was ended by an unexpected error: unknown error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.status().setTexttoadd(QString());
        shownAtEndStep.clear();
        auto fail = c.fail;
        ASSERT_TRUE(host.start(run([fail](JobStatus& status) {
            status.addLine(QStringLiteral("before"));
            fail();
        })));
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(log().text(), QStringLiteral("\nDone\n") + c.line + QStringLiteral("\nbefore\n"));
        EXPECT_EQ(shownAtEndStep.size(), 1u);
        EXPECT_TRUE(host.status().boliao());
        EXPECT_FALSE(host.status().isrunning());
        EXPECT_FALSE(host.runActive());
    }
}

TEST_F(JobHostRun, ASecondStartDuringARunDoesNothing)
{
    auto gate = std::make_shared<std::atomic<int>>(0);
    ASSERT_TRUE(host.start(run(ScriptedJob{lines({"first"}), gate}, 1)));
    std::atomic<bool> secondRan{false};
    EXPECT_FALSE(host.start(run([&](JobStatus&) { secondRan = true; }, 9)));
    EXPECT_EQ(bar().maximum(), 1);
    *gate = 1;
    ASSERT_TRUE(runToEnd());
    EXPECT_FALSE(secondRan.load());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(shownAtEndStep.size(), 1u);
    EXPECT_EQ(log().text(), QStringLiteral("\nDone\nfirst\n"));
}

TEST_F(JobHostRun, RunsFollowOneAnother)
{
    ASSERT_TRUE(host.start(run(ScriptedJob{lines({"a1"})}, 1)));
    ASSERT_TRUE(runToEnd());
    ASSERT_TRUE(host.start(run(ScriptedJob{lines({"b1", "b2"})}, 5)));
    EXPECT_EQ(bar().value(), 0);
    EXPECT_EQ(bar().maximum(), 5);
    EXPECT_FALSE(host.status().boliao());
    ASSERT_TRUE(runToEnd());
    // The status log goes on from run to run; the last run's closing line gives way to it.
    EXPECT_EQ(log().text(), QStringLiteral("\nDone\nb2\nb1\na1\n"));
    EXPECT_EQ(shownAtEndStep,
              (std::vector<QString>{QStringLiteral("a1\n"), QStringLiteral("b2\nb1\na1\n")}));
    EXPECT_EQ(bar().value(), 2);
    EXPECT_EQ(ended.count(), 2);
}

// A run that ends on its own stop request, as a job that runs until "Stop" does: waiting for
// it ends the run at once, without a tick, as the tick would have ended it.
TEST_F(JobHostRun, WaitingForARunEndsItAsItsLastTick)
{
    ASSERT_TRUE(host.start(
        run(ScriptedJob{lines({"one", "two"}), std::make_shared<std::atomic<int>>(1)}, 2)));
    host.updatetimer().stop();  // no tick but the test's
    ASSERT_TRUE(waitUntil([&] { return host.status().nowvalue() == 1; }));
    host.stop();
    host.waitForRun();
    EXPECT_FALSE(host.runActive());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(log().text(), QStringLiteral("\nDone\nStopped before step 2\none\n"));
    EXPECT_EQ(shownAtEndStep, std::vector<QString>{QStringLiteral("Stopped before step 2\none\n")});
    host.waitForRun();  // no run: nothing
    EXPECT_EQ(ended.count(), 1);

    // Lines added between runs are shown when asked for.
    host.status().addLine(QStringLiteral("later"));
    host.showStatus();
    EXPECT_EQ(log().text(), QStringLiteral("later\n\nDone\nStopped before step 2\none\n"));
}

// A host showing the whole log: a change of the log replaces what was typed into the
// control; a tick that finds no change leaves it.
TEST_F(JobHostRun, AHostShowingTheWholeLogReplacesWhatWasTyped)
{
    JobHost whole(controls, QStringLiteral("log"), QString());
    whole.setShowsWholeLog(true);
    whole.status().setTexttoadd(QStringLiteral("Start"));
    auto gate = std::make_shared<std::atomic<int>>(1);
    JobHost::Run r = run(ScriptedJob{lines({"a", "b"}), gate});
    r.closingLine = QString();
    ASSERT_TRUE(whole.start(std::move(r)));
    whole.updatetimer().stop();
    ASSERT_TRUE(waitUntil([&] { return whole.status().nowvalue() == 1; }));
    whole.showStatus();
    EXPECT_EQ(log().text(), QStringLiteral("a\nStart"));
    log().setText(QStringLiteral("typed"));
    whole.showStatus();
    EXPECT_EQ(log().text(), QStringLiteral("typed"));
    *gate = 2;
    whole.waitForRun();
    EXPECT_EQ(log().text(), QStringLiteral("b\na\nStart"));
}

// A job with no progress control of its own leaves the window's bars alone.
TEST(JobHostWithoutProgress, TouchesNoBar)
{
    ControlModel controls;
    controls.addTextArea(QStringLiteral("log"));
    RangeControl& bar = controls.addProgressBar(QStringLiteral("bar"));
    bar.setMaximum(7);
    bar.setValue(4);
    JobHost host(controls, QStringLiteral("log"), QString());
    JobHost::Run run;
    run.work = [](JobStatus& status) {
        status.addLine(QStringLiteral("a"));
        status.setNowvalue(2);
    };
    run.progressMaximum = 3;
    ASSERT_TRUE(host.start(std::move(run)));
    host.waitForRun();
    EXPECT_EQ(controls.text(QStringLiteral("log")).text(), QStringLiteral("a\n"));
    EXPECT_EQ(bar.maximum(), 7);
    EXPECT_EQ(bar.value(), 4);
}

TEST(JobHostLifetime, DestroyingTheHostStopsTheWorkerAndWaitsForIt)
{
    ControlModel controls;
    controls.addTextArea(QStringLiteral("log"));
    controls.addProgressBar(QStringLiteral("bar"));
    auto host = std::make_unique<JobHost>(controls, QStringLiteral("log"), QStringLiteral("bar"));
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    JobHost::Run run;
    run.work = [&](JobStatus& status) {
        started = true;
        while (!status.pleasestop())
            QThread::yieldCurrentThread();
        finished = true;
    };
    ASSERT_TRUE(host->start(std::move(run)));
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    host.reset();
    EXPECT_TRUE(finished.load());
}

}  // namespace
}  // namespace qrvn
