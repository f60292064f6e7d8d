#pragma once

#include "platform/pdf/PdfBackend.h"

#include <QByteArray>

#include <memory>

namespace Poppler {
class Document;
class Page;
}  // namespace Poppler

namespace qrvn::platform {

class SplashPageRenderer;

// A PDF file read by poppler in this process, pages shown whole (see PdfDocument: cropped
// pages are served from a one-page copy that qpdf makes without the crop box). Sizes, text
// and passwords go through poppler-qt6; pages render through poppler's core
// (SplashPageRenderer) where this build has it, else through poppler-qt6 as well.
class PopplerPdfBackend final : public PdfBackend
{
public:
    enum class Renderer {
        Core,         // poppler's core where available (colourFormat()), else poppler-qt6
        QtInterface,  // poppler-qt6 always: colour pages in Format_RGB32 (for comparisons)
    };

    // Null on failure, with the reason in *error when given (None on success).
    static std::unique_ptr<PopplerPdfBackend> open(const QString& path, PdfError* error,
                                                   Renderer renderer = Renderer::Core);
    ~PopplerPdfBackend() override;

    bool isLocked() const override;
    bool unlock(const QString& password) override;
    int pageCount() const override;
    QSizeF pageSize(int index) const override;
    QImage render(int index, double dotsPerInch, const PdfRenderOptions& options, qint64 maxPixels,
                  PdfError* error) const override;
    QImage renderRegion(int index, double dotsPerInch, const QRect& region,
                        const PdfRenderOptions& options, PdfError* error) const override;
    QString text(int index, PdfError* error) const override;

private:
    struct Cropping;

    PopplerPdfBackend(const QString& path, std::unique_ptr<Poppler::Document> document,
                      Renderer renderer);

    // The poppler document and page index that show page `index` whole; null for a bad
    // index or while locked.
    Poppler::Document* documentFor(int index, int* pageIndex) const;
    std::unique_ptr<Poppler::Page> page(int index) const;
    // Page `index` (`region` of it; null: whole) at `dotsPerInch`, with the resolution set:
    // through m_core, else through poppler-qt6. Null when the page cannot be rendered.
    QImage draw(int index, double dotsPerInch, const QRect& region,
                const PdfRenderOptions& options) const;
    // Page `index`, shown by `document` (the file's or the cropping's copy), through m_core.
    QImage renderWithCore(int index, const Poppler::Document* document, double dotsPerInch,
                          const QRect& region, const PdfRenderOptions& options) const;
    QImage renderWithQt(Poppler::Document& document, Poppler::Page& shown, double dotsPerInch,
                        const QRect& region, const PdfRenderOptions& options) const;

    QString m_path;
    QByteArray m_password;  // the one that unlocked the document, for qpdf
    std::unique_ptr<Poppler::Document> m_document;
    mutable std::unique_ptr<Cropping> m_cropping;  // made at the first page call
    bool m_useCore = false;
    // Made at the first rendering; after m_document, which keeps poppler's settings alive.
    mutable std::unique_ptr<SplashPageRenderer> m_core;
    mutable int m_coreStandIn = -1;  // the page m_core draws from the cropping's copy
};

}  // namespace qrvn::platform
