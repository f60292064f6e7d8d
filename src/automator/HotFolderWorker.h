#pragma once

#include "automator/AutomatorSnapshot.h"
#include "automator/HotFolderProfile.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace qrvn {

class AutomatorLog;
class WorkerResources;
namespace platform {
enum class PdfError;
class PdfDocument;
struct PdfRenderOptions;
struct TiffPageOptions;
class TiffWriter;
}  // namespace platform

// The hot-folder engine: every PDF file placed directly in the hot folder becomes TIFF in
// the save-in folder (one multipage file, or one file per page), then the PDF is deleted
// or moved into the move-in folder; a locked PDF, or one that is not a PDF or has no pages,
// is moved into the hot folder's sub-folder "Automator_Error" instead.
//
// A file is taken only when it is whole: its size and modification time are the same at
// two passes in a row. One that does not open as a PDF with pages, or does not end as a
// PDF does ("%%EOF" in its last 1024 bytes), may still be written by a writer that paused:
// it is left where it is until it has held still for kUnopenedQuietMs, and only then
// converted if it opens, else moved into "Automator_Error". A file there that changes
// (from how it was put there or first seen) is taken again once it holds still: converted
// if it opens, else left there with a log line. Before working on it, the worker claims it
// with an exclusive advisory lock (flock) on the PDF itself, so two programs watching one
// folder never take the same file; a file another process holds is left for a later pass.
// What the worker's HotFolderProfile switches off or on below is the live worker's form.
//
// The PDF is deleted or moved only once its TIFF files are complete under their own names
// (written to a temporary file in the save-in folder and renamed into place) and read back
// with the right page count. No TIFF replaces one that another PDF of this worker's life
// wrote or is writing (two names that differ only in case count as one, as they are one
// file on a case-insensitive file system): the PDF's files then take a free name, "_new"
// after the PDF's base name as often as needed. A write that fails keeps the PDF and logs
// why. A file whose conversion, move or deletion failed is not tried again until it
// changes. An entry of the same name in the move-in folder or in "Automator_Error" is never
// replaced: the moved PDF gets a free name ("name (1).pdf", ...).
//
// Every page's directory carries the resolution, "Quorvane v" + the version as Software,
// the time of writing as DateTime, and the PDF's title and subject as DocumentName and
// ImageDescription (left out when empty).
//
// A page whose picture fits the memory budget (wholePageBytes()) and the document's pixel
// limit is rendered whole; a larger one (Letter at 2400 dpi takes 1.6 GB) is rendered in
// bands of whole TIFF strips of at most kBandBytes each, every band written out before the
// next is drawn, so memory stays flat whatever the resolution; both give the same file. The
// 48-bit rewrite still reads a file's pages whole.
//
// Threads: AutoHotProcess() runs on one worker thread, which owns the object; the PDFs of a
// pass are converted on up to threadCount() threads at once, each reading PDFs in a helper
// process of its own. `snapshot` is called (from those threads) for the current run
// parameters; `log` is shared with the main thread; the stop request is tested before each
// pass, each PDF, each page and each band, and ends the helpers' requests in work (the
// helper is killed), and a PDF interrupted by it stays in the hot folder with no TIFF file
// of it left behind.
class HotFolderWorker
{
public:
    static constexpr int kPassIntervalMs = 1500;
    // The most a band of a page rendered in bands takes, as poppler draws it.
    static constexpr qint64 kBandBytes = qint64(64) << 20;
    // How long a PDF that does not open must hold still before it counts as faulty.
    static constexpr qint64 kUnopenedQuietMs = 60000;

    HotFolderWorker(std::function<AutomatorSnapshot()> snapshot, AutomatorLog& log,
                    const std::atomic<bool>& stopRequested,
                    const HotFolderProfile& profile = HotFolderProfile());
    ~HotFolderWorker();
    HotFolderWorker(const HotFolderWorker&) = delete;
    HotFolderWorker& operator=(const HotFolderWorker&) = delete;

    // `AutoHotProcess`: passes until the stop request is set, with kPassIntervalMs between
    // them, or less once the hot folder changes.
    void AutoHotProcess();
    // One pass over the hot folder; returns the number of PDFs taken.
    int runPass();

    // The clock the quiet time of a PDF that does not open is measured by: milliseconds,
    // never going back (a steady clock by default). Before AutoHotProcess() or runPass().
    void setClock(std::function<qint64()> msNow) { m_clock = std::move(msNow); }

