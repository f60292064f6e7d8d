/*
 * Passes PDF queries to a helper as packed requests headed by the document's number, and unpacks
 * the answers. ask() runs attach() first, which opens the file again when the helper has changed,
 * so even the const queries may update the mutable state. Both kinds of rendering meet in
 * renderInBlock(), which lends the helper a block from the worker's pool and ends with the picture
 * in that block, a picture in a block the helper sent, or an error.
 */
#include "platform/worker/WorkerPdfBackend.h"

#include "platform/worker/SharedImage.h"
#include "platform/worker/WorkerProcess.h"

#include <QFileInfo>
#include <QRect>
#include <QSizeF>

#include <atomic>
#include <cmath>

#include <fcntl.h>

namespace qrvn::platform {

namespace {

// One counter for the whole program, so that documents open side by side in one helper get
// different numbers; atomic because backends may be made on several threads.
std::atomic<quint32> nextDocument{1};

// A PdfError as the helper sent it; one out of range counts as a failed helper.
PdfError errorFrom(qint32 value)
{
    return value >= qint32(PdfError::None) && value <= qint32(PdfError::ReaderFailed)
               ? PdfError(value)
               : PdfError::ReaderFailed;
}

}  // namespace

WorkerPdfBackend::WorkerPdfBackend(const QString& path, WorkerProcess& worker)
    : m_worker(worker), m_path(path), m_id(nextDocument++)
{
}

WorkerPdfBackend::~WorkerPdfBackend()
{
    // Only the helper that has the file open is told. Without this test call() could start a fresh
    // helper just to close a document it never opened.
    if (m_generation == m_worker.generation() && m_worker.pid() > 0)
        m_worker.call({worker::Op::Close, worker::pack(m_id), {}}, m_worker.limits().requestMs());
}

std::unique_ptr<WorkerPdfBackend> WorkerPdfBackend::open(const QString& path, WorkerProcess& worker,
                                                         PdfError* error)
{
    std::unique_ptr<WorkerPdfBackend> backend(new WorkerPdfBackend(path, worker));
    const PdfError reason = backend->attach();
    if (error)
        *error = reason;
    return reason == PdfError::None ? std::move(backend) : nullptr;
}

PdfError WorkerPdfBackend::attach() const
{
    // The generation alone is not enough: it stays the same after a helper has died, until the
    // next one greets, so a running process is required too.
    if (m_generation != 0 && m_generation == m_worker.generation() && m_worker.pid() > 0)
        return PdfError::None;
    const std::optional<WorkerMessage> opened =
        m_worker.call({worker::Op::Open, worker::pack(m_id, m_path), {}},
                      m_worker.limits().openMs(QFileInfo(m_path).size()));
    qint32 error = 0;
    bool locked = false;
    qint32 pages = 0;
    if (!opened || !worker::unpack(opened->body, error, locked, pages))
        return PdfError::ReaderFailed;
    if (errorFrom(error) != PdfError::None)
        return errorFrom(error);
    m_locked = locked;
    m_pageCount = pages;
    // Read after the call, which may itself have started the helper that now has the file open.
    m_generation = m_worker.generation();
    // A fresh helper has the file locked again. The password that worked before is replayed here;
    // on the first open there is none yet, and the caller has to unlock().
    if (locked && !m_password.isEmpty()) {
        const std::optional<WorkerMessage> reply =
            m_worker.call({worker::Op::Unlock, worker::pack(m_id, m_password), {}},
                          m_worker.limits().requestMs());
        bool unlocked = false;
        if (!reply || !worker::unpack(reply->body, unlocked, pages))
            return PdfError::ReaderFailed;
        m_locked = !unlocked;
        m_pageCount = pages;
    }
    return PdfError::None;
}

std::optional<WorkerMessage> WorkerPdfBackend::ask(worker::Op op, const QByteArray& fields,
                                                   int timeoutMs, UniqueFd block) const
{
    if (attach() != PdfError::None)
        return std::nullopt;
    // The document's number goes before the fields of every request sent here, so callers pack
    // only what follows it.
    return m_worker.call({op, worker::pack(m_id) + fields, std::move(block)}, timeoutMs);
}

bool WorkerPdfBackend::unlock(const QString& password)
{
    if (!m_locked)
        return true;
    const std::optional<WorkerMessage> reply =
        ask(worker::Op::Unlock, worker::pack(password), m_worker.limits().requestMs());
    bool unlocked = false;
    qint32 pages = 0;
    if (!reply || !worker::unpack(reply->body, unlocked, pages) || !unlocked)
        return false;
    // Kept only once the helper has accepted it, since attach() relies on it after a helper is
    // replaced.
    m_password = password;
    m_locked = false;
    m_pageCount = pages;
    // Sizes answered while the file was locked are dropped and asked for again.
    m_sizes.clear();
    return true;
}

QSizeF WorkerPdfBackend::pageSize(int index) const
{
    if (const auto known = m_sizes.find(index); known != m_sizes.end())
        return known->second;
    const std::optional<WorkerMessage> reply =
        ask(worker::Op::PageSize, worker::pack(qint32(index)), m_worker.limits().requestMs());
    QSizeF size;
    if (!reply || !worker::unpack(reply->body, size))
        return {};
    // Only an answer is kept: after a failure the next call asks the helper again.
    m_sizes[index] = size;
    return size;
}

QImage WorkerPdfBackend::render(int index, double dotsPerInch, const PdfRenderOptions& options,
                                qint64 maxPixels, PdfError* error) const
{
    // The time limit grows with the rendering; one refused as too large is cut short. The
    // picture is to come in a block of ours, kept from earlier pages where one fits.
    const QSizeF points = pageSize(index);
    // A point is 1/72 inch: a page of 612 x 792 points at 300 dpi gives 2550 x 3300 pixels, which
    // renderMs() allows 60 s before the time scale.
    const qint64 width = std::llround(points.width() * dotsPerInch / 72.0);
    const qint64 height = std::llround(points.height() * dotsPerInch / 72.0);
    // With the size unknown or over maxPixels no block is taken and the time is the base alone.
    // The request still goes out, and the helper's answer decides the error.
    const bool sized = points.isValid() && width * height <= maxPixels;
    return renderInBlock(
        worker::Op::Render,
        worker::pack(qint32(index), dotsPerInch, options.antialias, options.bilevel, options.rgb32,
                     maxPixels),
        sized && width > 0 && height > 0 ? PdfDocument::renderedBytes(width, height, options) : 0,
        sized ? width * height : 0, error);
}

QImage WorkerPdfBackend::renderRegion(int index, double dotsPerInch, const QRect& region,
                                      const PdfRenderOptions& options, PdfError* error) const
{
    return renderInBlock(worker::Op::RenderRegion,
                         worker::pack(qint32(index), dotsPerInch, options.antialias,
                                      options.bilevel, options.rgb32, region),
                         PdfDocument::renderedBytes(region.width(), region.height(), options),
                         qint64(region.width()) * region.height(), error);
}

QImage WorkerPdfBackend::renderInBlock(worker::Op op, const QByteArray& fields, qint64 bytes,
                                       qint64 pixels, PdfError* error) const
{
    const int timeoutMs = m_worker.limits().renderMs(pixels);
    SharedBlockPool& blocks = m_worker.blocks();
    std::unique_ptr<SharedBlockPool::Block> block = bytes > 0 ? blocks.take(bytes) : nullptr;
    // The helper's message gets a duplicate of the descriptor, closed with the message, while the
    // block keeps its own for the picture or the pool. Block number 0 tells the helper that none
    // is lent.
    const std::optional<WorkerMessage> reply =
        ask(op, fields + worker::pack(block ? block->id : quint32(0), blocks.retired()), timeoutMs,
            block ? UniqueFd(fcntl(block->fd.get(), F_DUPFD_CLOEXEC, 0)) : UniqueFd());
    qint32 reason = 0;
    ImageHeader header;
    bool inBlock = false;
    if (!reply || !worker::unpack(reply->body, reason, header, inBlock)) {
        // A block that does not become the picture goes back to the pool, here and in the branches
        // below.
        blocks.give(std::move(block));
        *error = PdfError::ReaderFailed;
        return {};
    }
    *error = errorFrom(reason);
    QImage image;
    if (*error != PdfError::None) {
        blocks.give(std::move(block));
    } else if (inBlock && block) {
        // The picture takes the block over, so it does not go back to the pool here.
        image = blocks.wrap(std::move(block), header);
    } else {
        blocks.give(std::move(block));
        // The reply still owns its descriptor and closes it on return; adopt() only borrows it.
        image = reply->block.valid() ? SharedImage::adopt(reply->block.get(), header) : QImage();
    }
    // A reply that reports success but yields no picture counts as a failed helper, so a null
    // image never comes back with PdfError::None.
    if (*error == PdfError::None && image.isNull())
        *error = PdfError::ReaderFailed;
    return image;
}

QString WorkerPdfBackend::text(int index, PdfError* error) const
{
    const std::optional<WorkerMessage> reply =
        ask(worker::Op::Text, worker::pack(qint32(index)), m_worker.limits().requestMs());
    QString text;
    // *error is written only on failure; after an answer it keeps the value the caller gave it.
    if (!reply || !worker::unpack(reply->body, text)) {
        *error = PdfError::ReaderFailed;
        return {};
    }
    return text;
}

}  // namespace qrvn::platform
