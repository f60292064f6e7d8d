/*
 * Answers questions about a PDF by packing them into messages for a helper process, each headed by
 * the document's number and given a time limit, and by checking what comes back before using it.
 * attach() goes before sizes, texts, unlocking and renderings, and reopens the file when the
 * helper's generation is no longer the one it was opened in. Renderings take a shared block from
 * the worker's pool, and rendered() passes that block on to the picture or back to the pool. At
 * most one page is posted ahead, and its block stays with m_ahead until render() collects the
 * answer or dropAhead() gives it up.
 */
#include "platform/pdf/WorkerPdfBackend.h"

#include "platform/worker/SharedImage.h"
#include "platform/worker/WorkerProcess.h"

#include <QFileInfo>
#include <QRect>
#include <QSizeF>

#include <atomic>

#include <fcntl.h>

namespace qrvn::platform {

namespace {

// Documents share one helper, so numbers come from one counter for the whole process. It starts at
// 1, and being atomic it gives two backends built at the same moment different numbers.
std::atomic<quint32> nextDocument{1};

// A PdfError as the helper sent it; one out of range counts as a failed helper.
PdfError errorFrom(qint32 value)
{
    // The test relies on None and ReaderFailed being the first and last enumerators. Casting only
    // after it keeps a stray number from the helper out of later comparisons.
    return value >= qint32(PdfError::None) && value <= qint32(PdfError::ReaderFailed)
               ? PdfError(value)
               : PdfError::ReaderFailed;
}

}  // namespace

// Nothing is sent yet: m_generation stays 0, so the first attach() does the opening.
WorkerPdfBackend::WorkerPdfBackend(const QString& path, WorkerProcess& worker)
    : m_worker(worker), m_path(path), m_id(nextDocument++)
{
}

WorkerPdfBackend::~WorkerPdfBackend()
{
    dropAhead();
    // A helper that replaced the one the file was opened in does not know this number, so there is
    // nothing to close in it.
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
    // The move is needed: the two branches meet in a temporary unique_ptr, which cannot be copied
    // from a named one.
    return reason == PdfError::None ? std::move(backend) : nullptr;
}

// Succeeds at once while the helper that has the file open still runs, so it is cheap enough to
// precede each request. A failed opening leaves m_generation as it was, and the next request tries
// again.
PdfError WorkerPdfBackend::attach() const
{
    if (m_generation != 0 && m_generation == m_worker.generation() && m_worker.pid() > 0)
        return PdfError::None;
    // The limit follows the file's size, since a larger file may take longer to open.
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
    m_generation = m_worker.generation();
    // m_password is empty until an unlock() has succeeded, so this step is for a reopened file:
    // the new helper has not seen the password yet.
    if (locked && !m_password.isEmpty()) {
        const std::optional<WorkerMessage> reply =
            m_worker.call({worker::Op::Unlock, worker::pack(m_id, m_password), {}},
                          m_worker.limits().requestMs());
        bool unlocked = false;
        if (!reply || !worker::unpack(reply->body, unlocked, pages))
            return PdfError::ReaderFailed;
        // A password refused this time is no error here: the file counts as open, but locked
        // again.
        m_locked = !unlocked;
        m_pageCount = pages;
    }
    return PdfError::None;
}

// Callers pack only the fields after the document's number, which is put in front here. attach()
// must come first because it may exchange messages of its own.
std::optional<WorkerMessage> WorkerPdfBackend::ask(worker::Op op, const QByteArray& fields,
                                                   int timeoutMs, UniqueFd block) const
{
    if (attach() != PdfError::None)
        return std::nullopt;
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
    // A refused password or a failed helper changes nothing, so the caller can try another
    // password.
    if (!reply || !worker::unpack(reply->body, unlocked, pages) || !unlocked)
        return false;
    // Kept so that attach() can unlock the file again in a later helper.
    m_password = password;
    m_locked = false;
    m_pageCount = pages;
    // Sizes may have been answered while the file was locked, so they are asked for again.
    m_sizes.clear();
    return true;
}

// A failed request gives an invalid size and is not remembered, so the next call asks again;
// renderAhead() relies on that invalid size to stop early.
QSizeF WorkerPdfBackend::pageSize(int index) const
{
    if (const auto known = m_sizes.find(index); known != m_sizes.end())
        return known->second;
    const std::optional<WorkerMessage> reply =
        ask(worker::Op::PageSize, worker::pack(qint32(index)), m_worker.limits().requestMs());
    QSizeF size;
    if (!reply || !worker::unpack(reply->body, size))
        return {};
    m_sizes[index] = size;
    return size;
}

WorkerPdfBackend::RenderRequest WorkerPdfBackend::renderRequest(int index, double dotsPerInch,
                                                                const PdfRenderOptions& options,
                                                                qint64 maxPixels) const
{
    // The time limit grows with the rendering; one refused as too large is cut short. The
    // picture is to come in a block of ours, kept from earlier pages where one fits.
    const QSize size = PdfDocument::pixelSize(pageSize(index), dotsPerInch);
    // Multiplied as 64-bit numbers: 50000 x 50000 is 2,500,000,000, more than an int holds.
    const qint64 width = size.width();
    const qint64 height = size.height();
    // A page of 2480 x 3508 is 8,699,840 pixels; with maxPixels at 8,000,000 it is not sized, so
    // it gets no block and the time limit for 0 pixels. The request is still sent, and maxPixels
    // goes with it.
    const bool sized = !size.isEmpty() && width * height <= maxPixels;
    return blockRequest(
        worker::Op::Render,
        worker::pack(qint32(index), dotsPerInch, options.antialias, options.bilevel, options.rgb32,
                     options.forRecognition, maxPixels),
        sized && width > 0 && height > 0 ? PdfDocument::renderedBytes(width, height, options) : 0,
        sized ? width * height : 0);
}

WorkerPdfBackend::RenderRequest WorkerPdfBackend::blockRequest(worker::Op op,
                                                               const QByteArray& fields,
                                                               qint64 bytes, qint64 pixels) const
{
    RenderRequest request;
    request.timeoutMs = m_worker.limits().renderMs(pixels);
    SharedBlockPool& blocks = m_worker.blocks();
    // Without a block, whether none was wanted or the pool had none to give, the request carries
    // number 0 and no descriptor.
    if (bytes > 0)
        request.block = blocks.take(bytes);
    const quint32 blockId = request.block ? request.block->id : quint32(0);
    // The message gets a duplicate descriptor that it owns, while the block keeps its own for
    // later pages. Close-on-exec keeps the duplicate out of programs started meanwhile.
    request.message = {op, worker::pack(m_id) + fields + worker::pack(blockId, blocks.retired()),
                       request.block ? UniqueFd(fcntl(request.block->fd.get(), F_DUPFD_CLOEXEC, 0))
                                     : UniqueFd()};
    return request;
}

QImage WorkerPdfBackend::renderRegion(int index, double dotsPerInch, const QRect& region,
                                      const PdfRenderOptions& options, PdfError* error) const
{
    // A band is drawn on its own; a page drawn ahead is no use to it.
    dropAhead();
    // This request does not pass through ask(), so the file is attached here, before a block is
    // taken that an early return would have to give back.
    if (attach() != PdfError::None) {
        *error = PdfError::ReaderFailed;
        return {};
    }
    RenderRequest request = blockRequest(
        worker::Op::RenderRegion,
        worker::pack(qint32(index), dotsPerInch, options.antialias, options.bilevel, options.rgb32,
                     region),
        // Room for the margin drawn around the region too: the helper draws straight in.
        PdfDocument::renderedBytes(PdfDocument::drawnRegion(region).width(),
                                   PdfDocument::drawnRegion(region).height(), options),
        qint64(region.width()) * region.height());
    const std::optional<WorkerMessage> reply = m_worker.call(request.message, request.timeoutMs);
    return rendered(reply, std::move(request.block), error);
}

// Takes over the block on every path, so callers must not give it back themselves. A missing reply
// is accepted too and reported as ReaderFailed.
QImage WorkerPdfBackend::rendered(const std::optional<WorkerMessage>& reply,
                                  std::unique_ptr<SharedBlockPool::Block> block,
                                  PdfError* error) const
{
    SharedBlockPool& blocks = m_worker.blocks();
    qint32 reason = 0;
    ImageHeader header;
    bool inBlock = false;
    if (!reply || !worker::unpack(reply->body, reason, header, inBlock)) {
        blocks.give(std::move(block));
        *error = PdfError::ReaderFailed;
        return {};
    }
    *error = errorFrom(reason);
    QImage image;
    if (*error != PdfError::None) {
        blocks.give(std::move(block));
    } else if (inBlock && block) {
        // The picture uses the block's memory in place, so the block goes with it rather than back
        // to the pool.
        image = blocks.wrap(std::move(block), header);
    } else {
        blocks.give(std::move(block));
        // The helper drew into a block of its own and sent its descriptor along; ours was not
        // needed.
        image = reply->block.valid() ? SharedImage::adopt(reply->block.get(), header) : QImage();
    }
    // Success without a usable picture becomes an error, so a null picture comes with a reason.
    if (*error == PdfError::None && image.isNull())
        *error = PdfError::ReaderFailed;
    return image;
}

QImage WorkerPdfBackend::render(int index, double dotsPerInch, const PdfRenderOptions& options,
                                qint64 maxPixels, PdfError* error) const
{
    if (m_ahead) {
        const Ahead& ahead = *m_ahead;
        // The resolutions are compared exactly: the page ahead serves only a call with the very
        // same arguments.
        const bool same = ahead.index == index && ahead.dotsPerInch == dotsPerInch &&
                          ahead.options == options && ahead.maxPixels == maxPixels;
        // Equal arguments are not enough: the ticket must also still be posted in the worker.
        if (same && m_worker.posted(ahead.ticket)) {
            // Emptying m_ahead before collecting leaves the block one owner, so a later
            // dropAhead() cannot give it back a second time.
            std::unique_ptr<Ahead> taken = std::move(m_ahead);
            return rendered(m_worker.collect(), std::move(taken->block), error);
        }
        dropAhead();
    }
    RenderRequest request = renderRequest(index, dotsPerInch, options, maxPixels);
    // With the size already known, building the request did not contact the helper, so a replaced
    // one is noticed here. If attaching fails, the empty reply still passes through rendered(),
    // which returns the block.
    const std::optional<WorkerMessage> reply =
        attach() == PdfError::None ? m_worker.call(request.message, request.timeoutMs)
                                   : std::nullopt;
    return rendered(reply, std::move(request.block), error);
}

// Failures are silent, as nothing is lost: render() finds no page ahead and asks for it itself.
void WorkerPdfBackend::renderAhead(int index, double dotsPerInch, const PdfRenderOptions& options,
                                   qint64 maxPixels) const
{
    dropAhead();
    // The size question and the opening go first: nothing may follow the posted request.
    if (!pageSize(index).isValid() || attach() != PdfError::None)
        return;
    RenderRequest request = renderRequest(index, dotsPerInch, options, maxPixels);
    const quint64 ticket = m_worker.post(request.message, request.timeoutMs);
    if (ticket == 0) {
        // Nothing was posted, so the block can go back without waiting for the helper.
        m_worker.blocks().give(std::move(request.block));
        return;
    }
    m_ahead.reset(
        new Ahead{ticket, index, dotsPerInch, options, maxPixels, std::move(request.block)});
}

void WorkerPdfBackend::dropAhead() const
{
    if (!m_ahead)
        return;
    // The helper may still be drawing into the block: it is used again only by a request
    // sent after the helper has answered (or is gone).
    m_worker.settle();
    m_worker.blocks().give(std::move(m_ahead->block));
    m_ahead.reset();
}

// *error is written only on failure; on success it keeps the caller's value, so an empty text
// alone does not tell a blank page from a failed helper.
QString WorkerPdfBackend::text(int index, PdfError* error) const
{
    const std::optional<WorkerMessage> reply =
        ask(worker::Op::Text, worker::pack(qint32(index)), m_worker.limits().requestMs());
    QString text;
    if (!reply || !worker::unpack(reply->body, text)) {
        *error = PdfError::ReaderFailed;
        return {};
    }
    return text;
}

}  // namespace qrvn::platform
