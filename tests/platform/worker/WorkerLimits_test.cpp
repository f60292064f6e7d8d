// How long a helper may take over a request: growing with the pixels it draws, never
// longer than minutes.

#include "platform/worker/WorkerLimits.h"

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

constexpr qint64 kLetterAt300 = qint64(2550) * 3300;

TEST(WorkerLimits, ARequestsTimeGrowsWithItsPixelsUpToMinutes)
{
    struct Case
    {
        const char* name;
        int ms;  // what the request may take
        int expected;
    };
    WorkerLimits limits;
    WorkerLimits doubled;
    doubled.timeScale = 2.0;
    // A 14400 x 14400 pt page at 72 dpi, as the audit's colour test draws it.
    const qint64 hugeAt72 = qint64(14400) * 14400;
    const Case cases[] = {
        {"nothing to draw", limits.renderMs(0), 20000},
        {"a Letter page at 300 dpi", limits.renderMs(kLetterAt300), 60000},
        {"a quarter of it", limits.renderMs(kLetterAt300 / 4), 30000},
        {"a huge page at 72 dpi", limits.renderMs(hugeAt72), WorkerLimits::kCeilingMs},
        {"more pixels than any page", limits.renderMs(qint64(1) << 50), WorkerLimits::kCeilingMs},
        {"scaled, at the ceiling", doubled.renderMs(qint64(1) << 50), 2 * WorkerLimits::kCeilingMs},
        {"recognising a huge picture", limits.recogniseMs(qint64(1) << 40),
         WorkerLimits::kCeilingMs},
        {"opening a file of a terabyte", limits.openMs(qint64(1) << 40), WorkerLimits::kCeilingMs},
        {"a Letter page's recognition", limits.recogniseMs(kLetterAt300), 120000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ms, c.expected);
    }
    EXPECT_LE(WorkerLimits::kCeilingMs, 10 * 60 * 1000);
}

}  // namespace
}  // namespace qrvn::platform
