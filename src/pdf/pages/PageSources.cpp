/*
 * Adds one page of a PDF or of a picture file to a document. A PDF page is copied; a picture is
 * probed first, its target size is worked out from the probe, and then its own coded data is
 * embedded or the picture is decoded, scaled and encoded again. SourcePicture carries the state
 * between those steps: an `original` means the decoder can be skipped when the size stays, a set
 * `image` means decoding is already done, and a non-empty `error` ends the job. A TIFF's reader is
 * shared by its probe and its decoder, so the probe has to run first and leave the reader on the
 * wanted page.
 */
#include "pdf/pages/PageSources.h"

#include "pdf/pages/SampleCompression.h"
#include "picture/ImageScaler.h"
#include "picture/WhitePaper.h"
#include "platform/image/CcittG4Encoder.h"
#include "platform/image/JpegReader.h"
#include "platform/image/JpegWriter.h"
#include "platform/image/PngReader.h"
#include "platform/image/TiffReader.h"
#include "platform/pdf/QpdfDocument.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace qrvn {

using platform::PdfImage;
using platform::QpdfDocument;

namespace {

// A picture file's page: either the file's own encoded data, good for its own size, or the
// decoded picture.
struct SourcePicture
{
    // Pixels of the picture: taken from the headers for JPEG and TIFF, from the decoded image for
    // PNG. The target size is computed from it before a JPEG or TIFF is decoded.
    QSize size;
    bool jpeg = false;
    std::optional<PdfImage> original;  // set when the data may be embedded as it is
    QImage image;                      // set once decoded
    // Empty while things go well; the caller tests it after the probe and again after decoding.
    QString error;
};

QString failure(const QString& file, const QString& reason)
{
    // Only the name is used, so the folder does not appear in the message.
    return QFileInfo(file).fileName() + QStringLiteral(": ") + reason;
}

// The JPEG's headers; its bytes as the original when it is baseline and of a colour space
// PDF readers decode.
SourcePicture probeJpeg(const QString& file)
{
    SourcePicture source;
    source.jpeg = true;
    const platform::JpegReadResult probe = platform::JpegReader::probe(file);
    if (!probe.ok()) {
        source.error = probe.message;
        return source;
    }
    const platform::JpegInfo& info = probe.info;
    // Set before the tests below, because each early return from here on still means "usable, but
    // decode it" and the caller needs the size for that.
    source.size = QSize(info.width, info.height);
    using Space = platform::JpegInfo::ColourSpace;
    // The component count must agree with the colour space; a YCbCr file with four components, for
    // example, matches none of the three cases and goes to the decoder.
    const bool gray = info.colourSpace == Space::Gray && info.components == 1;
    const bool colour = (info.colourSpace == Space::YCbCr || info.colourSpace == Space::Rgb) &&
                        info.components == 3;
    const bool cmyk = (info.colourSpace == Space::Cmyk || info.colourSpace == Space::Ycck) &&
                      info.components == 4;
    if (info.progressive || !(gray || colour || cmyk))
        return source;
    QFile in(file);
    // Not reported here: without an `original` the caller turns to the decoder, which opens the
    // file itself.
    if (!in.open(QIODevice::ReadOnly))
        return source;
    PdfImage image;
    image.width = info.width;
    image.height = info.height;
    // YCbCr counts as RGB and YCCK as CMYK, since a PDF reader's DCT decoding undoes the luminance
    // and chrominance split before the colour space applies.
    image.colourSpace = gray   ? PdfImage::ColourSpace::Gray
                        : cmyk ? PdfImage::ColourSpace::Cmyk
                               : PdfImage::ColourSpace::Rgb;
    // CMYK JPEGs with an Adobe marker conventionally store their inks inverted, so full ink is 0.
    image.inverted = cmyk && info.adobeMarker;
    image.filter = PdfImage::Filter::Dct;
    // The search below covers the last 1024 bytes, or the whole of a shorter file. The marker may
    // therefore be followed by up to 1022 bytes of trailing data; with more than that the picture
    // is decoded instead.
    image.data = in.readAll();
    // A file cut short has no end marker near its end (the marker cannot occur inside the
    // coded data): leave it to the decoder, which says what is wrong.
    if (image.data.right(1024).contains("\xFF\xD9"))
        source.original = std::move(image);
    return source;
}

// Fills `image` or `error`; `size` stays as the probe set it.
void decodeJpeg(const QString& file, SourcePicture& source)
{
    platform::JpegReadOptions options;
    options.wholeData = true;
    platform::JpegReadResult read = platform::JpegReader::read(file, options);
    if (!read.ok())
        source.error = read.message;
    else
        source.image = std::move(read.image);
}

// Takes the place of a probe: a PNG is never embedded as it is, so it is decoded at once, and the
// caller, finding `image` set, skips the later decoding step.
void decodePng(const QString& file, SourcePicture& source)
{
    platform::PngReadResult read = platform::PngReader::read(file);
    if (!read.ok()) {
        source.error = read.message;
        return;
    }
    source.image = onWhitePaper(read.image);
    source.size = source.image.size();
    if (source.image.isNull())
        source.error = QStringLiteral("the picture cannot be allocated");
}

// Selects the TIFF's page and reads its tags; its G4 data as the original when it has any.
SourcePicture probeTiff(platform::TiffReader& reader, const QString& file, int pageNumber)
{
    // Leaves `reader` open on the chosen page, which decodeTiff() and the calls to page() depend
    // on.
    SourcePicture source;
    if (!reader.open(file)) {
        source.error = reader.errorString();
        return source;
    }
    // Pages count from 1 and directories from 0, so page 1 selects directory 0. Page 0 and
    // negative numbers are refused before the reader sees them.
    if (pageNumber < 1 || !reader.setDirectory(pageNumber - 1)) {
        source.error = QStringLiteral("the file has no page %1").arg(pageNumber);
        return source;
    }
    const platform::TiffPageInfo& info = reader.page();
    source.size = QSize(info.width, info.height);
    // Without raw G4 data this is no error: the size is known, and the caller decodes the page.
    if (std::optional<QByteArray> g4 = reader.readRawCcittG4()) {
        PdfImage image;
        image.width = info.width;
        image.height = info.height;
        image.bitsPerComponent = 1;
        image.colourSpace = PdfImage::ColourSpace::Gray;
        image.filter = PdfImage::Filter::CcittG4;
        // The coded runs are white on black in a min-is-black page.
        image.inverted = info.photometric == 1;
        image.data = std::move(*g4);
        source.original = std::move(image);
    }
    return source;
}

// Needs the reader as probeTiff() left it. Three readings are tried in turn, from the narrowest to
// the most general: bilevel for 1-bit samples only, then the plain image, then RGBA. Each runs
// only when those before it gave nothing.
void decodeTiff(platform::TiffReader& reader, SourcePicture& source)
{
    std::optional<QImage> image;
    if (reader.page().bitsPerSample < 2)
        image = reader.readBilevel();
    if (!image)
        image = reader.readImage();
    if (!image)
        image = reader.readRgba();
    if (!image) {
        source.error = reader.errorString();
        return;
    }
    source.image = onWhitePaper(*image);
    if (source.image.isNull())
        source.error = QStringLiteral("the picture cannot be allocated");
}

// Packs the rows without the padding that QImage adds to reach a multiple of 4 bytes. An RGB888
// picture 10 pixels wide has 30 bytes of samples in a 32-byte row; the last 2 are dropped, since
// PDF samples follow each other without such gaps.
QByteArray rows(const QImage& image, int rowBytes)
{
    QByteArray data;
    // Widened before multiplying, as the product for a large picture can exceed an int.
    data.resize(qsizetype(rowBytes) * image.height());
    for (int y = 0; y < image.height(); ++y)
        memcpy(data.data() + qsizetype(y) * rowBytes, image.constScanLine(y), size_t(rowBytes));
    return data;
}

// The rows of `rowBytes` bytes of `picture` as one zlib stream, straight from the picture
// where its rows have no padding; raw where zlib fails.
void setSamples(PdfImage& image, const QImage& picture, int rowBytes)
{
    QByteArray raw;
    // An 8-bit gray picture 8 pixels wide has rows of 8 bytes and needs no copy; one 10 pixels
    // wide has rows of 12 and does.
    const bool unpadded = picture.bytesPerLine() == rowBytes;
    if (!unpadded)
        raw = rows(picture, rowBytes);
    std::optional<QByteArray> zlib =
        unpadded ? deflated(reinterpret_cast<const char*>(picture.constBits()),
                            qsizetype(rowBytes) * picture.height())
                 : deflated(raw.constData(), raw.size());
    if (!zlib) {
        // The packed copy does not exist yet for an unpadded picture, so it is made here. The
        // filter is left untouched, because the data is not compressed.
        image.data = unpadded ? rows(picture, rowBytes) : raw;
        return;
    }
    image.data = std::move(*zlib);
    image.filter = PdfImage::Filter::Flate;
}

// The decoded (and possibly scaled) picture as PDF image data.
std::optional<PdfImage> encoded(const QImage& picture, bool asJpeg, int jpegQuality, QString& error)
{
    PdfImage image;
    image.width = picture.width();
    image.height = picture.height();
    const bool gray = isGrayFormat(picture);
    image.colourSpace = gray ? PdfImage::ColourSpace::Gray : PdfImage::ColourSpace::Rgb;
    if (asJpeg) {
        // The writer's output lands directly in `image.data`.
        QBuffer buffer(&image.data);
        buffer.open(QIODevice::WriteOnly);
        platform::JpegWriteOptions options;
        options.quality = jpegQuality;
        options.grayscale = gray;
        const platform::ImageWriteResult written =
            platform::JpegWriter::write(picture, buffer, options);
        if (!written.ok()) {
            error = written.message;
            return std::nullopt;
        }
        image.filter = PdfImage::Filter::Dct;
        return image;
    }
    // The 1-bit formats keep one bit per pixel on both paths: G4 first, zlib over packed bits when
    // the G4 encoder gives nothing.
    if (picture.format() == QImage::Format_Mono || picture.format() == QImage::Format_MonoLSB) {
        if (std::optional<QByteArray> g4 = platform::CcittG4Encoder::encode(picture)) {
            image.bitsPerComponent = 1;
            image.filter = PdfImage::Filter::CcittG4;
            image.data = std::move(*g4);
            return image;
        }
        // Format_Mono holds the leftmost pixel in the highest bit, the order PDF samples have;
        // MonoLSB data would come out mirrored within each byte.
        const QImage mono = picture.convertToFormat(QImage::Format_Mono);
        image.bitsPerComponent = 1;
        // A 1 bit is white in PDF gray. With a colour table of white then black, entry 1 has gray
        // 0 and entry 0 has 255, so the bits have to be read inverted.
        image.inverted = mono.colorCount() > 1 && qGray(mono.color(1)) < qGray(mono.color(0));
        // Bits rounded up to whole bytes: 10 pixels give 17 / 8 = 2 bytes a row.
        setSamples(image, mono, (mono.width() + 7) / 8);
        return image;
    }
    // Brings other formats to 8 bits a channel, in the byte order setSamples() passes on
    // unchanged.
    const QImage samples =
        picture.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (samples.isNull()) {
        error = QStringLiteral("the picture cannot be allocated");
        return std::nullopt;
    }
    setSamples(image, samples, samples.width() * (gray ? 1 : 3));
    return image;
}

// The largest page side a PDF reader takes, in default user space units.
constexpr double LargestPageSide = 14400;

// A page of one point per pixel, or of the largest side where the picture is larger.
PageResult appendPicturePage(QpdfDocument& into, PdfImage image, QSize size)
{
    platform::PdfPageDrawing drawing;
    drawing.size = QSizeF(size);
    // The longer side sets one factor for both, so the proportions hold. A picture of 20000 x
    // 10000 pixels gets the factor 0.72 and a page of 14400 x 7200; its samples are not touched.
    const double longest = std::max(size.width(), size.height());
    if (longest > LargestPageSide)
        drawing.size *= LargestPageSide / longest;
    // A PDF image fills the unit square, so scaling by the page's sides makes it cover the page
    // exactly.
    drawing.images.push_back(
        {std::move(image), QTransform::fromScale(drawing.size.width(), drawing.size.height())});
    if (into.appendPage(drawing) != platform::QpdfError::None)
        return {into.errorString()};
    return {};
}

}  // namespace

