#include "engine/stages/InputLoader.h"

#include "engine/context/WorkerResources.h"
#include "engine/stages/LargeTiffPage.h"
#include "engine/stages/PageSizeLimit.h"
#include "engine/stages/PageStages.h"
#include "pdf/pages/PdfPageColour.h"
#include "platform/image/JpegReader.h"
#include "platform/image/PngReader.h"
#include "platform/image/TiffReader.h"
#include "platform/pdf/PdfDocument.h"

#include <QDir>

#include <cmath>
#include <memory>

namespace qrvn {

InputKind inputKindOf(const QString& fileName)
{
    auto endsWith = [&](const char* suffix) {
        return fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
    };
    if (endsWith(".jpg") || endsWith(".jpeg") || endsWith(".jfif") || endsWith(".jpe"))
        return InputKind::Jpeg;
    if (endsWith(".tif") || endsWith(".tiff"))
        return InputKind::Tiff;
    if (endsWith(".png"))
        return InputKind::Png;
    if (endsWith(".pdf"))
        return InputKind::Pdf;
    return InputKind::Unknown;
}

QString unsupportedFormatLine(const QString& fileName)
{
    return fileName + QStringLiteral(" is not a Supported Image Format");
}

void listUnreadableInput(const RunContext& run, const InputState& input)
{
    run.status.appendErrorOnce(QLatin1Char('\n') + input.folderPath + QLatin1Char('/') +
                               input.fileName);
}

double resolutionWithinPixels(const platform::PdfDocument& doc, int index, double dotsPerInch,
                              qint64 maxPixels)
{
    double dpi = doc.resolutionWithin(index, dotsPerInch, ConversionPageLimit);
    auto pixels = [&] {
        const QSize size = doc.renderSize(index, dpi);
        return size.isEmpty() ? 0.0 : double(size.width()) * double(size.height());
    };
    if (maxPixels <= 0 || pixels() <= double(maxPixels))
        return dpi;
    dpi *= std::sqrt(double(maxPixels) / pixels());
    // Each side is rounded, up by a pixel at most: lower until it fits.
    while (pixels() > double(maxPixels) && dpi > 1)
        dpi *= 0.99;
    return dpi;
}

namespace {

// The first page of a PDF is drawn in at most this many pixels (72 dpi up to 28 x 28
// inches): the load only tells whether the file opens and what its page looks like, and
// the window counts it beside the pages in work.
constexpr qint64 FirstPdfPagePixels = qint64(1) << 22;

// JPEG resolution: the EXIF or JFIF density in dots per inch (dots per centimetre are
// converted); a file that states none, or only an aspect ratio, counts as 72 dpi.
qint64 jpegDpi(const platform::JpegResolution& resolution)
{
    if (!resolution.isKnown() || !(resolution.xDpi >= 1.0))
        return 72;
    // Rounded: 118 dots per centimetre is the 300 dpi of software that stores centimetres.
    return qint64(std::lround(resolution.xDpi));
}

bool loadJpeg(const QString& path, InputState& input)
{
    // A picture too large for a page is reduced while it is decoded, as TIFF pages are.
    platform::JpegReadOptions options;
    options.maxSide = int(ConversionPageLimit);
    const platform::JpegReadResult jpeg = platform::JpegReader::read(path, options);
    if (!jpeg.ok())
        return false;
    input.image = jpeg.image;
    input.dpi = jpegDpi(jpeg.info.resolution);
    input.ocopyright = jpeg.info.copyright.isNull() ? QStringLiteral(" ") : jpeg.info.copyright;
    input.ispdfcolor = isColourImage(input.image);
    return true;
}

bool loadTiff(const QString& path, InputState& input)
{
    auto reader = std::make_unique<platform::TiffReader>();
    if (!reader->open(path))
        return false;
    const platform::TiffPageInfo& info = reader->page();
    std::optional<QImage> image;
    if (info.bitsPerSample < 2) {
        input.ispdfcolor = false;
        image = reader->readBilevel();
        if (!image) {
            reader->setDirectory(0);
            image = reader->readImage();
            input.ispdfcolor = true;
        }
    } else {
        image = reader->readImage();
        input.ispdfcolor = true;
    }
    if (!image) {
        // A page too large to decode whole is reduced the way every oversized page is.
        const LargeTiffPage reduced = loadtiff(path, ConversionPageLimit, 1);
        if (reduced.result != LargeTiffPage::Result::Ok)
            return false;
        image = reduced.image;
    }
    if (info.xDpi && *info.xDpi >= 1.0)
        input.dpi = qint64(std::trunc(*info.xDpi));
    input.ocopyright = info.copyright.isEmpty() ? QStringLiteral(" ") : info.copyright;
    input.toosmall = info.width < 50 || info.height < 50;
    input.image = std::move(*image);
    input.imageDirectory = 0;
    return true;
}

bool loadPng(const QString& path, InputState& input)
{
    // A picture too large for a page is reduced while it is decoded, as TIFF pages are.
    platform::PngReadOptions options;
    options.maxSide = int(ConversionPageLimit);
    const platform::PngReadResult png = platform::PngReader::read(path, options);
    if (!png.ok())
        return false;
    input.image = png.image;
    input.ispdfcolor = isColourImage(input.image);
    return true;
}

bool loadPdf(const RunContext& run, const QString& path, InputState& input)
{
    input.ispdf = true;
    // The worker's reader, kept for the pages; outside a run's workers one for this call.
    std::unique_ptr<WorkerResources> own;
    if (!run.resources)
        own = std::make_unique<WorkerResources>();
    WorkerResources& resources = run.resources ? *run.resources : *own;
    platform::PdfError error = platform::PdfError::None;
    const platform::PdfDocument* doc = resources.pdf(path, input.password, &error);
    if (!doc || doc->isLocked() || doc->pageCount() < 1) {
        if (error == platform::PdfError::ReaderFailed)
            listUnreadableInput(run, input);
        return false;
    }
    input.dpi = 72;
    input.image =
        doc->render(0, resolutionWithinPixels(*doc, 0, 72.0, FirstPdfPagePixels), {}, &error);
    if (error == platform::PdfError::ReaderFailed)
        listUnreadableInput(run, input);
    // The first page rendered at 72 dpi (lower for a page beyond the page limit or that
    // many pixels) is what the colour test looks at.
    input.ispdfcolor = isColourImage(input.image);
    return true;
}

}  // namespace

void loadpicture(const RunContext& run, InputState& input)
{
    input.toosmall = false;
    input.ispdf = false;
    input.ispdfcolor = false;
    input.dpi = 150;
    input.ocopyright = QStringLiteral(" ");
    input.image = QImage();
    input.imageDirectory = -1;

    const QString path = QDir(input.folderPath).filePath(input.fileName);
    bool ok = true;
    switch (inputKindOf(input.fileName)) {
    case InputKind::Jpeg:
        ok = loadJpeg(path, input);
        break;
    case InputKind::Tiff:
        ok = loadTiff(path, input);
        break;
    case InputKind::Png:
        // A PNG that cannot be read ends the load without a line of its own.
        loadPng(path, input);
        return;
    case InputKind::Pdf:
        ok = loadPdf(run, path, input);
        break;
    case InputKind::Unknown:
        return;
    }
    if (!ok) {
        input.image = QImage();
        run.status.addLine(unsupportedFormatLine(input.fileName));
    }
}

}  // namespace qrvn
