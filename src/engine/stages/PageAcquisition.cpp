#include "engine/context/WorkerResources.h"
#include "engine/stages/InputLoader.h"
#include "engine/stages/LargeTiffPage.h"
#include "engine/stages/PageSizeLimit.h"
#include "engine/stages/PageStages.h"
#include "engine/stages/TextRecognition.h"
#include "pdf/pages/PdfPageColour.h"
#include "picture/WhitePaper.h"
#include "platform/image/TiffReader.h"
#include "platform/image/TiffWriter.h"
#include "platform/ocr/TextRecognizer.h"
#include "platform/pdf/PdfDocument.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qrvn {

namespace {

// One pixel per point.
constexpr qint64 PdfPointDpi = 72;

QString unableLine(qint64 page)
{
    return QStringLiteral("Unable to Extract Page ") + QString::number(page);
}

// Pages that end as fax-coded (bilevel) TIFF lose every gray level anyway: rendering them
// without smoothing is faster and gives crisper black and white.
bool bilevelOutput(const ConversionSnapshot& snapshot)
{
    return isTiffMode(snapshot.outputMode) && isFaxCoded(snapshot.mtiffcompression);
}

bool textMode(const RunContext& run)
{
    return run.snapshot.outputMode == OutputMode::TextFiles;
}

// Pages that are made 8-bit gray later (an LZW Grayscale TIFF, a PNG or JPEG in the gray
// colour space, text recognition) are rendered in 32-bit pixels: Qt makes gray of 24-bit
// pixels by another rule, and their output stays as it was.
bool grayLater(const RunContext& run)
{
    const ConversionSnapshot& snapshot = run.snapshot;
    return textMode(run) || snapshot.mtiffcompression == TiffCompression::LzwGrayscale ||
           snapshot.jpegColourSpace == JpegColourSpace::Grayscale;
}

// A page whose reader process hung, crashed or ran out of memory fails as an unreadable
// page does, and its input goes on the error list.
Acquisition readerFailed(const RunContext& run, const InputState& input, const PageState& page)
{
    run.status.addLine(unableLine(page.pageNumber));
    listUnreadableInput(run, input);
    return Acquisition::SkipPage;
}

// Whether a drawing that gave `picture` with `error` failed: logged as acquisition logs it.
bool drawingFailed(const RunContext& run, const InputState& input, const PageState& page,
                   const QImage& picture, platform::PdfError error)
{
    if (error == platform::PdfError::ReaderFailed || error == platform::PdfError::RenderFailed) {
        readerFailed(run, input, page);
        return true;
    }
    if (picture.isNull()) {
        run.status.addLine(unableLine(page.pageNumber));
        return true;
    }
    return false;
}

// The run's readers; outside a run's workers (a single page on its own) readers that live
// in `own`, for the caller's call.
WorkerResources& resourcesOf(const RunContext& run, std::unique_ptr<WorkerResources>& own)
{
    if (run.resources)
        return *run.resources;
    own = std::make_unique<WorkerResources>();
    return *own;
}

// The calling thread's document of `input` when it holds the page; else null, logged as a
// page that cannot be read.
const platform::PdfDocument* documentOfPage(const RunContext& run, WorkerResources& resources,
                                            const InputState& input, const PageState& page)
{
    platform::PdfError error = platform::PdfError::None;
    const platform::PdfDocument* doc =
        resources.pdf(QDir(input.folderPath).filePath(input.fileName), input.password, &error);
    if (error == platform::PdfError::ReaderFailed) {
        readerFailed(run, input, page);
        return nullptr;
    }
    if (!doc || doc->isLocked() || page.pageNumber < 1 || page.pageNumber > doc->pageCount()) {
        run.status.addLine(unableLine(page.pageNumber));
        return nullptr;
    }
    return doc;
}

// Whether a picture of `size` is one the helpers may be given to recognise.
bool recognisable(const WorkerResources& resources, QSize size)
{
    const qint64 most = resources.limits().recognitionPixels();
    return most <= 0 || qint64(size.width()) * size.height() <= most;
}

// The factor that brings `size` within what recognition may take (1 when it fits).
double recognitionScale(const WorkerResources& resources, QSize size)
{
    if (recognisable(resources, size))
        return 1.0;
    const double pixels = double(size.width()) * double(size.height());
    return std::sqrt(double(resources.limits().recognitionPixels()) / pixels);
}

Acquisition recognise(const RunContext& run, WorkerResources& resources, const InputState& input,
                      PageState& page)
{
    platform::TextRecognizer& recognizer = resources.recognizer();
    if (!recognizer.available())
        return Acquisition::Ok;
    run.status.addLine(QStringLiteral("Starting OCR .... "));
    // A picture larger than the helper can recognise is read at a lower resolution.
    QImage picture = page.image;
    qint64 dpi = page.dpi;
    if (const double scale = recognitionScale(resources, picture.size()); scale < 1.0) {
        const QSize reduced(std::max(1, int(picture.width() * scale)),
                            std::max(1, int(picture.height() * scale)));
        picture = picture.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        dpi = std::max<qint64>(1, qint64(std::floor(double(dpi) * scale)));
    }
    bool failed = false;
    const QString text = recognizer.recognise(picture, int(dpi), &failed);
    if (failed)
        return readerFailed(run, input, page);
    page.text += text;
    return Acquisition::Ok;
}

Acquisition acquireTiffPage(const RunContext& run, WorkerResources& resources,
                            const InputState& input, PageState& page)
{
    const bool tiled =
        input.tiledFlag.compare(QLatin1String("tiled~yes"), Qt::CaseInsensitive) == 0;
    // A tiled TIFF is listed as one page: its first directory.
    const qint64 number = tiled ? 1 : page.pageNumber;
    const QString path = QDir(input.folderPath).filePath(input.fileName);

    std::optional<QImage> picture;
    if (number == 1 && input.imageDirectory == 0) {
        picture = input.image;  // the loader decoded this page already
    } else if (platform::TiffReader* reader = resources.tiff(path);
               reader && number >= 1 && number <= reader->directoryCount() &&
               reader->setDirectory(int(number - 1))) {
        picture = reader->readImage();
    }
    if (!picture || picture->isNull()) {
        const LargeTiffPage fallback = loadtiff(path, ConversionPageLimit, number);
        if (fallback.result == LargeTiffPage::Result::NoSuchPage) {
            run.status.addLine(unableLine(page.pageNumber));
            return Acquisition::SkipPage;
        }
        if (fallback.result != LargeTiffPage::Result::Ok) {
            run.status.appendError(QLatin1Char('\n') + input.folderPath + QLatin1Char('/') +
                                   input.fileName);
            return Acquisition::EndInput;
        }
        picture = fallback.image;
    }
    page.image = onWhitePaper(*picture);
    return textMode(run) ? recognise(run, resources, input, page) : Acquisition::Ok;
}

// How a PDF page of the run is rendered: the resolution and the options.
struct PdfRendering
{
    // The resolution the page is drawn at, and the one it then keeps as its own.
    double dpi = 0;
    qint64 pageDpi = 0;
    platform::PdfRenderOptions options;
};

PdfRendering pdfRendering(const RunContext& run, const WorkerResources& resources,
                          const platform::PdfDocument& doc, int index)
{
    // "As Is" renders PDF pages at 600 dpi, and that is then the resolution of this
    // input's pages; other inputs keep their own. The alternative form renders one pixel
    // per point and leaves the size to resizing, which scales the smooth rendering.
    const bool atPoints = run.profile.pdfPages == ConversionProfile::PdfPages::AtPoints;
    const qint64 dpi = atPoints ? PdfPointDpi : run.snapshot.mdotperinch.forPdfRendering();
    const qint64 zoom = atPoints ? 1 : qMax<qint64>(1, run.snapshot.mzoomfactor);
    PdfRendering rendering;
    rendering.pageDpi = dpi;
    rendering.options.bilevel = !atPoints && bilevelOutput(run.snapshot);
    rendering.options.rgb32 = grayLater(run);
    // A page beyond the page limit is rendered at the resolution that brings it within; it
    // keeps the run's resolution as its own, as a reduced TIFF page keeps its file's.
    rendering.dpi = doc.resolutionWithin(index, double(zoom * dpi), ConversionPageLimit);
    // Only the text of a page is written in the text mode: it is drawn once, at the
    // resolution recognition reads, within what the helper can hold.
    if (textMode(run)) {
        rendering.options.forRecognition = true;
        const double wanted = pdfRecognitionDpi(rendering.dpi);
        if (wanted != rendering.dpi ||
            !recognisable(resources, doc.renderSize(index, rendering.dpi))) {
            rendering.dpi =
                resolutionWithinPixels(doc, index, wanted, resources.limits().recognitionPixels());
            rendering.pageDpi = std::max<qint64>(1, qint64(std::floor(rendering.dpi)));
        }
    }
    return rendering;
}

Acquisition acquirePdfPage(const RunContext& run, WorkerResources& resources,
                           const InputState& input, PageState& page)
{
    const platform::PdfDocument* doc = documentOfPage(run, resources, input, page);
    if (!doc)
        return Acquisition::SkipPage;
    const int index = int(page.pageNumber - 1);
    platform::PdfError error = platform::PdfError::None;

    const PdfRendering rendering = pdfRendering(run, resources, *doc, index);
    const qint64 dpi = rendering.pageDpi;
    const double renderDpi = rendering.dpi;
    // A page the writer draws in bands is only measured here; one that cannot be measured
    // is drawn whole, which says why it fails.
    if (page.bandBytes > 0) {
        if (!doc->renderSize(index, renderDpi).isEmpty()) {
            page.dpi = dpi;
            return Acquisition::Ok;
        }
        page.bandBytes = 0;
    }
    QImage rendered = doc->render(index, renderDpi, rendering.options, &error);
    // A page within the limits that gives no picture of its size is lost like one whose
    // reader failed: the helper ran out of memory drawing it.
    if (drawingFailed(run, input, page, rendered, error))
        return Acquisition::SkipPage;
    // A fax-coded page keeps only black and white: it comes as bits, so a waiting page is
    // 1 MiB instead of 25 MiB at 300 dpi, and the writer's result is the same.
    page.image = std::move(rendered);
    page.dpi = dpi;
    // Only the custom page format reads a page's colour, and the test renders it again.
    if (run.snapshot.outputMode == OutputMode::CustomPageFormat) {
        const PageColour colour = PDFisColor(*doc, index);
        if (colour.error == platform::PdfError::ReaderFailed)
            return readerFailed(run, input, page);
        page.ispdfcolor = colour.colour;
    }

    if (textMode(run)) {
        run.status.addLine(QStringLiteral("Trying to Extract Text .... "));
        const QString text = doc->text(index, &error);
        if (error == platform::PdfError::ReaderFailed)
            return readerFailed(run, input, page);
        if (!text.trimmed().isEmpty()) {
            page.text += text;
        } else if (resources.recognizer().available()) {
            run.status.addLine(QStringLiteral("Starting OCR .... "));
            bool failed = false;
            page.text += resources.recognizer().recognise(page.image, int(renderDpi), &failed);
            if (failed)
                return readerFailed(run, input, page);
        } else {
            page.text += text;
        }
    }
    return Acquisition::Ok;
}

// The rows of each band of a page of `size` drawn in bands of at most `bandBytes`, a row
// taking `rowBytes`: whole strips of `strip` rows where a strip fits, the bands as even as
// that allows (the helper's block for one band then serves the next).
int bandRowsOf(QSize size, qint64 rowBytes, qint64 bandBytes, int strip)
{
    const qint64 height = size.height();
    qint64 fit = std::max<qint64>(1, bandBytes / std::max<qint64>(1, rowBytes));
    if (fit >= strip)
        fit -= fit % strip;
    const qint64 bands = (height + fit - 1) / fit;
    qint64 rows = (height + bands - 1) / bands;
    if (fit >= strip)
        rows = (rows + strip - 1) / strip * strip;
    return int(std::clamp<qint64>(rows, 1, height));
}

}  // namespace