QString getfiletype(const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    // Searched in the bare name, so a dot in a folder's name does not count. Only the text after
    // the last dot matters: "a.b.PDF" gives "pdf", and "scan." gives an empty extension and
    // "unknown".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (extension == QLatin1String("pdf"))
        return QStringLiteral("pdf");
    if (extension == QLatin1String("png"))
        return QStringLiteral("png");
    if (extension == QLatin1String("tif") || extension == QLatin1String("tiff"))
        return QStringLiteral("tif");
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg") ||
        extension == QLatin1String("jpe"))
        return QStringLiteral("jpg");
    return QStringLiteral("unknown");
}

PageResult getpdfpage(QpdfDocument& into, const QString& file, int pageNumber,
                      const QString& password)
{
    // Everything not named as a PDF goes this way, unknown types included; those are refused there
    // with a message.
    if (getfiletype(file) != QLatin1String("pdf"))
        return getresizedpagefrompic(into, file, pageNumber, ResizeRequest());
    QString message;
    std::unique_ptr<QpdfDocument> source = QpdfDocument::open(file, password, nullptr, &message);
    // Cuts the length of the path and two more characters off the front of the message, since
    // failure() puts the short file name there instead.
    if (!source)
        return {failure(file, message.mid(file.size() + 2))};
    // The page number is compared with the page count only after a failure, to choose the wording.
    // Page 0 becomes index -1 and is reported as a missing page.
    if (into.appendPageFrom(*source, pageNumber - 1) != platform::QpdfError::None)
        return {failure(file, source->pageCount() < pageNumber || pageNumber < 1
                                  ? QStringLiteral("the file has no page %1").arg(pageNumber)
                                  : into.errorString())};
    return {};
}

