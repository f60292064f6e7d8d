#include "platform/pdf/PageCounter.h"

#include "platform/image/TiffHandle.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/worker/HelperReserve.h"
#include "platform/worker/WorkerProcess.h"
#include "platform/worker/WorkerProgram.h"

#include <QFileInfo>
#include <QThread>

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace qrvn::platform {

namespace {

// The helpers that count pages, lent to one count at a time. Never destroyed: the helpers
// it keeps end with the process (their lifeline), so nothing waits for them at its exit.
class CountingHelpers
{
public:
    static CountingHelpers& instance()
    {
        static CountingHelpers* const helpers = new CountingHelpers;
        return *helpers;
    }

    // A kept helper, or a new one; null without the helper program.
    std::unique_ptr<WorkerProcess> take()
    {
        {
            const std::lock_guard lock(m_lock);
            if (!m_idle.empty()) {
                std::unique_ptr<WorkerProcess> helper = std::move(m_idle.back());
                m_idle.pop_back();
                return helper;
            }
        }
        const QString program = workerProgram();
        return program.isEmpty() ? nullptr : std::make_unique<WorkerProcess>(program);
    }

    // Keeps `helper` for the next count, unless enough are kept. A drop counts its files on
    // the thread pool, so up to one a core is kept: fewer would start a helper for nearly
    // every file.
    void give(std::unique_ptr<WorkerProcess> helper)
    {
        const size_t kKept = size_t(std::max(2, QThread::idealThreadCount()));
        {
            const std::lock_guard lock(m_lock);
            if (m_idle.size() < kKept) {
                m_idle.push_back(std::move(helper));
                return;
            }
        }
        helper.reset();
    }

    // Hands the kept helpers to a run that is about to start (HelperReserve), or ends
    // them, each reaped before this returns.
    void end()
    {
        std::vector<std::unique_ptr<WorkerProcess>> idle;
        {
            const std::lock_guard lock(m_lock);
            idle.swap(m_idle);
        }
        for (auto& helper : idle)
            HelperReserve::instance().adopt(std::move(helper));
    }

private:
    std::mutex m_lock;
    std::vector<std::unique_ptr<WorkerProcess>> m_idle;
};

PageCount countPdf(std::unique_ptr<PdfDocument> doc, const QString& password)
{
    PageCount result;
    if (!doc)
        return result;
    if (!doc->unlock(password)) {
        result.locked = true;
        return result;
    }
    result.pages = doc->pageCount();
    return result;
}

bool isPdf(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("pdf");
}

}  // namespace

PageCount countPages(const QString& path, const QString& password, WorkerProcess& worker)
{
    if (isPdf(path))
        return countPdf(PdfDocument::open(path, worker), password);
    return countPages(path, password);
}

void endCountingHelpers()
{
    CountingHelpers::instance().end();
}

PageCount countPages(const QString& path, const QString& password)
{
    PageCount result;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (isPdf(path)) {
        // A helper that died under the count (killed, or crashed by something else than
        // this file) says nothing about the file: it is counted once more on a fresh one.
        for (int attempt = 1;; ++attempt) {
            std::unique_ptr<WorkerProcess> helper = CountingHelpers::instance().take();
            if (!helper)
                return countPdf(PdfDocument::open(path), password);
            result = countPdf(PdfDocument::open(path, *helper), password);
            const WorkerProcess::Failure failure = helper->lastFailure();
            CountingHelpers::instance().give(std::move(helper));
            if (failure == WorkerProcess::Failure::None)
                return result;
            result = PageCount{};
            result.readerFailed = true;
            const bool died = failure == WorkerProcess::Failure::Crashed ||
                              failure == WorkerProcess::Failure::Exited;
            if (!died || attempt == 2)
                return result;
        }
    }
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) {
        TiffHandle handle;
        if (!handle.open(path, "r"))
            return result;
        result.tiled = TIFFIsTiled(handle.get()) != 0;
        qint64 count = 1;
        while (!result.tiled && TIFFReadDirectory(handle.get()))
            ++count;
        result.pages = count;
        return result;
    }
    result.pages = QFileInfo(path).isFile() ? 1 : -1;
    return result;
}

}  // namespace qrvn::platform
