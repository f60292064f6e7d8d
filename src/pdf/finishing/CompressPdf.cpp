#include "pdf/finishing/CompressPdf.h"

#include "pdf/finishing/PdfVersionRewrite.h"
#include "picture/ImageScaler.h"
#include "platform/image/BoxReducer.h"
#include "platform/image/JpegWriter.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/PhysicalMemory.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qrvn {

namespace {

using platform::PdfImage;
using platform::QpdfDocument;

// What a compression level does to images: kept without loss or encoded as JPEG at a
// quality, downsampled above a resolution (0: never).
struct Level
{
    bool lossless;
    double quality;  // -1 .. 1, the scale the level's filter states
    int resolution;
};

Level levelOf(int level)
{
    static const Level Levels[] = {
        {true, 0.91655439138412476, 600},  {false, 0.81721442937850952, 600},
        {false, 0.61159753799438477, 600}, {false, 0.37021821737289429, 300},
        {false, 0.092066280543804169, 0},  {false, -0.21558459103107452, 0},
        {false, -0.29573005437850952, 0},  {false, -0.48383620381355286, 0},
        {false, -0.82953935861587524, 0},
    };
    return Levels[level >= 1 && level <= 9 ? level - 1 : 1];
}

// The filter's quality scale (-1 .. 1) as a JPEG quality.
int jpegQuality(double quality)
{
    return std::clamp(int(std::lround(50 + 50 * quality)), 5, 95);
}

// Whether Qt's smooth scaler, which works on a 32-bit copy of the whole picture beside it
// and its result, can take a picture of `pixels` within the working memory.
bool smoothScaleFits(qint64 pixels)
{
    return 9 * pixels <= platform::defaultWorkingMemory();
}

// The image reduced to `width` x `height` by area averaging while it is decoded, a row at a
// time: the whole picture is never held. Null when it does not decode.
QImage reducedWhileDecoding(const QpdfDocument::ImageSamples& samples, int width, int height)
{
    const int channels = samples.components;
    QImage reduced(width, height,
                   channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (reduced.isNull() || (channels != 1 && channels != 3))
        return {};
    platform::BoxReducer reducer(samples.width, samples.height, width, height, channels,
                                 platform::BoxReducer::imageSink(reduced, channels, false));
    std::vector<quint16> values(size_t(samples.width) * size_t(channels));
    const bool decoded = samples.decodeRows([&](const uchar* row) {
        std::copy(row, row + values.size(), values.begin());
        reducer.addRow(values.data());
    });
    return decoded ? reduced : QImage();
}

// A CMYK image's samples, reduced to `width` x `height` by area averaging while they are
// decoded when that is smaller than the image; empty when they do not decode.
QByteArray cmykSamples(const QpdfDocument::ImageSamples& samples, int width, int height)
{
    if (width == samples.width && height == samples.height)
        return samples.decodeSamples();
    constexpr int channels = 4;
    const qsizetype rowBytes = qsizetype(width) * channels;
    QByteArray reduced(rowBytes * height, Qt::Uninitialized);
    platform::BoxReducer reducer(
        samples.width, samples.height, width, height, channels, [&](int y, const quint16* values) {
            uchar* row = reinterpret_cast<uchar*>(reduced.data()) + y * rowBytes;
            std::copy(values, values + rowBytes, row);
        });
    std::vector<quint16> values(size_t(samples.width) * channels);
    const bool decoded = samples.decodeRows([&](const uchar* row) {
        std::copy(row, row + values.size(), values.begin());
        reducer.addRow(values.data());
    });
    return decoded ? reduced : QByteArray();
}

std::optional<PdfImage> recodedCmyk(const QpdfDocument::ImageSamples& samples, const Level& level,
                                    int width, int height)
{
    PdfImage image;
    image.width = width;
    image.height = height;
    image.colourSpace = PdfImage::ColourSpace::Cmyk;
    const QByteArray cmyk = cmykSamples(samples, width, height);
    if (cmyk.isEmpty())
        return std::nullopt;
    if (level.lossless) {
        image.data = cmyk;
        return image;
    }
    QBuffer buffer(&image.data);
    buffer.open(QIODevice::WriteOnly);
    platform::JpegWriteOptions options;
    options.quality = jpegQuality(level.quality);
    options.optimizeCoding =
        platform::jpegOptimizeFits(cmyk.size(), platform::defaultWorkingMemory());
    options.ycck = true;
    // Written as the samples are stored: the image's decode array still applies.
    if (!platform::JpegWriter::writeSamples(cmyk, width, height, 4, buffer, options).ok())
        return std::nullopt;
    image.filter = PdfImage::Filter::Dct;
    return image;
}

std::optional<PdfImage> recodedGrayOrRgb(const QpdfDocument::ImageSamples& samples,
                                         const Level& level, bool downsample, int width, int height)
{
    QImage picture;
    if (downsample) {
        if (smoothScaleFits(qint64(samples.width) * samples.height)) {
            picture = samples.decode();
            if (picture.isNull())
                return std::nullopt;
            const bool gray = picture.format() == QImage::Format_Grayscale8;
            picture =
                scaleSmooth(picture, width, height)
                    .convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        } else {
            picture = reducedWhileDecoding(samples, width, height);
        }
    } else {
        picture = samples.decode();
    }
    if (picture.isNull())
        return std::nullopt;
    const bool gray = picture.format() == QImage::Format_Grayscale8;
    PdfImage image;
    image.width = picture.width();
    image.height = picture.height();
    image.colourSpace = gray ? PdfImage::ColourSpace::Gray : PdfImage::ColourSpace::Rgb;
    if (level.lossless) {
        const int rowBytes = picture.width() * (gray ? 1 : 3);
        for (int y = 0; y < picture.height(); ++y)
            image.data.append(reinterpret_cast<const char*>(picture.constScanLine(y)), rowBytes);
        return image;
    }
    QBuffer buffer(&image.data);
    buffer.open(QIODevice::WriteOnly);
    platform::JpegWriteOptions options;
    options.quality = jpegQuality(level.quality);
    options.grayscale = gray;
    options.optimizeCoding =
        platform::jpegOptimizeFits(qint64(picture.width()) * picture.height() * (gray ? 1 : 3),
                                   platform::defaultWorkingMemory());
    if (!platform::JpegWriter::write(picture, buffer, options).ok())
        return std::nullopt;
    image.filter = PdfImage::Filter::Dct;
    return image;
}

// The image re-encoded as `level` says, or nothing when that gains nothing: a JPEG is
// kept only when smaller than the image as stored.
std::optional<PdfImage> recoded(const QpdfDocument::ImageSamples& samples, const Level& level)
{
    const bool downsample = level.resolution > 0 && samples.resolution > level.resolution;
    // Nothing to gain without loss from an image of its own size; indices and 16-bit
    // samples only stay exact as they are.
    if (level.lossless && (!downsample || samples.indexed || samples.bitsPerComponent != 8))
        return std::nullopt;
    int width = samples.width;
    int height = samples.height;
    if (downsample) {
        const double factor = level.resolution / samples.resolution;
        width = std::max(1, int(std::lround(samples.width * factor)));
        height = std::max(1, int(std::lround(samples.height * factor)));
    }
    std::optional<PdfImage> image =
        samples.components == 4 ? recodedCmyk(samples, level, width, height)
                                : recodedGrayOrRgb(samples, level, downsample, width, height);
    if (image && image->filter == PdfImage::Filter::Dct &&
        image->data.size() >= samples.encodedLength)
        return std::nullopt;
    return image;
}

bool samePath(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Puts the source in the destination's place when the caller needs an output either way.
// Into another folder (perhaps on another disk) it is copied in and then removed, so the
// destination is never gone while it is replaced.
bool moveSource(const QString& source, const QString& destination)
{
    if (samePath(source, destination))
        return true;
    if (QFileInfo(source).absolutePath() == QFileInfo(destination).absolutePath())
        return platform::replaceFile(source, destination);
    QString error;
    if (!platform::replaceWithCopy(source, destination, &error))
        return false;
    QFile::remove(source);
    return true;
}

CompressOutcome settle(CompressResult result, const QString& error, const QString& source,
                       const QString& destination, bool keep)
{
    CompressOutcome outcome{result, error};
    if (!keep && !moveSource(source, destination)) {
        outcome.result = CompressResult::Failed;
        outcome.error =
            destination + QStringLiteral(": the uncompressed document could not be put there");
    }
    return outcome;
}

}  // namespace

int compressionLevelOf(const QString& rowText)
{
    bool numeric = false;
    const int level = rowText.trimmed().toInt(&numeric);
    return numeric ? level : 0;
}

CompressOutcome compressWritten(QpdfDocument& document, const QString& written, int level)
{
    // As compresspdf() on the file: a picture recoded, the document written with the
    // written file's encryption (none), kept when strictly smaller, the header's version kept.
    const QString version = pdfHeaderVersion(written);
    const Level chosen = levelOf(level);
    const int replaced = document.rewriteImages(
        [&](const QpdfDocument::ImageSamples& samples) { return recoded(samples, chosen); },
        QpdfDocument::ImageSelection::Every);
    if (replaced < 0 || version.isEmpty())
        return compresspdf(written, written, level, {}, {}, false);
    if (replaced == 0)
        return {CompressResult::NoGain, {}};
    platform::QpdfWriteOptions options;
    options.preserveEncryption = true;
    const QByteArray compressed = document.toData(options);
    if (compressed.isEmpty())
        return {CompressResult::Failed, document.errorString()};
    if (compressed.size() >= QFileInfo(written).size())
        return {CompressResult::NoGain, {}};
    platform::AtomicReplace output(written);
    if (!output.open() || output.file().write(compressed) != compressed.size() || !output.commit())
        return {CompressResult::Failed, output.errorString()};
    perlpdfversionoptimize(written, 0, version);
    return {CompressResult::Compressed, {}};
}

bool compressionMayGain(QpdfDocument& document, int level)
{
    const Level chosen = levelOf(level);
    if (!chosen.lossless)
        return true;
    // recoded() leaves every picture at or under the resolution as it is.
    bool above = false;
    const int replaced = document.rewriteImages(
        [&](const QpdfDocument::ImageSamples& samples) {
            above = above || (chosen.resolution > 0 && samples.resolution > chosen.resolution);
            return std::optional<PdfImage>();
        },
        QpdfDocument::ImageSelection::Every);
    return replaced < 0 || above;
}

CompressOutcome compresspdf(const QString& source, const QString& destination, int level,
                            const QString& ownerPassword, const QString& userPassword, bool keep)
{
    QString message;
    std::unique_ptr<QpdfDocument> document =
        QpdfDocument::open(source, ownerPassword, nullptr, &message);
    if (!document && !userPassword.isEmpty())
        document = QpdfDocument::open(source, userPassword, nullptr, &message);
    if (!document)
        return settle(CompressResult::Failed, message, source, destination, keep);

    const Level chosen = levelOf(level);
    const int replaced = document->rewriteImages(
        [&](const QpdfDocument::ImageSamples& samples) { return recoded(samples, chosen); },
        QpdfDocument::ImageSelection::Every);
    if (replaced < 0)
        return settle(CompressResult::Failed, document->errorString(), source, destination, keep);
    if (replaced == 0)
        return settle(CompressResult::NoGain, {}, source, destination, keep);

    platform::QpdfWriteOptions options;
    options.preserveEncryption = true;
    const QByteArray compressed = document->toData(options);
    if (compressed.isEmpty())
        return settle(CompressResult::Failed, document->errorString(), source, destination, keep);
    if (compressed.size() >= QFileInfo(source).size())
        return settle(CompressResult::NoGain, {}, source, destination, keep);

    platform::AtomicReplace output(destination);
    if (!output.open() || output.file().write(compressed) != compressed.size() || !output.commit())
        return settle(CompressResult::Failed, output.errorString(), source, destination, keep);
    // The header says the source's version, as the uncompressed document did.
    perlpdfversionoptimize(destination, 0, document->version());
    if (!samePath(source, destination) && !keep)
        QFile::remove(source);
    return {CompressResult::Compressed, {}};
}

}  // namespace qrvn