PageResult getresizedpagefrompic(QpdfDocument& into, const QString& file, int pageNumber,
                                 const ResizeRequest& request, const PictureEncoding& encoding)
{
    const QString type = getfiletype(file);
    // Declared here because it must outlive the probe: decodeTiff() reads from the same open page.
    platform::TiffReader tiff;
    SourcePicture source;
    if (type == QLatin1String("jpg"))
        source = probeJpeg(file);
    else if (type == QLatin1String("tif"))
        source = probeTiff(tiff, file, pageNumber);
    else if (type == QLatin1String("png"))
        decodePng(file, source);
    else
        return {failure(file, QStringLiteral("not a PNG, JPEG or TIFF picture"))};
    if (!source.error.isEmpty())
        return {failure(file, source.error)};

    QSize target = resizedSize(request, source.size);
    // A side of 0 (0 percent, a paper outside the table) keeps the picture's side.
    if (target.width() == 0)
        target.setWidth(source.size.width());
    if (target.height() == 0)
        target.setHeight(source.size.height());
    // Zero sides were replaced above, so this catches negative ones and a picture that has a side
    // of 0 itself.
    if (target.width() < 1 || target.height() < 1)
        return {failure(file, QStringLiteral("the picture would have no pixels"))};
    // Embedding needs both: any change of size needs pixels to scale, and an `original` exists
    // only for data that the probe accepted.
    if (target == source.size && source.original) {
        // The data goes in as it is only when it decodes whole: a reader would show the
        // rest of a picture whose scan runs out as grey, or nothing.
        if (source.jpeg) {
            // The very bytes that go in, read once already.
            QBuffer data(&source.original->data);
            data.open(QIODevice::ReadOnly);
            const platform::JpegReadResult check = platform::JpegReader::check(data);
            if (!check.ok())
                return {failure(file, check.message)};
        }
        return appendPicturePage(into, std::move(*source.original), target);
    }

    // Already set for a PNG. A JPEG or TIFF gets here when it is resized or has no `original`.
    if (source.image.isNull()) {
        if (source.jpeg)
            decodeJpeg(file, source);
        else
            decodeTiff(tiff, source);
        if (!source.error.isEmpty())
            return {failure(file, source.error)};
    }
    // Compared with the decoded picture rather than with the header's size, because those are the
    // pixels that would be scaled.
    const bool resized = target != source.image.size();
    const QImage picture =
        resized ? scaleSmooth(source.image, target.width(), target.height()) : source.image;
    if (picture.isNull())
        return {failure(file, QStringLiteral("the picture cannot be scaled to %1 x %2")
                                  .arg(target.width())
                                  .arg(target.height()))};
    QString error;
    // JPEG coding is used only when the pixels were resampled anyway. A progressive JPEG at its
    // own size is thus stored losslessly, and the same file at half size as JPEG.
    std::optional<PdfImage> image =
        encoded(picture, source.jpeg && resized, encoding.jpegQuality, error);
    if (!image)
        return {failure(file, error)};
    return appendPicturePage(into, std::move(*image), target);
}

}  // namespace qrvn
