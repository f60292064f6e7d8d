/*
 * Serves the pages of one file through poppler, drawing with SplashPageRenderer where it is chosen
 * and available and with poppler-qt6 otherwise. Page calls go through documentFor(), which picks
 * the document to read: the file itself, or a one-page copy without the crop box for a page that
 * would be shown cropped. qpdf finds such pages and makes the copies, but is brought in only when
 * the core renderer has not ruled out a crop box. The core renderer, the crop findings and the
 * last copy are caches filled by const methods, and a successful unlock() drops them.
 */
#include "platform/pdf/PopplerPdfBackend.h"

#include "platform/image/BilevelConversion.h"
#include "platform/pdf/QpdfPageTree.h"
#include "platform/pdf/SplashPageRenderer.h"

#include <QFile>
#include <QFileInfo>

#include <poppler-qt6.h>
#ifndef POINTERHOLDER_TRANSITION
// The qpdf headers read this macro, so it has to be defined before the first of them is included.
#define POINTERHOLDER_TRANSITION 4  // std::shared_ptr only, no PointerHolder
#endif
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

namespace qrvn::platform {

namespace {

void ignorePopplerMessage(const QString&, const QVariant&) {}

// Poppler keeps one process-wide message hook; install it once, before the first document.
void silencePoppler()
{
    // Documents may be opened on several threads at once; call_once lets one of them install the
    // hook while the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(ignorePopplerMessage, QVariant()); });
}

// Two corners of a page box in points; normalised() puts the smaller coordinates into x1 and y1.
struct Box
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A PDF rectangle may name any two opposite corners: [612 792 0 0] comes out as 0, 0, 612, 792.
// Anything that is not a rectangle gives `fallback`.
Box normalised(QPDFObjectHandle box, const Box& fallback)
{
    if (!box.isRectangle())
        return fallback;
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    return {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
            std::max(r.lly, r.ury)};
}

// Whether poppler would show less than the media box of `page`: it shows the /CropBox
// (the media box when there is none; Letter stands in for an unusable media box).
bool isCropped(QPDFPageObjectHelper& page)
{
    // In points. A difference this small does not count as cropping, so it costs no copy of the
    // page.
    constexpr double kTolerance = 0.01;
    const Box letter{0, 0, 612, 792};
    const Box media = normalised(page.getMediaBox(), letter);
    const Box crop = normalised(page.getCropBox(), media);
    // Poppler clips the crop box to the media box.
    const Box shown{std::max(crop.x1, media.x1), std::max(crop.y1, media.y1),
                    std::min(crop.x2, media.x2), std::min(crop.y2, media.y2)};
    // With a media box of 0 0 612 792, the crop box -10 -10 700 800 is clipped back to the media
    // box and counts as uncropped, while 36 36 576 756 falls 36 points short on every side and
    // counts as cropped.
    return std::abs(shown.x1 - media.x1) > kTolerance ||
           std::abs(shown.y1 - media.y1) > kTolerance ||
           std::abs(shown.x2 - media.x2) > kTolerance || std::abs(shown.y2 - media.y2) > kTolerance;
}

// False when no page of the file can have a crop box: dictionary keys are never encrypted,
// so without "/CropBox" in the bytes only an object stream could hide one.
bool mayHaveCropBoxes(const QString& path)
{
    QFile file(path);
    // When the bytes cannot be examined the answer is true, the cautious one: it costs a reading
    // by qpdf, whereas a wrong false would leave pages cropped.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return true;
    const uchar* bytes = file.map(0, file.size());
    if (!bytes)
        return true;
    auto holds = [&](const char* key) {
        return memmem(bytes, size_t(file.size()), key, strlen(key)) != nullptr;
    };
    return holds("/CropBox") || holds("/ObjStm");
}

// Applied to the file's document and to each one-page copy, so that both are drawn alike.
void configure(Poppler::Document& document)
{
    document.setRenderBackend(Poppler::Document::SplashBackend);
    document.setPaperColor(Qt::white);
}

}  // namespace

// Which pages poppler would show cropped, and the one-page copy of the last one asked for.
struct PopplerPdfBackend::Cropping
{
    // The handles in `pages` refer to objects of this QPDF, so it has to live as long as they are
    // used. Being declared first, it is destroyed last.
    std::unique_ptr<QPDF> pdf;  // null when no page is cropped
    std::vector<QPDFPageObjectHelper> pages;
    // Indexed by page like `pages`. Both are empty while `pdf` is null, so test `pdf` before
    // indexing.
    std::vector<bool> cropped;
    // The page a copy was last attempted for, whether or not that worked; `copy` tells the
    // outcome.
    int copyIndex = -1;
    QByteArray copyBytes;  // the copy's file, for the core renderer
    std::unique_ptr<Poppler::Document> copy;

