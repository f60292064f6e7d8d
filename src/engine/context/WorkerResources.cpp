/*
 * Gives each worker thread a slot, found by thread id, that caches its TIFF reader, PDF document
 * and text recogniser, and shares one exiftool pool among them all. The document and recogniser of
 * a slot use the same helper process, which helper() takes from the queue startHelpers() fills or
 * creates when that queue is empty. m_lock guards the slot map, the queue, the count of pending
 * starts and the creation of the pool. A slot's own thread uses its contents without the lock, but
 * letHelpersGo() looks into every slot, so helper() assigns the worker while holding it.
 */
#include "engine/context/WorkerResources.h"

#include "platform/image/TiffReader.h"
#include "platform/metadata/ExiftoolPool.h"
#include "platform/ocr/TextRecognizer.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/system/PhysicalMemory.h"
#include "platform/system/ToolLocator.h"
#include "platform/worker/HelperReserve.h"
#include "platform/worker/WorkerProcess.h"
#include "platform/worker/WorkerProgram.h"

#include <QFileInfo>

#include <algorithm>

namespace qrvn {

struct WorkerResources::Slot
{
    FileKey tiffKey;
    std::unique_ptr<platform::TiffReader> tiff;
    // Before the document and recogniser that use it, so it goes after them.
    std::unique_ptr<platform::WorkerProcess> worker;
    FileKey pdfKey;
    QString pdfPassword;
    std::unique_ptr<platform::PdfDocument> pdf;
    std::unique_ptr<platform::TextRecognizer> recognizer;
};

qint64 defaultMemoryBudget()
{
    return platform::defaultWorkingMemory();
}

WorkerResources::WorkerResources(qint64 memoryBudget)
    : WorkerResources(platform::WorkerLimits::forMemoryBudget(
          memoryBudget > 0 ? memoryBudget : defaultMemoryBudget()))
{
}

WorkerResources::WorkerResources(const platform::WorkerLimits& limits)
    : m_workerProgram(platform::workerProgram()), m_limits(limits)
{
}

WorkerResources::~WorkerResources()
{
    // Every helper is told to end first, so that they end together, not one after another.
    letHelpersGo();
}

void WorkerResources::letHelpersGo()
{
    // Joined before m_lock is taken: the starter needs that lock to queue each helper, so joining
    // under it would deadlock. Once joined, every helper it launched is in m_ready or a slot and
    // gets told below.
    if (m_starter.joinable())
        m_starter.join();
    const std::lock_guard lock(m_lock);
    for (auto& [thread, slot] : m_slots) {
        if (slot->worker)
            slot->worker->letGo();
    }
    for (const auto& helper : m_ready)
        helper->letGo();
}

void WorkerResources::startHelpers(int count)
{
    if (m_workerProgram.isEmpty() || count < 1 || m_starter.joinable())
        return;
    // Helpers the program launched ahead come first; only the rest are launched here.
    std::vector<std::unique_ptr<platform::WorkerProcess>> reserved =
        platform::HelperReserve::instance().take(m_limits, count);
    // With count 4 and 3 helpers in reserve, 1 is launched here.
    const int toLaunch = std::max(0, count - int(reserved.size()));
    {
        const std::lock_guard lock(m_lock);
        for (auto& helper : reserved)
            m_ready.push_back(std::move(helper));
        // Set before the thread exists, so a helper() call that follows waits for the pending
        // launches instead of finding an empty queue and a count of 0.
        m_starting = toLaunch;
    }
    // Each is only launched here: its greeting is read by the thread that takes it.
    m_starter = std::thread([this, toLaunch] {
        for (int i = 0; i < toLaunch; ++i) {
            auto helper = std::make_unique<platform::WorkerProcess>(m_workerProgram, m_limits);
            helper->launch();
            // Taken only after launch(), so other threads can pick up finished helpers while the
            // next one starts.
            const std::lock_guard lock(m_lock);
            m_ready.push_back(std::move(helper));
            --m_starting;
            // Wakes all waiters, not one: with two helpers and three waiting threads, the third
            // must see the count reach 0 and make its own.
            m_started.notify_all();
        }
    });
}

platform::WorkerProcess* WorkerResources::helper(Slot& slot)
{
    if (slot.worker || m_workerProgram.isEmpty())
        return slot.worker.get();
    std::unique_lock lock(m_lock);
    m_started.wait(lock, [this] { return !m_ready.empty() || m_starting == 0; });
    if (m_ready.empty()) {
        slot.worker = std::make_unique<platform::WorkerProcess>(m_workerProgram, m_limits);
    } else {
        // The first started is the likeliest to have greeted by now.
        slot.worker = std::move(m_ready.front());
        m_ready.erase(m_ready.begin());
    }
    // The flag is handed over only here, so one set later does not reach a helper already taken.
    slot.worker->setCancelFlag(m_cancel);
    return slot.worker.get();
}

WorkerResources::FileKey WorkerResources::keyOf(const QString& path)
{
    const QFileInfo info(path);
    return {path, info.lastModified(), info.size()};
}

WorkerResources::Slot& WorkerResources::slot()
{
    const std::lock_guard lock(m_lock);
    // The reference outlives the lock because entries are never erased and each slot is held by
    // pointer.
    std::unique_ptr<Slot>& slot = m_slots[std::this_thread::get_id()];
    if (!slot)
        slot = std::make_unique<Slot>();
    return *slot;
}

platform::TiffReader* WorkerResources::tiff(const QString& path)
{
    Slot& s = slot();
    // Taken before the file is opened, so a change in between shows up as a different key at the
    // next call and the file is opened again.
    const FileKey key = keyOf(path);
    if (!s.tiff || !(s.tiffKey == key)) {
        auto reader = std::make_unique<platform::TiffReader>();
        // A failed open leaves null, which makes the next call try again even with the same key.
        s.tiff = reader->open(path) ? std::move(reader) : nullptr;
        s.tiffKey = key;
    }
    return s.tiff.get();
}

const platform::PdfDocument* WorkerResources::pdf(const QString& path, const QString& password,
                                                  platform::PdfError* error)
{
    Slot& s = slot();
    const FileKey key = keyOf(path);
    if (error)
        *error = platform::PdfError::None;
    if (!s.pdf || !(s.pdfKey == key) || s.pdfPassword != password) {
        // The old document is closed first, so the slot never holds two at once.
        s.pdf.reset();
        platform::WorkerProcess* worker = helper(s);
        s.pdf = platform::PdfDocument::open(path, worker, error);
        if (s.pdf && s.pdf->isLocked())
            s.pdf->unlock(password);
        s.pdfKey = key;
        s.pdfPassword = password;
    }
    return s.pdf.get();
}

platform::TextRecognizer& WorkerResources::recognizer()
{
    Slot& s = slot();
    // helper() stores what it returns in the slot, so s.worker is set whenever the test succeeds.
    if (!s.recognizer)
        s.recognizer = helper(s) ? std::make_unique<platform::TextRecognizer>(*s.worker)
                                 : std::make_unique<platform::TextRecognizer>();
    return *s.recognizer;
}

platform::ExiftoolPool& WorkerResources::exiftool()
{
    const std::lock_guard lock(m_lock);
    // Checked under the lock so that two threads asking first at the same time get the same pool.
    if (!m_exiftool)
        m_exiftool = std::make_unique<platform::ExiftoolPool>(platform::ToolLocator::exiftool());
    return *m_exiftool;
}

}  // namespace qrvn
