#pragma once

#include "platform/pdf/PdfBackend.h"

#include <QByteArray>

#include <memory>

namespace Poppler {
class Document;
class Page;
}  // namespace Poppler

namespace qrvn::platform {

// A PDF file read by poppler in this process, pages shown whole (see PdfDocument: cropped
// pages are served from a one-page copy that qpdf makes without the crop box).
class PopplerPdfBackend final : public PdfBackend
{
public:
    // Null on failure, with the reason in *error when given (None on success).
    static std::unique_ptr<PopplerPdfBackend> open(const QString& path, PdfError* error);
    ~PopplerPdfBackend() override;

    bool isLocked() const override;
    bool unlock(const QString& password) override;
    int pageCount() const override;
    QSizeF pageSize(int index) const override;
    QImage render(int index, double dotsPerInch, const PdfRenderOptions& options, qint64 maxPixels,
                  PdfError* error) const override;
    QString text(int index, PdfError* error) const override;

private:
    struct Cropping;

    PopplerPdfBackend(const QString& path, std::unique_ptr<Poppler::Document> document);

    // The poppler document and page index that show page `index` whole; null for a bad
    // index or while locked.
    Poppler::Document* documentFor(int index, int* pageIndex) const;
    std::unique_ptr<Poppler::Page> page(int index) const;

    QString m_path;
    QByteArray m_password;  // the one that unlocked the document, for qpdf
    std::unique_ptr<Poppler::Document> m_document;
    mutable std::unique_ptr<Cropping> m_cropping;  // made at the first page call
};

}  // namespace qrvn::platform