    static std::unique_ptr<Cropping> find(const QString& path, const QByteArray& password,
                                          int pageCount);
    // A one-page PDF of page `index` without its crop box; empty when qpdf fails.
    QByteArray uncroppedPage(int index);
};

// Returns an object in every case. One with a null `pdf` means that pages are served as poppler
// shows them, be it because none is cropped or because qpdf could not settle the question.
// documentFor() keeps either answer, so the search is not repeated for each page.
std::unique_ptr<PopplerPdfBackend::Cropping>
PopplerPdfBackend::Cropping::find(const QString& path, const QByteArray& password, int pageCount)
{
    auto cropping = std::make_unique<Cropping>();
    if (!mayHaveCropBoxes(path))
        return cropping;
    try {
        auto pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        pdf->processFile(QFile::encodeName(path).constData(),
                         password.isEmpty() ? nullptr : password.constData());
        // Checked before getAllPages() walks the tree; a reported fault leaves all pages to
        // poppler.
        if (!pageTreeFault(*pdf).isEmpty())
            return cropping;
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
        // A damaged page tree that the two libraries read differently: trust neither.
        if (pages.size() != size_t(pageCount))
            return cropping;
        std::vector<bool> cropped(pages.size());
        bool any = false;
        for (size_t i = 0; i < pages.size(); ++i) {
            cropped[i] = isCropped(pages[i]);
            any = any || cropped[i];
        }
        // The parsed file is kept only when some page needs a copy. The three members are filled
        // together after the last qpdf call, so an exception leaves the result empty, not half
        // filled. Moving the pointer leaves the QPDF where it is, and the page handles stay valid.
        if (any) {
            cropping->pdf = std::move(pdf);
            cropping->pages = std::move(pages);
            cropping->cropped = std::move(cropped);
        }
    } catch (const std::exception&) {
    }
    return cropping;
}

QByteArray PopplerPdfBackend::Cropping::uncroppedPage(int index)
{
    try {
        QPDF out;
        out.setSuppressWarnings(true);
        out.emptyPDF();
        // Copies the page with what it uses, inherited attributes included.
        QPDFPageDocumentHelper(out).addPage(pages[size_t(index)], false);
        // This edits the page inside `out`; the one in `pages` keeps its crop box.
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(out).getAllPages())
            page.getObjectHandle().removeKey("/CropBox");
        QPDFWriter writer(out);
        writer.setOutputMemory();
        // Streams pass through as they are encoded: the copy is only read back from memory, so
        // decoding or compressing them would be wasted work.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        writer.write();
        // The QByteArray below makes its own copy of the bytes, which therefore outlive the buffer
        // and the writer.
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          qsizetype(buffer->getSize()));
    } catch (const std::exception&) {
        return {};
    }
}

// Only decides whether the core renderer is to be used. It is opened at the first page call, when
// the password of an encrypted file is known.
PopplerPdfBackend::PopplerPdfBackend(const QString& path,
                                     std::unique_ptr<Poppler::Document> document, Renderer renderer)
    : m_path(path), m_document(std::move(document)),
      m_useCore(renderer == Renderer::Core && SplashPageRenderer::available())
{
    configure(*m_document);
}

PopplerPdfBackend::~PopplerPdfBackend() = default;

std::unique_ptr<PopplerPdfBackend> PopplerPdfBackend::open(const QString& path, PdfError* error,
                                                           Renderer renderer)
{
    auto fail = [error](PdfError reason) {
        if (error)
            *error = reason;
        return std::unique_ptr<PopplerPdfBackend>();
    };
    silencePoppler();
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(PdfError::NotFound);
    if (info.size() == 0)
        return fail(PdfError::Unreadable);
    std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(path);
    // A locked document is let through without a look at its page count; one that opens unlocked
    // needs at least one page.
    if (!poppler || (!poppler->isLocked() && poppler->numPages() <= 0))
        return fail(PdfError::Unreadable);
    if (error)
        *error = PdfError::None;
    return std::unique_ptr<PopplerPdfBackend>(
        new PopplerPdfBackend(path, std::move(poppler), renderer));
}

