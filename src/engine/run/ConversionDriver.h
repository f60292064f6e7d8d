#pragma once

#include "engine/run/ConversionContext.h"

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

    // Called on the worker just before each row's stop test, with the row index.
    // The test driver uses it to press "Stop" at a chosen row.
    void setRowStartObserver(std::function<void(qint64)> observer);

    // How many pages are worked on at once (at least 1). Whatever the count, the outputs,
    // the log and the error list are those of a one-page-at-a-time run.
    void setThreadCount(int threads) { m_threads = threads < 1 ? 1 : threads; }

    void processall();

private:
    class PageFlow;
    void runRows(RunState& state);

    const ConversionSnapshot& m_snapshot;
    const JobTable& m_table;
    JobStatus& m_status;
    const EngineEnvironment& m_env;
    std::function<void(qint64)> m_rowStartObserver;
    int m_threads = 1;
};

// Log line of an input that cannot be loaded.
QString loadErrorLine(const QString& fileName);

}  // namespace qrvn
