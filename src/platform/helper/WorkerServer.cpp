/*
 * Serves one request at a time: run() receives a message, answer() picks the handler by its op,
 * and the reply goes back before the next message is read. Documents stay open under the engine's
 * number from Open to Close. Drawn pictures travel in shared memory, either in a block the engine
 * passed, whose mapping is kept between requests, or in a new one attached to the reply. A render
 * for recognition also prepares what follows it: the page's text is kept for the Text request, and
 * a recogniser may start on a second thread, which recognizer() joins before use.
 */
#include "platform/helper/WorkerServer.h"

#include "platform/ocr/TextRecognizer.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/system/SharedMemory.h"
#include "platform/worker/ClaimedAllocation.h"
#include "platform/worker/SharedImage.h"

#include <QFileInfo>
#include <QList>
#include <QRect>
#include <QSizeF>

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace qrvn::platform {

namespace {

using worker::Op;
using worker::pack;
using worker::unpack;

WorkerMessage reply(Op op, const QByteArray& body = {}, UniqueFd block = {})
{
    return {op, body, std::move(block)};
}

WorkerMessage refused(const QString& reason)
{
    return reply(Op::Refused, pack(reason));
}

// Blocks kept mapped: what the engine keeps free for reuse, and one more.
constexpr size_t kMappedBlocks = 3;

}  // namespace

// Owns one mapping: removing its entry from m_blocks unmaps the memory, unless forgetBlock() has
// released the pointer first.
struct WorkerServer::MappedBlock
{
    void* address = nullptr;
    qint64 size = 0;
    ~MappedBlock() { SharedMemory::unmap(address, size); }
};

WorkerServer::WorkerServer(UniqueFd channel, Hook beforeEachRequest)
    : m_channel(std::move(channel)), m_hook(std::move(beforeEachRequest))
{
}

WorkerServer::~WorkerServer()
{
    // The thread works on m_recognizer, and destroying a std::thread that is still joinable ends
    // the process, so it is joined before the members go.
    if (m_recognizerStart.joinable())
        m_recognizerStart.join();
}

int WorkerServer::run()
{
    for (;;) {
        WorkerMessage request;
        switch (m_channel.receive(request)) {
        case WorkerChannel::Read::Message:
            break;
        case WorkerChannel::Read::Closed:
            return 0;
        case WorkerChannel::Read::Pending:
        case WorkerChannel::Read::Malformed:
            return 1;
        }
        // A failed send counts as the engine having gone, so it ends the loop with the same 0 as a
        // closed channel.
        if (!m_channel.send(answer(request)))
            return 0;
    }
}

WorkerMessage WorkerServer::answer(const WorkerMessage& request)
{
    switch (request.op) {
    case Op::Hello: {
        quint32 magic = 0, version = 0;
        if (!unpack(request.body, magic, version) || magic != worker::kHelloMagic)
            return refused(QStringLiteral("not a greeting"));
        if (m_hook)
            m_hook({request.op, {}, 0});
        // Our own version, whatever the engine speaks: it decides.
        return reply(Op::Hello,
                     pack(worker::kHelloMagic, worker::kProtocolVersion, qint64(getpid())));
    }
    case Op::Open:
    case Op::Unlock:
    case Op::PageSize:
    case Op::Render:
    case Op::RenderRegion:
    case Op::Text:
    case Op::Close:
        return answerDocument(request);
    case Op::RecognizerAvailable:
    case Op::Recognise:
        return answerPicture(request);
    case Op::Refused:
        break;
    }
    return refused(QStringLiteral("unknown request %1").arg(int(request.op)));
}

WorkerMessage WorkerServer::answerDocument(const WorkerMessage& request)
{
    quint32 id = 0;
    if (request.op == Op::Open) {
        QString path;
        if (!unpack(request.body, id, path))
            return refused(QStringLiteral("bad open"));
        if (m_hook)
            m_hook({request.op, QFileInfo(path).fileName(), 0});
        // Kept text is matched by document number and page, so text from an earlier document must
        // not survive its number being opened again.
        m_keptText.reset();
        PdfError error = PdfError::None;
        std::unique_ptr<PdfDocument> document = PdfDocument::openInProcess(path, &error);
        const bool locked = document && document->isLocked();
        const qint32 pages = document ? document->pageCount() : 0;
        // A locked document is kept too, for Unlock to find. Opening under a number in use
        // replaces that document, while a failed open leaves it in place.
        if (document)
            m_documents[id] = std::move(document);
        return reply(Op::Open, pack(qint32(error), locked, pages));
    }

    QDataStream fields(request.body);
    fields.setVersion(worker::kStreamVersion);
    fields >> id;
    const auto found = m_documents.find(id);
    if (fields.status() != QDataStream::Ok || found == m_documents.end())
        return refused(QStringLiteral("no document %1").arg(id));
    PdfDocument& document = *found->second;
    const QByteArray rest = request.body.mid(fields.device()->pos());
    const QString fileName = QFileInfo(document.path()).fileName();

    switch (request.op) {
    case Op::Unlock: {
        QString password;
        if (!unpack(rest, password))
            break;
        if (m_hook)
            m_hook({request.op, fileName, 0});
        // Text read before the unlocking is dropped, and the page count is taken after it, so
        // neither reflects the locked state.
        m_keptText.reset();
        const bool unlocked = document.unlock(password);
        return reply(Op::Unlock, pack(unlocked, qint32(document.pageCount())));
    }
    case Op::PageSize: {
        qint32 index = 0;
        if (!unpack(rest, index))
            break;
        if (m_hook)
            m_hook({request.op, fileName, index + 1});
        return reply(Op::PageSize, pack(document.pageSize(index)));
    }
    case Op::Render: {
        qint32 index = 0;
        double dpi = 0;
        PdfRenderOptions options;
        qint64 maxPixels = 0;
        quint32 blockId = 0;
        QList<quint32> gone;
        if (!unpack(rest, index, dpi, options.antialias, options.bilevel, options.rgb32,
                    options.forRecognition, maxPixels, blockId, gone))
            break;
        // These mappings go before block() looks up this request's own, so a number listed here
        // and passed again is mapped anew from its new descriptor.
        for (const quint32 id : gone)
            forgetBlock(id, false);
        if (m_hook)
            m_hook({request.op, fileName, index + 1});
        if (options.forRecognition)
            startRecognizerFor(id, document, index);
        document.setMaxRenderPixels(maxPixels);
        // A page too large to draw gets no block; render() refuses it.
        const QSize size = PdfDocument::pixelSize(document.pageSize(index), dpi);
        // The product is taken in 64 bits: 50000 x 50000 pixels is 2.5 billion, past the range of
        // int. With 0 bytes rendered() does not arm the allocator.
        const qint64 bytes = !size.isEmpty() && qint64(size.width()) * size.height() <= maxPixels
                                 ? PdfDocument::renderedBytes(size.width(), size.height(), options)
                                 : 0;
        return rendered(Op::Render, blockId, request.block, bytes, [&](PdfError* error) {
            return document.render(index, dpi, options, error);
        });
    }
    case Op::RenderRegion:
        return answerRenderRegion(document, fileName, rest, request.block);
    case Op::Text: {
        qint32 index = 0;
        if (!unpack(rest, index))
            break;
        if (m_hook)
            m_hook({request.op, fileName, index + 1});
        return reply(Op::Text, pack(pageText(id, document, index)));
    }
    case Op::Close:
        if (!rest.isEmpty())
            break;
        m_keptText.reset();
        // Destroys the document, so the `document` reference must not be used after this line.
        m_documents.erase(found);
        return reply(Op::Close);
    default:
        break;
    }
    return refused(QStringLiteral("bad request %1").arg(int(request.op)));
}

WorkerMessage WorkerServer::answerRenderRegion(PdfDocument& document, const QString& fileName,
                                               const QByteArray& fields,
                                               const UniqueFd& engineBlock)
{
    qint32 index = 0;
    double dpi = 0;
    PdfRenderOptions options;
    QRect region;
    quint32 blockId = 0;
    QList<quint32> gone;
    if (!unpack(fields, index, dpi, options.antialias, options.bilevel, options.rgb32, region,
                blockId, gone))
        return refused(QStringLiteral("bad region rendering"));
    for (const quint32 id : gone)
        forgetBlock(id, false);
    if (m_hook)
        m_hook({Op::RenderRegion, fileName, index + 1});
    // The engine has checked the region against its own limit; pages too large to render
    // whole are asked for in regions.
    document.setMaxRenderPixels(std::max<qint64>(1, qint64(region.width()) * region.height()));
    // Poppler's bitmap holds the region with its margin, in colour (a fax page's bits come
    // after): that is the allocation that can go into the block.
    const QRect drawn = options.bilevel
                            ? region
                            : PdfDocument::drawnRegion(
                                  region, PdfDocument::pixelSize(document.pageSize(index), dpi));
    const qint64 bytes = PdfDocument::renderedBytes(drawn.width(), drawn.height(), options);
    return rendered(Op::RenderRegion, blockId, engineBlock, bytes, [&](PdfError* error) {
        return document.renderRegion(index, dpi, region, options, error);
    });
}

// Draws with the engine's block claimed for the page bitmap when it is large enough, then looks at
// where the pixels ended up: at the block's start, further inside it, or elsewhere. The first
// needs no copy, the second a move to the start, the third a copy into the block or into a new
// shared one.
WorkerMessage WorkerServer::rendered(Op op, quint32 blockId, const UniqueFd& engineBlock,
                                     qint64 bytes, const std::function<QImage(PdfError*)>& draw)
{
    MappedBlock* target =
        blockId != 0 && engineBlock.valid() ? block(blockId, engineBlock.get()) : nullptr;
    PdfError error = PdfError::None;
    ImageHeader header;
    UniqueFd fresh;
    bool inBlock = false;
    {
        // Poppler's page bitmap is allocated in the engine's block when the helper's
        // allocator lets it (see ClaimedAllocation); otherwise the picture is copied
        // there, or into a new block when it does not fit.
        const bool armed = target && bytes > 0 && bytes <= target->size &&
                           ClaimedAllocation::arm(target->address, size_t(bytes));
        const QImage image = draw(&error);
        const ClaimedAllocation::Outcome claim =
            armed ? ClaimedAllocation::disarm() : ClaimedAllocation::Outcome::Unused;
        const bool drawn = !image.isNull();
        const auto* start = static_cast<const uchar*>(target ? target->address : nullptr);
        if (drawn && target && image.constBits() == start) {
            inBlock = true;
        } else if (drawn && target && image.constBits() > start &&
                   image.constBits() + image.sizeInBytes() <= start + target->size) {
            // A region drawn with its margin starts a few rows into the block.
            std::memmove(target->address, image.constBits(), size_t(image.sizeInBytes()));
            // The move above may overlap itself, hence memmove: with rows of 4000 bytes and 3 rows
            // of margin, the pixels shift by only 12000 bytes. They must begin at the block's
            // start because answerPicture() reads them from there.
            inBlock = true;
        } else if (drawn && target && claim != ClaimedAllocation::Outcome::Held &&
                   image.sizeInBytes() <= target->size) {
            // The picture lies outside the block here, so memcpy will do. A block still held is
            // excluded above, since copying would overwrite memory in use.
            std::memcpy(target->address, image.constBits(), size_t(image.sizeInBytes()));
            inBlock = true;
        }
        if (claim == ClaimedAllocation::Outcome::Held && !inBlock) {
            // Something else lives in the block now: it stays mapped, and is not used.
            forgetBlock(blockId, true);
        }
        if (inBlock) {
            SharedImage::describe(image, &header);
        } else if (drawn) {
            // Sharing can fail after a good drawing, and the engine is then told RenderFailed.
            // When nothing was drawn, the error is whatever `draw` set and the header stays as
            // constructed.
            fresh = SharedImage::share(image, &header);
            if (!fresh.valid())
                error = PdfError::RenderFailed;
        }
    }
    return reply(op, pack(qint32(error), header, inBlock), std::move(fresh));
}

WorkerMessage WorkerServer::answerPicture(const WorkerMessage& request)
{
    if (request.op == Op::RecognizerAvailable) {
        if (!request.body.isEmpty())
            return refused(QStringLiteral("bad availability question"));
        return reply(Op::RecognizerAvailable, pack(recognizer().available()));
    }
    qint32 dpi = 0;
    ImageHeader header;
    quint32 blockId = 0;
    // The descriptor is required even for a block mapped earlier, because block() may have dropped
    // that mapping since and need it again.
    if (!unpack(request.body, dpi, header, blockId) || !request.block.valid())
        return refused(QStringLiteral("bad recognition"));
    if (m_hook)
        m_hook({request.op, {}, 0});
    // A page drawn into one of the engine's blocks is read in the mapping kept of it.
    const MappedBlock* drawn = blockId != 0 ? block(blockId, request.block.get()) : nullptr;
    // Read in place, the picture borrows a mapping owned by m_blocks, hence the clean-up that does
    // nothing; it must not outlive this request, as a later one may unmap the block. A header that
    // does not fit the block's size goes to adopt() with the descriptor instead.
    const QImage picture =
        drawn && SharedImage::fits(header, drawn->size)
            ? SharedImage::over(
                  static_cast<uchar*>(drawn->address), header, [](void*) {}, nullptr)
            : SharedImage::adopt(request.block.get(), header);
    if (picture.isNull())
        return refused(QStringLiteral("picture not readable"));
    return reply(Op::Recognise, pack(recognizer().recognise(picture, dpi)));
}

// Keeps the list ordered by last use. With blocks 7, 5, 3 mapped, asking for 3 gives 3, 7, 5;
// asking then for 9 unmaps 5 and gives 9, 3, 7. The returned pointer survives the reordering,
// since the entries hold pointers, and is good until the block is dropped.
WorkerServer::MappedBlock* WorkerServer::block(quint32 id, int fd)
{
    if (m_spoiled.count(id))
        return nullptr;
    auto kept = std::find_if(m_blocks.begin(), m_blocks.end(),
                             [id](const auto& entry) { return entry.first == id; });
    if (kept == m_blocks.end()) {
        auto mapped = std::make_unique<MappedBlock>();
        mapped->size = SharedMemory::sizeOf(fd);
        mapped->address = mapped->size > 0 ? SharedMemory::map(fd, mapped->size) : nullptr;
        if (!mapped->address)
            return nullptr;
        if (m_blocks.size() >= kMappedBlocks)
            m_blocks.pop_back();
        m_blocks.emplace(m_blocks.begin(), id, std::move(mapped));
        return m_blocks.front().second.get();
    }
    std::rotate(m_blocks.begin(), kept, kept + 1);
    return m_blocks.front().second.get();
}

void WorkerServer::forgetBlock(quint32 id, bool keepMapped)
{
    const auto kept = std::find_if(m_blocks.begin(), m_blocks.end(),
                                   [id](const auto& entry) { return entry.first == id; });
    if (kept == m_blocks.end())
        return;
    if (keepMapped) {
        // Leaked on purpose: unmapping would pull the memory from under its user.
        static_cast<void>(kept->second.release());
        // From now on block() answers null for this number, so later renderings that pass it go
        // into new blocks.
        m_spoiled.insert(id);
    }
    m_blocks.erase(kept);
}

void WorkerServer::startRecognizerFor(quint32 id, const PdfDocument& document, int index)
{
    // The text is read now, before the drawing, and kept for the text request that follows.
    QString text = document.text(index);
    const bool textless = text.trimmed().isEmpty();
    m_keptText = KeptText{id, index, std::move(text)};
    // This test also guards the thread: m_recognizer is null only while no thread is joinable,
    // because recognizer() joins before it resets, and assigning over a joinable std::thread would
    // end the process.
    if (m_recognizer || !textless)
        return;
    if (m_hook)
        m_hook({Op::RecognizerAvailable, QFileInfo(document.path()).fileName(), index + 1});
    m_recognizer = std::make_unique<TextRecognizer>();
    // Only this thread uses the recogniser until recognizer() has joined it.
    m_recognizerStart = std::thread([recognizer = m_recognizer.get()] {
        // An exception leaving a thread's function ends the process, so none may get out.
        try {
            recognizer->available();
        } catch (...) {
            // Out of memory beside the drawing: recognizer() starts it again.
        }
    });
}

QString WorkerServer::pageText(quint32 id, const PdfDocument& document, int index)
{
    // Kept text is handed out once: it is moved out and the slot cleared, so a second request for
    // the page reads the document again.
    if (m_keptText && m_keptText->document == id && m_keptText->index == index) {
        QString text = std::move(m_keptText->text);
        m_keptText.reset();
        return text;
    }
    return document.text(index);
}

TextRecognizer& WorkerServer::recognizer()
{
    // Joinable only on the first call after a start ahead. The join also makes what that thread
    // wrote visible here.
    if (m_recognizerStart.joinable()) {
        m_recognizerStart.join();
        // A start beside the drawing may have lacked the memory the drawing took: one more
        // try, alone, as without it.
        if (!m_recognizer->available())
            m_recognizer.reset();
    }
    // Null when no start was made ahead or when that one was discarded just above. An instance
    // made here stays until the server ends.
    if (!m_recognizer)
        m_recognizer = std::make_unique<TextRecognizer>();
    return *m_recognizer;
}

}  // namespace qrvn::platform
