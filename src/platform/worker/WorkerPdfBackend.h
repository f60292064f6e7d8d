#pragma once

#include "platform/pdf/PdfBackend.h"
#include "platform/worker/WorkerMessage.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace qrvn::platform {

class WorkerProcess;

// A PDF file read in a helper process. Pages, texts and sizes are asked for one request at
// a time, each within its time limit (WorkerLimits); a rendering comes back in shared
// memory, used in place. Sizes are kept once asked for. When the helper has been replaced
// since the file was opened (it failed on this or another document), the file is opened
// again, and unlocked with the password that unlocked it, before the next request.
// Threads: on the thread that uses the WorkerProcess.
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

private:
    WorkerPdfBackend(const QString& path, WorkerProcess& worker);

    // Sends the rendering request `op` with `fields`, followed by the block to draw into
    // (one of `bytes` bytes, none for 0) and the blocks gone; waits as for `pixels` pixels.
    // The picture comes in that block, or in one of the helper's.
    QImage renderInBlock(worker::Op op, const QByteArray& fields, qint64 bytes, qint64 pixels,
                         PdfError* error) const;

    // Opens the file in the running helper unless it is open there. Error: as open().
    PdfError attach() const;
    // Sends a request about this document; null when the helper failed.
    std::optional<WorkerMessage> ask(worker::Op op, const QByteArray& fields, int timeoutMs,
                                     UniqueFd block = {}) const;

    WorkerProcess& m_worker;
    QString m_path;
    QString m_password;                // the one that unlocked the file
    quint32 m_id;                      // the document's number in the helper
    mutable quint64 m_generation = 0;  // of the helper the file is open in; 0: none
    mutable bool m_locked = false;     // as the helper last said
    mutable int m_pageCount = 0;
    mutable std::map<int, QSizeF> m_sizes;
};

}  // namespace qrvn::platform
