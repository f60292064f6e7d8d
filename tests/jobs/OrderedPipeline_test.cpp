#include "jobs/OrderedPipeline.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>
#include <vector>

namespace qrvn {
namespace {

TEST(OrderedPipeline, TheWindowAdmitsWhatFitsTheBudgetAndAlwaysOneItem)
{
    struct Case
    {
        const char* name;
        qint64 budget;
        qint64 alive;
        qint64 cost;
        bool admitted;
    };
    const Case cases[] = {
        {"empty window", 3, 0, 1, true},
        {"one place left", 3, 2, 1, true},
        {"full", 3, 3, 1, false},
        {"too dear for what is left", 10, 4, 7, false},
        {"exactly what is left", 10, 4, 6, true},
        {"dearer than the budget, alone", 3, 0, 5, true},
        {"dearer than the budget, not alone", 3, 1, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderedPipeline pipeline(1, c.budget);
        pipeline.take(c.alive);
        EXPECT_EQ(pipeline.admits(c.cost), c.admitted);
    }
    EXPECT_EQ(OrderedPipeline::countBudget(4), 6);
    EXPECT_EQ(OrderedPipeline(0, 0).workers(), 1);
}

// Tasks that end in reverse order still commit in the order they were started, and a commit
// queued without a task keeps its place among them.
TEST(OrderedPipeline, CommitsRunInStartOrderWhateverOrderTasksEndIn)
{
    constexpr int count = 4;
    OrderedPipeline pipeline(count, count);
    std::array<std::atomic<bool>, count> release{};
    std::vector<int> committed;
    std::vector<std::shared_ptr<const OrderedPipeline::Ticket>> tickets;
    for (int i = 0; i < count; ++i) {
        tickets.push_back(pipeline.startInOrder(
            [&release, i] {
                while (!release[i].load())
                    QThread::yieldCurrentThread();
            },
            [&committed, i] { committed.push_back(i); }));
    }
    pipeline.commitInOrder([&committed] { committed.push_back(int{count}); });
    for (int i = count - 1; i >= 1; --i) {
        release[i] = true;
        pipeline.waitFor([&] { return tickets[i]->done(); });
    }
    pipeline.commitDone();
    EXPECT_TRUE(committed.empty());  // the first task is still running
    release[0] = true;
    pipeline.commitAll();
    EXPECT_EQ(committed, (std::vector<int>{0, 1, 2, 3, count}));
    pipeline.commitInOrder([&committed] { committed.push_back(-1); });
    EXPECT_EQ(committed.back(), -1);  // nothing waited: it ran at once
}

// Tasks waiting for the one worker run by priority, and in start order among equals.
TEST(OrderedPipeline, WaitingTasksRunByPriority)
{
    std::vector<int> ran;  // read once the pipeline has waited for every task
    {
        OrderedPipeline pipeline(1, 8);
        std::atomic<bool> release{false};
        pipeline.start([&release] {
            while (!release.load())
                QThread::yieldCurrentThread();
        });
        pipeline.start([&ran] { ran.push_back(1); });
        pipeline.startInOrder([&ran] { ran.push_back(2); }, [] {}, 1);
        pipeline.start([&ran] { ran.push_back(3); });
        pipeline.startInOrder([&ran] { ran.push_back(4); }, [] {}, 1);
        release = true;
    }
    EXPECT_EQ(ran, (std::vector<int>{2, 4, 1, 3}));
}

// A task of an item dearer than the budget runs alone: it waits for the tasks in work
// before it, even with workers free, and the tasks after it wait for it. The first tasks
// are in work (held at a gate) when the rest are started.
TEST(OrderedPipeline, ATaskDearerThanTheBudgetRunsAlone)
{
    constexpr qint64 budget = 10;
    struct Case
    {
        const char* name;
        int held;  // the first `held` tasks wait at the gate
        std::vector<qint64> costs;
        bool inOrder;
    };
    const Case cases[] = {
        {"behind tasks in work", 3, {1, 1, 1, 11, 1, 1, 1}, false},
        {"two dear ones in a row", 2, {2, 2, 20, 11, 3, 3}, false},
        {"exactly the budget runs beside others", 2, {1, 1, 10, 1}, false},
        {"in order, with commits", 3, {1, 1, 1, 11, 1, 11, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> started{0};
        std::atomic<int> running{0};
        std::atomic<int> aloneRunning{0};
        std::atomic<bool> overlapped{false};
        std::atomic<bool> gate{false};
        std::atomic<int> ended{0};
        std::vector<int> committed;
        OrderedPipeline pipeline(8, budget);
        auto taskFor = [&](int index, bool alone) {
            return [&, index, alone] {
                ++started;
                const int now = ++running;
                if (alone) {
                    ++aloneRunning;
                    if (now != 1)
                        overlapped = true;
                } else if (aloneRunning.load() > 0) {
                    overlapped = true;
                }
                if (index < c.held) {
                    while (!gate.load())
                        QThread::yieldCurrentThread();
                }
                if (alone) {
                    if (running.load() != 1)
                        overlapped = true;
                    --aloneRunning;
                }
                --running;
                ++ended;
            };
        };
        const int count = int(c.costs.size());
        for (int i = 0; i < count; ++i) {
            const bool alone = c.costs[i] > budget;
            if (c.inOrder)
                pipeline.startInOrder(
                    taskFor(i, alone), [&committed, i] { committed.push_back(i); }, 0, c.costs[i]);
            else
                pipeline.start(taskFor(i, alone), 0, c.costs[i]);
            if (i + 1 == c.held) {
                while (started.load() < c.held)
                    QThread::yieldCurrentThread();
            }
        }
        gate = true;
        pipeline.waitFor([&] { return ended.load() == count; });
        pipeline.commitAll();
        EXPECT_FALSE(overlapped.load());
        if (c.inOrder) {
            std::vector<int> expected(count);
            for (int i = 0; i < count; ++i)
                expected[i] = i;
            EXPECT_EQ(committed, expected);
        }
    }
}

// Items within the budget still run side by side: the gate above holds them all in work.
TEST(OrderedPipeline, TasksWithinTheBudgetRunSideBySide)
{
    OrderedPipeline pipeline(4, 10);
    std::atomic<int> inWork{0};
    std::atomic<bool> gate{false};
    for (int i = 0; i < 4; ++i) {
        pipeline.start(
            [&] {
                ++inWork;
                while (!gate.load())
                    QThread::yieldCurrentThread();
            },
            0, 10);
    }
    while (inWork.load() < 4)
        QThread::yieldCurrentThread();
    gate = true;
}

TEST(OrderedPipeline, ErrorsReachTheDriversThread)
{
    OrderedPipeline pipeline(2, 4);
    std::atomic<bool> ran{false};
    pipeline.start([] { throw std::runtime_error("task failed"); });
    pipeline.start([&] { ran = true; });
    EXPECT_THROW(pipeline.waitFor([&] { return false; }), std::runtime_error);
    pipeline.waitFor([&] { return ran.load(); });

    // A failing commit is reported once; the commits after it still run.
    std::vector<int> committed;
    pipeline.startInOrder([] {}, [] { throw std::runtime_error("commit failed"); });
    pipeline.startInOrder([] {}, [&] { committed.push_back(2); });
    EXPECT_THROW(pipeline.commitAll(), std::runtime_error);
    pipeline.commitAll();
    EXPECT_EQ(committed, std::vector<int>{2});
}

// The driver's pattern: a pump hands out items while the window admits them, commits give
// their place back, and the driver waits for the last commit.
TEST(OrderedPipeline, ThePumpKeepsTheWindowFullButNeverOverfull)
{
    constexpr int items = 200;
    constexpr qint64 budget = 5;
    OrderedPipeline pipeline(3, budget);
    std::vector<int> committed;
    qint64 mostAlive = 0;
    int next = 0;
    pipeline.setPump([&] {
        while (next < items && pipeline.admits()) {
            pipeline.take();
            mostAlive = std::max(mostAlive, pipeline.alive());
            const int item = next++;
            pipeline.startInOrder([] { QThread::yieldCurrentThread(); },
                                  [&, item] {
                                      committed.push_back(item);
                                      pipeline.give();
                                  });
        }
    });
    pipeline.waitFor([&] { return int(committed.size()) == items; });

    std::vector<int> expected(items);
    for (int i = 0; i < items; ++i)
        expected[i] = i;
    EXPECT_EQ(committed, expected);
    EXPECT_EQ(mostAlive, budget);
    EXPECT_EQ(pipeline.alive(), 0);
}

}  // namespace
}  // namespace qrvn
