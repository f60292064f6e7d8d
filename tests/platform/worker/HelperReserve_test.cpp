#include "platform/worker/HelperReserve.h"

#include "platform/worker/WorkerProcess.h"
#include "platform/worker/WorkerProgram.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qrvn::platform {
namespace {

// Helpers launched ahead are handed over ready to serve, each a process of its own, and only
// to a run of the same limits; the reserve is empty afterwards either way.
TEST(HelperReserve, HandsOverItsHelpersOnlyForTheirLimits)
{
    ASSERT_FALSE(workerProgram().isEmpty());
    const WorkerLimits launched = WorkerLimits::forMemoryBudget(qint64(1) << 30);
    WorkerLimits other = launched;
    other.memoryBytes += qint64(1) << 20;
    struct Case
    {
        const char* what;
        WorkerLimits taken;
        size_t helpers;
    };
    for (const Case& c : {Case{"the same limits", launched, 3}, Case{"other limits", other, 0}}) {
        SCOPED_TRACE(c.what);
        HelperReserve::instance().launch(3, launched);
        std::vector<std::unique_ptr<WorkerProcess>> helpers =
            HelperReserve::instance().take(c.taken);
        ASSERT_EQ(helpers.size(), c.helpers);
        std::set<qint64> pids;
        for (const auto& helper : helpers) {
            EXPECT_TRUE(helper->ensureStarted());
            EXPECT_EQ(helper->lastFailure(), WorkerProcess::Failure::None);
            EXPECT_TRUE(helper->limits() == launched);
            pids.insert(helper->pid());
        }
        EXPECT_EQ(pids.size(), c.helpers);
        EXPECT_TRUE(HelperReserve::instance().take(launched).empty());
    }
}

// A run takes no more helpers than it wants; the others are let go, and the reserve holds
// none for a later run.
TEST(HelperReserve, HandsOverNoMoreThanTheRunWants)
{
    const WorkerLimits limits = WorkerLimits::fromEnvironment();
    struct Case
    {
        int launched;
        int most;
        size_t taken;
    };
    for (const Case& c : {Case{3, 1, 1}, Case{3, 3, 3}, Case{2, 5, 2}, Case{2, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.launched) + " launched, " + std::to_string(c.most) +
                     " wanted");
        HelperReserve::instance().launch(c.launched, limits);
        const std::vector<std::unique_ptr<WorkerProcess>> helpers =
            HelperReserve::instance().take(limits, c.most);
        EXPECT_EQ(helpers.size(), c.taken);
        for (const auto& helper : helpers)
            EXPECT_TRUE(helper->ensureStarted());
        EXPECT_TRUE(HelperReserve::instance().take(limits).empty());
        HelperReserve::instance().release();
    }
}

// Helpers nobody took end with release(), and a reserve released can launch again.
TEST(HelperReserve, ReleaseEndsWhatWasNotTaken)
{
    const WorkerLimits limits = WorkerLimits::fromEnvironment();
    HelperReserve::instance().launch(2, limits);
    HelperReserve::instance().release();
    EXPECT_TRUE(HelperReserve::instance().take(limits).empty());
    HelperReserve::instance().launch(1, limits);
    EXPECT_EQ(HelperReserve::instance().take(limits).size(), 1u);
}

}  // namespace
}  // namespace qrvn::platform
