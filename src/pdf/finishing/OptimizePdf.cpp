#include "pdf/finishing/OptimizePdf.h"

#include "pdf/finishing/PdfVersionRewrite.h"
#include "platform/image/JpegWriter.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/system/PhysicalMemory.h"

#include <QBuffer>

namespace qrvn {

namespace {

using platform::PdfImage;
using platform::QpdfDocument;

// Images as small as these or smaller stay as they are, as qpdf keeps them by default.
constexpr int MinimumWidth = 128;
constexpr int MinimumHeight = 128;
constexpr qint64 MinimumArea = 16384;
// Inline images of this many bytes or more become image XObjects first, as qpdf makes them.
constexpr qint64 MinimumInlineBytes = 1024;
// libjpeg's default quality, the one qpdf encodes with.
constexpr int JpegQuality = 75;

// The image as a JPEG when it is a lossless device gray, RGB or CMYK image above the
// minimum size whose JPEG is smaller than its stored stream; nothing otherwise.
std::optional<PdfImage> asSmallerJpeg(const QpdfDocument::ImageSamples& samples)
{
    if (samples.filters.contains(QStringLiteral("DCTDecode")) ||
        samples.filters.contains(QStringLiteral("JPXDecode")) || samples.bitsPerComponent != 8 ||
        !samples.colourSpace.startsWith(QStringLiteral("Device")) ||
        samples.width <= MinimumWidth || samples.height <= MinimumHeight ||
        qint64(samples.width) * samples.height <= MinimumArea)
        return std::nullopt;
    const QByteArray raw = samples.decodeSamples();
    if (raw.isEmpty())
        return std::nullopt;
    PdfImage image;
    image.width = samples.width;
    image.height = samples.height;
    image.colourSpace = samples.components == 1   ? PdfImage::ColourSpace::Gray
                        : samples.components == 3 ? PdfImage::ColourSpace::Rgb
                                                  : PdfImage::ColourSpace::Cmyk;
    image.filter = PdfImage::Filter::Dct;
    QBuffer buffer(&image.data);
    buffer.open(QIODevice::WriteOnly);
    platform::JpegWriteOptions options;
    options.quality = JpegQuality;
    options.optimizeCoding =
        platform::jpegOptimizeFits(raw.size(), platform::defaultWorkingMemory());
    if (!platform::JpegWriter::writeSamples(raw, samples.width, samples.height, samples.components,
                                            buffer, options)
             .ok() ||
        image.data.size() >= samples.encodedLength)
        return std::nullopt;
    return image;
}

}  // namespace

QString OptimizePDF(const QString& source, const QString& version, const QString& password,
                    const QString& level, const QString& destination)
{
    QString message;
    const auto document = QpdfDocument::open(source, password.trimmed(), nullptr, &message);
    if (!document)
        return message;
    // Images that do not decode, or whose pages do not read, stay as they are.
    document->externalizeInlineImages(MinimumInlineBytes);
    document->rewriteImages(asSmallerJpeg, QpdfDocument::ImageSelection::GrayRgbOrCmyk);
    const QString header =
        version.startsWith(QStringLiteral("1.7.")) ? QStringLiteral("1.7") : version;

    platform::QpdfWriteOptions options;
    options.preserveEncryption = true;
    options.objectStreams = header.compare(QStringLiteral("1.5")) >= 0;
    options.recompressFlate = true;
    bool numeric = false;
    const int flateLevel = level.trimmed().toInt(&numeric);
    options.compressionLevel = numeric ? flateLevel : 0;
    options.linearize = true;
    options.newlineBeforeEndstream = true;
    if (document->write(destination, options) != platform::QpdfError::None)
        return document->errorString();
    if (!perlpdfversionoptimize(destination, 0, header))
        return destination + QStringLiteral(": the PDF version could not be written");
    return {};
}

}  // namespace qrvn