    // How many PDFs are converted at once; 0 (the default) is one per core.
    void setThreadCount(int threads) { m_threadCount = threads; }
    int threadCount() const;
    // What the pages in work may take (0, the default: defaultMemoryBudget()); the helpers'
    // address space follows it. Before AutoHotProcess() or runPass() only.
    void setMemoryBudget(qint64 bytes);
    // The most a page's picture, as drawn, may take to be rendered whole: the budget, never
    // less than a normal page (WorkerLimits::kNormalPageBytes), as the helpers' room is.
    qint64 wholePageBytes() const;

private:
    struct Stamp
    {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp& other) const = default;
    };
    static Stamp stampOf(const QString& path);

    struct Seen
    {
        Stamp stamp;
        qint64 since = 0;  // the clock when the file was first seen so
    };
    struct Candidate
    {
        QString path;
        bool inErrorFolder = false;  // a file in "Automator_Error" that changed
        bool heldStill = false;      // did not open, and has held still for kUnopenedQuietMs
    };
    enum class Outcome { Done, Retry, Failed, Unopened };
    // Claims and converts one PDF, on a pool thread. Failed: not to be taken again while
    // unchanged; Retry: left for a later pass (claimed elsewhere, gone, or stopped);
    // Unopened: it did not open (or lacks its end), to be waited for.
    Outcome processPdf(const Candidate& candidate);
    // Notes a file of the error folder as it is now: taken again only once it differs.
    void noteInErrorFolder(const QString& path);
    // Whether `path` ends as a PDF does.
    static bool endsAsPdf(const QString& path);
    // Writes the TIFF files of `document`, their paths in *outputs, claimed for `path`
    // until settleOutputs(); false after a log line when one failed (no file of it is left
    // then, nor its claims) or the stop request came.
    bool writeTiffs(const QString& path, const platform::PdfDocument& document,
                    const AutomatorSnapshot& snapshot, QStringList* outputs);
    enum class PageWrite { Written, RenderFailed, WriteFailed, Stopped };
    // Renders page `index` and writes it as the next page of `writer`: whole, or in bands
    // when its picture exceeds wholePageBytes() or the document's pixel limit. A failed
    // rendering's reason goes into *error; after WriteFailed, writer.errorString() says why.
    // Stopped: the stop request came between bands.
    PageWrite writePage(const platform::PdfDocument& document, int index, double dpi,
                        const platform::PdfRenderOptions& render,
                        const platform::TiffPageOptions& options, platform::TiffWriter& writer,
                        platform::PdfError* error) const;
    // Moves the file at `path` into `folder` under its own name or the first free
    // "base (n).ext"; the new path in *movedTo. False with the reason in *error.
    static bool moveToFolder(const QString& path, const QString& folder, QString* movedTo,
                             QString* error);
    // Moves the file at `path` into `folder` under its own name, replacing a file (not a
    // folder) of that name. False with the reason in *error, the source where it was.
    static bool replaceInFolder(const QString& path, const QString& folder, QString* movedTo,
                                QString* error);
    // The output names of one PDF's TIFF files in `folder`, from `base`: one file, or one
    // per page when `split`.
    static QStringList outputNames(const QString& folder, const QString& base, int pageCount,
                                   bool split);
    // Claims the names of `source`'s TIFF files for it: from `base`, or the first of
    // base + "_new", base + "_new_new", ... none of whose names another source holds. A
    // claim `source` kept from an earlier try is given up first. Any thread.
    QStringList claimOutputs(const QString& source, const QString& folder, const QString& base,
                             int pageCount, bool split);
    // Gives up the claims of `names` (their files were discarded), or, `finished`, keeps
    // them for good: their source is done with.
    void settleOutputs(const QStringList& names, bool finished);
    static QString outputKey(const QString& path);
    bool stopNow() const { return m_profile.stopWithinPass && m_stop.load(); }
    void waitForNextPass(const QString& hotFolder);

    std::function<AutomatorSnapshot()> m_snapshot;
    AutomatorLog& m_log;
    const std::atomic<bool>& m_stop;
    HotFolderProfile m_profile;
    std::unique_ptr<WorkerResources> m_resources;
    int m_threadCount = 0;
    qint64 m_memoryBudget = 0;
    std::function<qint64()> m_clock;
    QHash<QString, Seen> m_seen;       // every PDF of the last pass, as it was then
    QHash<QString, Stamp> m_failed;    // PDFs not to take again while unchanged
    QHash<QString, Stamp> m_unopened;  // PDFs that did not open, as they were then
    struct OutputClaim
    {
        QString path;
        QString source;  // the PDF writing it, or that wrote it and was kept; "" once done
    };
    QMutex m_lock;
    QHash<QString, OutputClaim> m_outputs;  // by outputKey(); guarded by m_lock
    qsizetype m_pruneAt = 1024;             // guarded by m_lock
    // The error folder's PDFs as they were put there or first seen; guarded by m_lock.
    QHash<QString, Stamp> m_errorFiles;
};

}  // namespace qrvn
