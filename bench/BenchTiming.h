#pragma once

// Timing helpers shared by the benchmarks.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace qrvn::bench {

// The median of `ns` nanosecond timings in milliseconds; -1 when there are none.
inline double medianMs(std::vector<qint64> ns)
{
    if (ns.empty())
        return -1;
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2] / 1e6;
}

// Times `run` `runs` times; empty as soon as one run reports failure.
inline std::vector<qint64> timeRuns(int runs, const std::function<bool()>& run)
{
    std::vector<qint64> ns;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run())
            return {};
        ns.push_back(timer.nsecsElapsed());
    }
    return ns;
}

// The seconds one call of `run` takes; -1 when it reports failure.
inline double seconds(const std::function<bool()>& run)
{
    QElapsedTimer timer;
    timer.start();
    if (!run())
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace qrvn::bench
