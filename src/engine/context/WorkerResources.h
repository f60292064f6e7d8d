#pragma once

#include "platform/worker/WorkerLimits.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qrvn {

namespace platform {
class ExiftoolPool;
enum class PdfError;
class PdfDocument;
class TextRecognizer;
class TiffReader;
class WorkerProcess;
}  // namespace platform

// The memory budget of a run's pages in flight when none is set: 1 GiB, or a quarter of the
// machine's memory where that is less. Any thread.
qint64 defaultMemoryBudget();

// Readers, recognisers and exiftool sessions that the workers of one run keep between
// pages: each thread gets its own readers and recogniser (they are not thread-safe), so
// the pages of one input share an open file without sharing a reader, and borrows an
// exiftool session for each command. The run owns them and frees them after its workers
// have stopped; nothing lives in thread-local storage, which a pool thread would tear down
// only after the run (or the process) has gone.
//
// PDF files and text recognition are read in a helper process per thread (qrvn-worker,
// found beside the program; WorkerProcess), kept from page to page and file to file and
// replaced when it fails. Without the helper program they are read in this process, and a
// warning says so once. Each helper's address space follows the run's memory budget
// (WorkerLimits::forMemoryBudget).
class WorkerResources
{
public:
    // `memoryBudget`: what the run's pages in flight may take; 0: defaultMemoryBudget().
    explicit WorkerResources(qint64 memoryBudget = 0);
    // Helpers of these limits.
    explicit WorkerResources(const platform::WorkerLimits& limits);
    // Lets every helper go at once, then reaps them.
    ~WorkerResources();

    // Starts `count` helpers on a thread of its own, for the first threads that need one,
    // so that the first pages of a run do not wait for helpers to start (each takes tens
    // of milliseconds). Helpers of the run's limits that the program launched ahead
    // (platform::HelperReserve) are taken first, up to `count` (the others end), and only
    // the rest started.
    // Called at most once, before the workers need helpers; nothing without the helper
    // program.
    void startHelpers(int count);

    // Tells every helper to end, so that they end while the run's last pages are written
    // and the run's end does not wait for them. For when no worker will ask a helper
    // anything again (every page read, no load left); one that does finds its helper gone.
    void letHelpersGo();

    // Every helper's request ends as soon as `cancel` is set: the helper is killed and
    // what it was asked fails (WorkerProcess::setCancelFlag). Before any helper is used.
    void setCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

    // The calling thread's TIFF reader opened on `path`, or null when the file cannot be
    // opened. A file changed on disk since it was opened is opened afresh.
    platform::TiffReader* tiff(const QString& path);
    // The calling thread's document for `path`, unlocked with `password` when locked;
    // null when it cannot be opened (the reason in *error when given: ReaderFailed when the
    // helper failed).
    const platform::PdfDocument* pdf(const QString& path, const QString& password,
                                     platform::PdfError* error = nullptr);
    const platform::WorkerLimits& limits() const { return m_limits; }
    // The calling thread's text recogniser.
    platform::TextRecognizer& recognizer();
    // The run's exiftool sessions, lent to one thread per command; started at the first
    // command, ended when the resources are freed. Any thread.
    platform::ExiftoolPool& exiftool();

private:
    struct FileKey
    {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileKey& other) const = default;
    };
    struct Slot;
    Slot& slot();
    // The calling thread's helper, given to `slot` when it first needs one: one that
    // startHelpers() started (waiting while it is still starting them), or a new one. Null
    // without the helper program.
    platform::WorkerProcess* helper(Slot& slot);
    static FileKey keyOf(const QString& path);

    const QString m_workerProgram;  // "": read in this process
    const platform::WorkerLimits m_limits;
    const std::atomic<bool>* m_cancel = nullptr;
    std::mutex m_lock;
    std::map<std::thread::id, std::unique_ptr<Slot>> m_slots;
    // Helpers startHelpers() started and no thread has taken yet, and how many it is still
    // to start; m_started is signalled at each.
    std::vector<std::unique_ptr<platform::WorkerProcess>> m_ready;
    int m_starting = 0;
    std::condition_variable m_started;
    std::thread m_starter;
    std::unique_ptr<platform::ExiftoolPool> m_exiftool;
};

}  // namespace qrvn
