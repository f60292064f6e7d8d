#include "platform/image/JpegReader.h"

#include "platform/image/BoxReducer.h"
#include "platform/image/ImageFileInput.h"
#include "platform/image/JpegErrorManager.h"

#include <QIODevice>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace qrvn::platform {

namespace {

constexpr size_t kSourceBufferSize = 64 * 1024;

// A source manager over a QIODevice. At the end of the data it supplies an end-of-image
// marker once, as libjpeg's own sources do, so that a file lacking only that marker still
// decodes; whether pixel data was missing is told by the decoder's hit-marker warning
// (see Decoder::truncated()). Asking for data after that is an error.
struct DeviceSource
{
    jpeg_source_mgr pub;
    QIODevice* device;
    bool endInserted;
    JOCTET buffer[kSourceBufferSize];
};

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<DeviceSource*>(cinfo->src);
    const qint64 n = src->device->read(reinterpret_cast<char*>(src->buffer), kSourceBufferSize);
    if (n > 0) {
        src->pub.next_input_byte = src->buffer;
        src->pub.bytes_in_buffer = size_t(n);
        return TRUE;
    }
    if (src->endInserted)
        ERREXIT(cinfo, JERR_INPUT_EOF);
    src->endInserted = true;
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<DeviceSource*>(cinfo->src);
    if (count <= 0)
        return;
    while (size_t(count) > src->pub.bytes_in_buffer) {
        count -= long(src->pub.bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr) {}

ImageReadError classify(int msgCode)
{
    switch (msgCode) {
    case JERR_INPUT_EOF:
    case JERR_INPUT_EMPTY:
        return ImageReadError::Truncated;
    case JERR_NO_BACKING_STORE:
    case JERR_OUT_OF_MEMORY:
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
        return ImageReadError::TooLarge;
    default:
        return ImageReadError::Corrupt;
    }
}

// One decompression. The methods that call into libjpeg each arm the jump buffer and
// return false when libjpeg reported an error; message() and error() then tell which.
class Decoder
{
public:
    explicit Decoder(QIODevice& device) : m_source(std::make_unique<DeviceSource>())
    {
        m_cinfo.err = m_err.install();
        m_source->device = &device;
        m_source->endInserted = false;
        m_source->pub.init_source = initSource;
        m_source->pub.fill_input_buffer = fillInputBuffer;
        m_source->pub.skip_input_data = skipInputData;
        m_source->pub.resync_to_restart = jpeg_resync_to_restart;
        m_source->pub.term_source = termSource;
        m_source->pub.bytes_in_buffer = 0;
        m_source->pub.next_input_byte = nullptr;
    }
    ~Decoder()
    {
        if (m_created)
            jpeg_destroy_decompress(&m_cinfo);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool create(qint64 maxMemory)
    {
        if (setjmp(m_err.jump))
            return false;
        jpeg_create_decompress(&m_cinfo);
        m_created = true;
        // Caps the decoder's own buffers (a progressive file keeps all its coefficients).
        m_cinfo.mem->max_memory_to_use = long(std::min<qint64>(maxMemory, LONG_MAX));
        m_cinfo.src = &m_source->pub;
        return true;
    }

    bool readHeader()
    {
        if (setjmp(m_err.jump))
            return false;
        jpeg_save_markers(&m_cinfo, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&m_cinfo, TRUE);
        return true;
    }

    // Starts decoding at an eighth of the size in the file's own colour space, the
    // cheapest decoding that still reads every bit of every scan.
    bool startChecking()
    {
        if (setjmp(m_err.jump))
            return false;
        m_cinfo.out_color_space = m_cinfo.jpeg_color_space;
        m_cinfo.scale_num = 1;
        m_cinfo.scale_denom = 8;
        m_cinfo.dct_method = JDCT_IFAST;
        m_cinfo.do_fancy_upsampling = FALSE;
        m_cinfo.do_block_smoothing = FALSE;
        jpeg_start_decompress(&m_cinfo);
        return true;
    }

    bool start(J_COLOR_SPACE outSpace)
    {
        if (setjmp(m_err.jump))
            return false;
        m_cinfo.out_color_space = outSpace;
        jpeg_start_decompress(&m_cinfo);
        return true;
    }

    // Decodes every scanline into rows of `stride` bytes starting at `bits`; `cmyk` rows
    // are turned into RGB32 in place after each scanline.
    bool readRows(uchar* bits, qsizetype stride, bool cmyk, bool inverted)
    {
        while (m_cinfo.output_scanline < m_cinfo.output_height) {
            if (!readRow(bits + qsizetype(m_cinfo.output_scanline) * stride, cmyk, inverted))
                return false;
        }
        return true;
    }

    // Decodes the next scanline into `line` (the same layout as readRows gives a row).
    bool readRow(uchar* line, bool cmyk, bool inverted)
    {
        if (setjmp(m_err.jump))
            return false;
        JSAMPROW row = line;
        if (jpeg_read_scanlines(&m_cinfo, &row, 1) != 1)
            ERREXIT(&m_cinfo, JERR_INPUT_EOF);
        if (cmyk)
            cmykToRgb32(line, int(m_cinfo.output_width), inverted);
        return true;
    }

    bool finish()
    {
        if (setjmp(m_err.jump))
            return false;
        jpeg_finish_decompress(&m_cinfo);
        return true;
    }

    // After all rows were decoded: the data ended before the picture did. A sequential
    // file is whole when its scan ran to the end without needing missing bits; in a
    // progressive one, the end of the data before its end marker means missing scans.
    bool truncated() const
    {
        return m_source->endInserted && (m_err.hitMarker || m_cinfo.progressive_mode);
    }
    // The entropy decoder wanted bits the data did not hold, end marker or not.
    bool dataRanOut() const { return m_err.hitMarker; }

    const jpeg_decompress_struct& cinfo() const { return m_cinfo; }
    ImageReadError error() const
    {
        return m_source->endInserted ? ImageReadError::Truncated : classify(m_err.pub.msg_code);
    }
    QString message() const { return m_err.text(); }

private:
    // Naive conversion without a colour profile. Adobe files store 255 for no ink.
    static void cmykToRgb32(uchar* line, int width, bool inverted)
    {
        auto* out = reinterpret_cast<quint32*>(line);
        for (int x = 0; x < width; ++x) {
            const uchar* p = line + 4 * x;
            int c = p[0], m = p[1], y = p[2], k = p[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            // Each channel: (1 - ink) * (1 - black), on values that already mean "1 - ink".
            out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
        }
    }

    jpeg_decompress_struct m_cinfo{};
    JpegErrorManager m_err{};
    std::unique_ptr<DeviceSource> m_source;
    bool m_created = false;
};

JpegInfo::ColourSpace colourSpaceOf(J_COLOR_SPACE space)
{
    switch (space) {
    case JCS_GRAYSCALE:
        return JpegInfo::ColourSpace::Gray;
    case JCS_YCbCr:
        return JpegInfo::ColourSpace::YCbCr;
    case JCS_RGB:
        return JpegInfo::ColourSpace::Rgb;
    case JCS_CMYK:
        return JpegInfo::ColourSpace::Cmyk;
    case JCS_YCCK:
        return JpegInfo::ColourSpace::Ycck;
    default:
        return JpegInfo::ColourSpace::Unknown;
    }
}

JpegResolution chooseResolution(const JpegInfo& info)
{
    JpegResolution r;
    if (info.exif.valid && info.exif.xDpi() > 0) {
        r.source = JpegResolution::Source::Exif;
        r.xDpi = info.exif.xDpi();
        r.yDpi = info.exif.yDpi() > 0 ? info.exif.yDpi() : r.xDpi;
    } else if ((info.jfifUnit == 1 || info.jfifUnit == 2) && info.jfifXDensity > 0) {
        const double factor = info.jfifUnit == 2 ? 2.54 : 1.0;
        r.source = JpegResolution::Source::Jfif;
        r.xDpi = info.jfifXDensity * factor;
        r.yDpi = (info.jfifYDensity > 0 ? info.jfifYDensity : info.jfifXDensity) * factor;
    }
    return r;
}

JpegInfo infoOf(const jpeg_decompress_struct& cinfo)
{
    JpegInfo info;
    info.width = int(cinfo.image_width);
    info.height = int(cinfo.image_height);
    info.components = cinfo.num_components;
    info.colourSpace = colourSpaceOf(cinfo.jpeg_color_space);
    info.progressive = cinfo.progressive_mode != 0;
    info.adobeMarker = cinfo.saw_Adobe_marker != 0;
    if (cinfo.saw_JFIF_marker) {
        info.jfifUnit = cinfo.density_unit;
        info.jfifXDensity = cinfo.X_density;
        info.jfifYDensity = cinfo.Y_density;
    }
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1)
            continue;
        const QByteArrayView tiff = ExifIfd0::tiffFromApp1(
            QByteArrayView(reinterpret_cast<const char*>(m->data), qsizetype(m->data_length)));
        if (tiff.isEmpty())
            continue;
        info.exif = ExifIfd0::parse(tiff);
        break;
    }
    info.copyright = info.exif.copyright;
    info.resolution = chooseResolution(info);
    return info;
}

// Decodes the rows one at a time into `image`, smaller than the picture, by area
// averaging. The 32-bit rows (0xffRRGGBB) are averaged as four byte channels, so the pad
// stays 0xff.
bool readReduced(Decoder& decoder, QImage& image, int bytesPerPixel, bool cmyk, bool inverted)
{
    const jpeg_decompress_struct& c = decoder.cinfo();
    const size_t samples = size_t(c.output_width) * size_t(bytesPerPixel);
    std::vector<uchar> line(samples);
    std::vector<quint16> values(samples);
    BoxReducer reducer(c.output_width, c.output_height, image.width(), image.height(),
                       bytesPerPixel, BoxReducer::imageSink(image, bytesPerPixel, false));
    while (c.output_scanline < c.output_height) {
        if (!decoder.readRow(line.data(), cmyk, inverted))
            return false;
        std::copy(line.begin(), line.end(), values.begin());
        reducer.addRow(values.data());
    }
    return true;
}

const QString kDataEndsEarly = QStringLiteral("the data ends before the picture does");

// Decodes every row at an eighth of the size into one row buffer; fails as soon as the
// data runs out.
JpegReadResult checkRows(Decoder& decoder, JpegReadResult& result)
{
    if (!decoder.startChecking())
        return ImageFileInput::fail(result, decoder.error(), decoder.message());
    const jpeg_decompress_struct& c = decoder.cinfo();
    std::vector<uchar> line(size_t(c.output_width) * size_t(c.output_components));
    while (c.output_scanline < c.output_height) {
        if (!decoder.readRow(line.data(), false, false))
            return ImageFileInput::fail(result, decoder.error(), decoder.message());
        if (decoder.dataRanOut())
            return ImageFileInput::fail(result, ImageReadError::Truncated, kDataEndsEarly);
    }
    if (decoder.truncated())
        return ImageFileInput::fail(result, ImageReadError::Truncated, kDataEndsEarly);
    decoder.finish();
    return result;
}

enum class DecodeStep { Headers, Pixels, Check };

JpegReadResult decode(QIODevice& device, const JpegReadOptions& options, DecodeStep step)
{
    const qint64 maxBytes = options.maxDecodedBytes;
    const int maxSide = options.maxSide;
    JpegReadResult result;
    if (!ImageFileInput::checkFormat(device, ImageFormatSniffer::Format::Jpeg, result))
        return result;

    Decoder decoder(device);
    if (!decoder.create(maxBytes) || !decoder.readHeader())
        return ImageFileInput::fail(result, decoder.error(), decoder.message());
    result.info = infoOf(decoder.cinfo());
    if (step == DecodeStep::Headers)
        return result;
    if (step == DecodeStep::Check)
        return checkRows(decoder, result);

    const JpegInfo& info = result.info;
    J_COLOR_SPACE outSpace;
    QImage::Format format = QImage::Format_RGB32;
    int bytesPerPixel = 4;
    bool cmyk = false;
    switch (info.colourSpace) {
    case JpegInfo::ColourSpace::Gray:
        outSpace = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
        bytesPerPixel = 1;
        break;
    case JpegInfo::ColourSpace::YCbCr:
    case JpegInfo::ColourSpace::Rgb:
        // RGB32 is 0xffRRGGBB in native byte order; the A variants fill the pad with 0xff.
        outSpace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
        break;
    case JpegInfo::ColourSpace::Cmyk:
    case JpegInfo::ColourSpace::Ycck:
        outSpace = JCS_CMYK;  // libjpeg turns YCCK into CMYK
        cmyk = true;
        break;
    default:
        return ImageFileInput::fail(
            result, ImageReadError::Unsupported,
            QStringLiteral("unsupported JPEG colour layout (%1 components)").arg(info.components));
    }

    const bool reduce = maxSide > 0 && std::max(info.width, info.height) > maxSide;
    const QSize size = reduce ? BoxReducer::reducedSize(info.width, info.height, maxSide)
                              : QSize(info.width, info.height);
    const qint64 bytes = qint64(size.width()) * size.height() * bytesPerPixel;
    if (bytes > maxBytes)
        return ImageFileInput::fail(
            result, ImageReadError::TooLarge,
            ImageFileInput::exceedsLimitMessage(size.width(), size.height()));
    QImage image(size, format);
    if (image.isNull())
        return ImageFileInput::fail(
            result, ImageReadError::TooLarge,
            ImageFileInput::cannotAllocateMessage(size.width(), size.height()));

    if (!decoder.start(outSpace))
        return ImageFileInput::fail(result, decoder.error(), decoder.message());
    const jpeg_decompress_struct& c = decoder.cinfo();
    if (int(c.output_width) != info.width || int(c.output_height) != info.height ||
        c.output_components != (cmyk ? 4 : bytesPerPixel))
        return ImageFileInput::fail(result, ImageReadError::Unsupported,
                                    QStringLiteral("unexpected decoder output"));
    const bool rowsRead =
        reduce ? readReduced(decoder, image, bytesPerPixel, cmyk, info.adobeMarker)
               : decoder.readRows(image.bits(), image.bytesPerLine(), cmyk, info.adobeMarker);
    if (!rowsRead)
        return ImageFileInput::fail(result, decoder.error(), decoder.message());
    if (decoder.truncated() || (options.wholeData && decoder.dataRanOut()))
        return ImageFileInput::fail(result, ImageReadError::Truncated, kDataEndsEarly);
    // Every row is there; trouble after them does not spoil the picture.
    decoder.finish();

    if (info.resolution.isKnown())
        ImageFileInput::setDotsPerInch(image, info.resolution.xDpi, info.resolution.yDpi);
    result.image = std::move(image);
    return result;
}

JpegReadResult decodeFile(const QString& path, const JpegReadOptions& options, DecodeStep step)
{
    return ImageFileInput::decodeFile(path,
                                      [&](QIODevice& file) { return decode(file, options, step); });
}

}  // namespace

JpegReadResult JpegReader::read(const QString& path, const JpegReadOptions& options)
{
    return decodeFile(path, options, DecodeStep::Pixels);
}

JpegReadResult JpegReader::read(QIODevice& device, const JpegReadOptions& options)
{
    return decode(device, options, DecodeStep::Pixels);
}

JpegReadResult JpegReader::probe(const QString& path)
{
    return decodeFile(path, {}, DecodeStep::Headers);
}

JpegReadResult JpegReader::probe(QIODevice& device)
{
    return decode(device, {}, DecodeStep::Headers);
}

JpegReadResult JpegReader::check(const QString& path)
{
    return decodeFile(path, {}, DecodeStep::Check);
}

JpegReadResult JpegReader::check(QIODevice& device)
{
    return decode(device, {}, DecodeStep::Check);
}

}  // namespace qrvn::platform