bool PopplerPdfBackend::isLocked() const
{
    return m_document->isLocked();
}

bool PopplerPdfBackend::unlock(const QString& password)
{
    if (!isLocked())
        return true;
    const QByteArray bytes = password.toUtf8();
    // Poppler's unlock() returns true when the document stays locked.
    if (m_document->unlock(bytes, bytes) || m_document->isLocked())
        return false;
    // Kept because the core renderer and qpdf each open the path on their own and need the
    // password again. Resetting both caches makes the next page call build them with it.
    m_password = bytes;
    m_cropping.reset();
    m_core.reset();
    return true;
}

int PopplerPdfBackend::pageCount() const
{
    return isLocked() ? 0 : std::max(0, m_document->numPages());
}

// The returned document stays owned by this object, and a one-page copy is destroyed when another
// cropped page is asked for, so use the pointer before the next such call. *pageIndex is the
// page's place in the returned document, 0 in a copy, and is not written when the result is null.
Poppler::Document* PopplerPdfBackend::documentFor(int index, int* pageIndex) const
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    // Poppler's own reading of the page settles most pages without parsing the file again
    // with qpdf: a page that states no crop box is shown uncropped.
    if (m_useCore && !m_core) {
        m_core = SplashPageRenderer::open(m_path, m_password);
        m_coreStandIn = -1;
    }
    if (m_core && !m_core->pageStatesCropBox(index)) {
        *pageIndex = index;
        return m_document.get();
    }
    // Reached when the page states a crop box or there is no core to ask. A stated crop box may
    // still equal the media box, which isCropped() decides.
    if (!m_cropping)
        m_cropping = Cropping::find(m_path, m_password, m_document->numPages());
    Cropping& cropping = *m_cropping;
    if (cropping.pdf && cropping.cropped[size_t(index)]) {
        if (cropping.copyIndex != index) {
            cropping.copy.reset();
            cropping.copyBytes.clear();
            // Set before the outcome is known, so a page whose copy fails is not tried again at
            // each call. The old copy has been dropped by then and cannot be taken for this page.
            cropping.copyIndex = index;
            const QByteArray bytes = cropping.uncroppedPage(index);
            std::unique_ptr<Poppler::Document> copy =
                bytes.isEmpty() ? nullptr : Poppler::Document::loadFromData(bytes);
            // Anything but a readable document of exactly one page leaves `copy` null, and the
            // page is then served from the file itself, crop box included.
            if (copy && !copy->isLocked() && copy->numPages() == 1) {
                configure(*copy);
                cropping.copy = std::move(copy);
                // Stored together with `copy`, so renderWithCore() finds the bytes of the very
                // copy that documentFor() returned.
                cropping.copyBytes = bytes;
            }
        }
        if (cropping.copy) {
            *pageIndex = 0;
            return cropping.copy.get();
        }
    }
    *pageIndex = index;
    return m_document.get();
}

std::unique_ptr<Poppler::Page> PopplerPdfBackend::page(int index) const
{
    int pageIndex = 0;
    Poppler::Document* document = documentFor(index, &pageIndex);
    return document ? document->page(pageIndex) : nullptr;
}

QSizeF PopplerPdfBackend::pageSize(int index) const
{
    const std::unique_ptr<Poppler::Page> shown = page(index);
    return shown ? shown->pageSizeF() : QSizeF();
}

QImage PopplerPdfBackend::render(int index, double dotsPerInch, const PdfRenderOptions& options,
                                 qint64 maxPixels, PdfError* error) const
{
    auto fail = [error](PdfError reason) {
        if (error)
            *error = reason;
        return QImage();
    };
    const std::unique_ptr<Poppler::Page> shown = page(index);
    if (!shown)
        return fail(PdfError::RenderFailed);
    const QSizeF points = shown->pageSizeF();
    // Measured before draw(), so a refused page costs no bitmap. The product is taken in double,
    // where huge sides cannot overflow an integer: Letter at 1000 dpi is 8500 x 11000, or
    // 93,500,000 pixels.
    const double width = std::round(points.width() * dotsPerInch / 72.0);
    const double height = std::round(points.height() * dotsPerInch / 72.0);
    if (width * height > double(maxPixels))
        return fail(PdfError::TooLarge);
    const QImage image = draw(index, dotsPerInch, QRect(), options);
    if (image.isNull())
        return fail(PdfError::RenderFailed);
    if (error)
        *error = PdfError::None;
    return image;
}