bool drawnInBands(const RunContext& run, const InputState& input)
{
    const ConversionSnapshot& s = run.snapshot;
    if (inputKindOf(input.fileName) != InputKind::Pdf ||
        s.outputMode != OutputMode::SinglePageTiff || isFaxCoded(s.mtiffcompression))
        return false;
    // What resizing, the colour stage and the stamps would change needs the whole picture.
    const bool colourChanged = run.profile.convertsColour && (s.mgrayscale || s.mcolorinversion);
    const bool caption =
        s.captionPosition != StampPosition::None && !s.mtextcaption.trimmed().isEmpty();
    const bool watermark =
        s.watermarkPosition != StampPosition::None && !run.env.watermark.isNull();
    return s.resizeMethod == ResizeMethod::AsIs && !colourChanged && !caption && !watermark;
}

BandedWrite writePdfPageInBands(const RunContext& run, const InputState& input,
                                const PageState& page, const QString& path,
                                const platform::TiffPageOptions& options, QString& error)
{
    std::unique_ptr<WorkerResources> own;
    WorkerResources& resources = resourcesOf(run, own);
    const platform::PdfDocument* doc = documentOfPage(run, resources, input, page);
    if (!doc)
        return BandedWrite::ReadFailed;
    const int index = int(page.pageNumber - 1);
    platform::PdfError pdfError = platform::PdfError::None;
    const PdfRendering rendering = pdfRendering(run, resources, *doc, index);
    const QSize size = doc->renderSize(index, rendering.dpi);
    platform::TiffWriter writer;
    if (!writer.open(path, false).ok() || !writer.beginPage(size, options).ok()) {
        error = writer.errorString();
        return BandedWrite::WriteFailed;
    }
    const int bandRows =
        bandRowsOf(size, platform::PdfDocument::renderedBytes(size.width(), 1, rendering.options),
                   page.bandBytes, std::max(1, writer.rowsPerStrip()));
    for (int y = 0; y < size.height(); y += bandRows) {
        // A page of one band is drawn as acquisition draws it.
        const QRect band(0, y, size.width(), std::min(bandRows, size.height() - y));
        const QImage rows =
            band.size() == size
                ? doc->render(index, rendering.dpi, rendering.options, &pdfError)
                : doc->renderRegion(index, rendering.dpi, band, rendering.options, &pdfError);
        if (drawingFailed(run, input, page, rows, pdfError))
            return BandedWrite::ReadFailed;
        if (!writer.appendRows(rows).ok()) {
            error = writer.errorString();
            return BandedWrite::WriteFailed;
        }
    }
    if (!writer.endPage().ok() || !writer.close().ok()) {
        error = writer.errorString();
        return BandedWrite::WriteFailed;
    }
    return BandedWrite::Written;
}

void renderPageAhead(const RunContext& run, const InputState& input, qint64 pageNumber)
{
    if (!run.resources || inputKindOf(input.fileName) != InputKind::Pdf)
        return;
    const platform::PdfDocument* doc =
        run.resources->pdf(QDir(input.folderPath).filePath(input.fileName), input.password);
    const int index = int(pageNumber - 1);
    if (!doc || doc->isLocked() || pageNumber < 1 || index >= doc->pageCount())
        return;
    const PdfRendering rendering = pdfRendering(run, *run.resources, *doc, index);
    doc->renderAhead(index, rendering.dpi, rendering.options);
}

Acquisition acquirePage(const RunContext& run, const InputState& input, PageState& page)
{
    std::unique_ptr<WorkerResources> own;
    WorkerResources& resources = resourcesOf(run, own);
    switch (inputKindOf(input.fileName)) {
    case InputKind::Tiff:
        return acquireTiffPage(run, resources, input, page);
    case InputKind::Pdf:
        return acquirePdfPage(run, resources, input, page);
    default:
        break;
    }
    page.image = onWhitePaper(input.image);
    return textMode(run) ? recognise(run, resources, input, page) : Acquisition::Ok;
}

}  // namespace qrvn
