#pragma once

#include "platform/pdf/PdfBackend.h"
#include "platform/worker/SharedBlockPool.h"
#include "platform/worker/WorkerMessage.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace qrvn::platform {

class WorkerProcess;

// A PDF file read in a helper process. Pages, texts and sizes are asked for one request at
// a time, each within its time limit (WorkerLimits); a rendering comes back in shared
// memory, used in place. A page asked for ahead (renderAhead) is a Render request posted to
// the helper (WorkerProcess::post) into a block of its own, which the render() call for the
// same page and arguments collects; any other request drops it. Sizes are kept once asked for. When
// the helper has been replaced since the file was opened (it failed on this or another document),
// the file is opened again, and unlocked with the password that unlocked it, before the next
// request. Threads: on the thread that uses the WorkerProcess.
class WorkerPdfBackend final : public PdfBackend
{
public:
    // Opens `path` in `worker`'s helper. Null on failure, with the reason in *error when
    // given: the helper's PdfError, or ReaderFailed when the helper failed.
    static std::unique_ptr<WorkerPdfBackend> open(const QString& path, WorkerProcess& worker,
                                                  PdfError* error);
    // Closes the document in the helper (when that helper still runs).
    ~WorkerPdfBackend() override;

    bool isLocked() const override { return m_locked; }
    bool unlock(const QString& password) override;
    int pageCount() const override { return m_pageCount; }
    QSizeF pageSize(int index) const override;
    QImage render(int index, double dotsPerInch, const PdfRenderOptions& options, qint64 maxPixels,
                  PdfError* error) const override;
    QImage renderRegion(int index, double dotsPerInch, const QRect& region,
                        const PdfRenderOptions& options, PdfError* error) const override;
    QString text(int index, PdfError* error) const override;
    void renderAhead(int index, double dotsPerInch, const PdfRenderOptions& options,
                     qint64 maxPixels) const override;

private:
    // A Render request and the block it renders into (null: the helper is to make one).
    struct RenderRequest
    {
        WorkerMessage message;
        int timeoutMs = 0;
        std::unique_ptr<SharedBlockPool::Block> block;
    };
    // The page asked for ahead, posted as `ticket`.
    struct Ahead
    {
        quint64 ticket = 0;
        int index = 0;
        double dotsPerInch = 0;
        PdfRenderOptions options;
        qint64 maxPixels = 0;
        std::unique_ptr<SharedBlockPool::Block> block;
    };

    WorkerPdfBackend(const QString& path, WorkerProcess& worker);

    // Opens the file in the running helper unless it is open there. Error: as open().
    PdfError attach() const;
    // Sends a request about this document; null when the helper failed.
    std::optional<WorkerMessage> ask(worker::Op op, const QByteArray& fields, int timeoutMs,
                                     UniqueFd block = {}) const;
    // The request for a rendering; its block (when it has one) is taken from the pool.
    RenderRequest renderRequest(int index, double dotsPerInch, const PdfRenderOptions& options,
                                qint64 maxPixels) const;
    // A rendering request `op` of `fields`, followed by the block to draw into (one of
    // `bytes` bytes from the pool, none for 0) and the blocks gone; its time limit as for
    // `pixels` pixels.
    RenderRequest blockRequest(worker::Op op, const QByteArray& fields, qint64 bytes,
                               qint64 pixels) const;
    // The picture of `reply` to a Render or RenderRegion request made with `block`, which goes back
    // to the pool unless the picture holds it. Null, with the reason in *error, on failure.
    QImage rendered(const std::optional<WorkerMessage>& reply,
                    std::unique_ptr<SharedBlockPool::Block> block, PdfError* error) const;
    // Lets go of the page asked for ahead: its block back to the pool once the helper has
    // done with it (the next request waits for that).
    void dropAhead() const;

    WorkerProcess& m_worker;
    QString m_path;
    QString m_password;                // the one that unlocked the file
    quint32 m_id;                      // the document's number in the helper
    mutable quint64 m_generation = 0;  // of the helper the file is open in; 0: none
    mutable bool m_locked = false;     // as the helper last said
    mutable int m_pageCount = 0;
    mutable std::map<int, QSizeF> m_sizes;
    mutable std::unique_ptr<Ahead> m_ahead;
};

}  // namespace qrvn::platform
