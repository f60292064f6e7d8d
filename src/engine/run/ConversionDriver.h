#pragma once

#include "engine/context/ConversionContext.h"

#include <functional>

namespace qrvn {

// `processall`: the conversion driver of every output mode that does not make PDF.
// Walks the job table row by row and every listed page through the page stages,
// reporting through the JobStatus. Runs on a worker thread (a JobHost's); touches no
// control. An error that no stage expects escapes `processall`, for the host to report;
// the merged multipage file is closed with the pages written so far first, as after a stop.
class ConversionDriver
{
public:
    ConversionDriver(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
                     const EngineEnvironment& env);

    // Called on the worker just before each row's stop test, with the row index, once
    // everything of the rows before it has been committed (as a one-row-at-a-time run
    // leaves the status). The test driver uses it to press "Stop" at a chosen row.
    void setRowStartObserver(std::function<void(qint64)> observer);

    // The form of the driver the run takes (ConversionProfile): the live one by default.
    void setProfile(const ConversionProfile& profile) { m_profile = profile; }

    // How many pages are worked on at once (at least 1). Whatever the count, the outputs,
    // the log and the error list are those of a one-page-at-a-time run.
    void setThreadCount(int threads) { m_threads = threads < 1 ? 1 : threads; }

    // The bytes the pages in flight may take at once (as PageMemory.h counts them); 0, the
    // default, is defaultMemoryBudget(). One page is always worked on, however large, so a
    // budget below one page works on one page at a time. Whatever the budget, the outputs,
    // the log and the error list are those of a one-page-at-a-time run.
    void setMemoryBudget(qint64 bytes) { m_memoryBudget = bytes < 0 ? 0 : bytes; }

    // The most the last processall() had in flight at once: pages started and not yet
    // committed, and the bytes they and the inputs loaded ahead were counted at; and the
    // most pages in flight while one of them, or an input, counted more than the budget.
    struct InFlightPeak
    {
        qint64 pages = 0;
        qint64 bytes = 0;
        qint64 pagesBesideDearItem = 0;
    };
    InFlightPeak inFlightPeak() const { return m_peak; }

    void processall();

private:
    class PageFlow;
    void runRows(RunState& state);

    const ConversionSnapshot& m_snapshot;
    const JobTable& m_table;
    JobStatus& m_status;
    const EngineEnvironment& m_env;
    std::function<void(qint64)> m_rowStartObserver;
    ConversionProfile m_profile;
    int m_threads = 1;
    qint64 m_memoryBudget = 0;
    InFlightPeak m_peak;
};

// `processallorg`: the alternative conversion driver, the same rows, pages and stages run
// under ConversionProfile::alternative(), on the calling thread with `threads` workers. It
// clears the stop request first, so only a stop asked for during the run ends it (before
// the next row). Fails as processall does.
void processallorg(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
                   const EngineEnvironment& env, int threads = 1);

}  // namespace qrvn