QImage PopplerPdfBackend::renderRegion(int index, double dotsPerInch, const QRect& region,
                                       const PdfRenderOptions& options, PdfError* error) const
{
    // There is no pixel limit here, because PdfDocument::renderRegion() has applied it already.
    const QImage image = draw(index, dotsPerInch, region, options);
    if (error)
        *error = image.isNull() ? PdfError::RenderFailed : PdfError::None;
    return image;
}

// Draws the whole page when `region` is a null rectangle, which is how render() calls it, and
// otherwise that region alone. Both ways share the choice of renderer and the stamping of the
// resolution.
QImage PopplerPdfBackend::draw(int index, double dotsPerInch, const QRect& region,
                               const PdfRenderOptions& options) const
{
    int pageIndex = 0;
    Poppler::Document* document = documentFor(index, &pageIndex);
    const std::unique_ptr<Poppler::Page> shown = document ? document->page(pageIndex) : nullptr;
    if (!shown)
        return {};
    if (m_useCore && !m_core) {
        m_core = SplashPageRenderer::open(m_path, m_password);
        m_coreStandIn = -1;
    }
    QImage image;
    if (m_core) {
        image = renderWithCore(index, document, dotsPerInch, region, options);
    } else {
        image = renderWithQt(*document, *shown, dotsPerInch, region, options);
        // A file that poppler's core cannot read comes in the format of those it can.
        if (m_useCore && !image.isNull())
            image.convertTo(PdfDocument::renderFormat(options));
    }
    if (image.isNull())
        return {};
    // An inch is 0.0254 m, so 300 dpi is stored as 11811 dots per metre.
    const int dotsPerMeter = int(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

QImage PopplerPdfBackend::renderWithCore(int index, const Poppler::Document* document,
                                         double dotsPerInch, const QRect& region,
                                         const PdfRenderOptions& options) const
{
    // The page comes from the cropping's copy: the core draws the same copy.
    if (document != m_document.get() && m_coreStandIn != index) {
        m_coreStandIn = m_core->setStandIn(index, m_cropping->copyBytes) ? index : -1;
        if (m_coreStandIn != index)
            return {};
    }
    return region.isNull() ? m_core->render(index, dotsPerInch, options)
                           : m_core->renderRegion(index, dotsPerInch, region, options);
}

QImage PopplerPdfBackend::renderWithQt(Poppler::Document& document, Poppler::Page& shown,
                                       double dotsPerInch, const QRect& region,
                                       const PdfRenderOptions& options) const
{
    // Bilevel output needs hard edges before thresholding, so it overrides `antialias`.
    const bool smooth = options.antialias && !options.bilevel;
    // The hints belong to the document and outlast this call, so both are set each time, on the
    // document that `shown` came from.
    document.setRenderHint(Poppler::Document::Antialiasing, smooth);
    document.setRenderHint(Poppler::Document::TextAntialiasing, smooth);
    QImage image = region.isNull()
                       ? shown.renderToImage(dotsPerInch, dotsPerInch)
                       : shown.renderToImage(dotsPerInch, dotsPerInch, region.x(), region.y(),
                                             region.width(), region.height());
    if (image.isNull())
        return {};
    if (options.bilevel)
        return thresholdToMono(image);
    // Colour leaves here as RGB32 whatever poppler returned; draw() converts it further when the
    // core's format is expected.
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

QString PopplerPdfBackend::text(int index, PdfError*) const
{
    // A null rectangle asks poppler for the text of the whole page. The error argument is left
    // untouched, so a page that cannot be read gives empty text and the caller's value stands.
    const std::unique_ptr<Poppler::Page> shown = page(index);
    return shown ? shown->text(QRectF()) : QString();
}

}  // namespace qrvn::platform
