#include "platform/pdf/PdfDocument.h"

#include "platform/pdf/PdfBackend.h"
#include "platform/pdf/PopplerPdfBackend.h"
#include "platform/worker/WorkerPdfBackend.h"

#include <cmath>

namespace qrvn::platform {

PdfDocument::PdfDocument(const QString& path, std::unique_ptr<PdfBackend> backend)
    : m_path(path), m_backend(std::move(backend))
{
}

PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::open(const QString& path, PdfError* error)
{
    std::unique_ptr<PdfBackend> backend = PopplerPdfBackend::open(path, error);
    return backend ? std::unique_ptr<PdfDocument>(new PdfDocument(path, std::move(backend)))
                   : nullptr;
}

std::unique_ptr<PdfDocument> PdfDocument::open(const QString& path, WorkerProcess& worker,
                                               PdfError* error)
{
    std::unique_ptr<PdfBackend> backend = WorkerPdfBackend::open(path, worker, error);
    return backend ? std::unique_ptr<PdfDocument>(new PdfDocument(path, std::move(backend)))
                   : nullptr;
}

bool PdfDocument::isLocked() const
{
    return m_backend->isLocked();
}

bool PdfDocument::unlock(const QString& password)
{
    return !isLocked() || m_backend->unlock(password);
}

int PdfDocument::pageCount() const
{
    return isLocked() ? 0 : std::max(0, m_backend->pageCount());
}

QSizeF PdfDocument::pageSize(int index) const
{
    return pageError(index) == PdfError::None ? m_backend->pageSize(index) : QSizeF();
}

PdfError PdfDocument::pageError(int index) const
{
    if (isLocked())
        return PdfError::Locked;
    return index < 0 || index >= pageCount() ? PdfError::NoSuchPage : PdfError::None;
}

QImage PdfDocument::render(int index, double dotsPerInch, const PdfRenderOptions& options,
                           PdfError* error) const
{
    PdfError reason = pageError(index);
    if (reason == PdfError::None && (!std::isfinite(dotsPerInch) || dotsPerInch <= 0))
        reason = PdfError::RenderFailed;
    QImage image;
    if (reason == PdfError::None)
        image = m_backend->render(index, dotsPerInch, options, m_maxRenderPixels, &reason);
    if (error)
        *error = image.isNull() ? reason : PdfError::None;
    return image;
}

QString PdfDocument::text(int index, PdfError* error) const
{
    PdfError reason = pageError(index);
    const QString text = reason == PdfError::None ? m_backend->text(index, &reason) : QString();
    if (error)
        *error = reason;
    return text;
}

}  // namespace qrvn::platform
