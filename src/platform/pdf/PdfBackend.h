#pragma once

#include "platform/pdf/PdfDocument.h"

namespace qrvn::platform {

// What a PdfDocument reads its file through: poppler in this process (PopplerPdfBackend)
// or in a helper process (WorkerPdfBackend). PdfDocument checks the arguments first: the
// page and render calls get a valid page index of an unlocked document and a positive,
// finite resolution. Threads: as PdfDocument.
class PdfBackend
{
public:
    virtual ~PdfBackend() = default;

    virtual bool isLocked() const = 0;
    virtual bool unlock(const QString& password) = 0;
    virtual int pageCount() const = 0;
    // Invalid when the page cannot be read.
    virtual QSizeF pageSize(int index) const = 0;
    // As PdfDocument::render, refusing renderings above `maxPixels` pixels.
    virtual QImage render(int index, double dotsPerInch, const PdfRenderOptions& options,
                          qint64 maxPixels, PdfError* error) const = 0;
    // As PdfDocument::renderAhead, with render()'s arguments; nothing by default.
    virtual void renderAhead(int index, double dotsPerInch, const PdfRenderOptions& options,
                             qint64 maxPixels) const
    {
        static_cast<void>(index);
        static_cast<void>(dotsPerInch);
        static_cast<void>(options);
        static_cast<void>(maxPixels);
    }

    // As PdfDocument::renderRegion: `region` lies within the page's rendered size and holds
    // at most `maxPixels` pixels.
    virtual QImage renderRegion(int index, double dotsPerInch, const QRect& region,
                                const PdfRenderOptions& options, PdfError* error) const = 0;
    // As PdfDocument::text; *error is set only on failure.
    virtual QString text(int index, PdfError* error) const = 0;
};

}  // namespace qrvn::platform
