/*
 * Compresses a QImage or a raw sample buffer with libjpeg and sends the stream to a QIODevice.
 * Both kinds of input are boiled down to a Layout and a function giving row pointers, then an
 * Encoder is driven through start(), writeRows() and finish(), in that order, up to the first that
 * returns false. The compressed bytes collect in a DeviceDestination, whose callbacks libjpeg
 * calls to flush them. A short device write is raised as a libjpeg error, so it comes back by the
 * same long jump as an encoding error.
 */
#include "platform/image/JpegWriter.h"

#include "platform/image/JpegErrorManager.h"

#include <QIODevice>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

namespace qrvn::platform {

namespace {

constexpr size_t kDestinationBufferSize = 64 * 1024;

// libjpeg hands back the address of `pub` as cinfo->dest and the callbacks cast it to the whole
// struct, so `pub` must stay the first member.
struct DeviceDestination
{
    jpeg_destination_mgr pub;
    QIODevice* device;
    JOCTET buffer[kDestinationBufferSize];
};

void initDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<DeviceDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kDestinationBufferSize;
}

// Called when the buffer is full. The whole buffer is written without looking at next_output_byte
// or free_in_buffer, which libjpeg does not keep up to date at this point.
boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<DeviceDestination*>(cinfo->dest);
    if (dest->device->write(reinterpret_cast<const char*>(dest->buffer), kDestinationBufferSize) !=
        qint64(kDestinationBufferSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kDestinationBufferSize;
    // FALSE would ask libjpeg to suspend; with TRUE the row loop in writeRows() moves on at each
    // call.
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<DeviceDestination*>(cinfo->dest);
    // The used part is what is no longer free: with 65000 of the 65536 bytes free, 536 are
    // written.
    const auto pending = qint64(kDestinationBufferSize - dest->pub.free_in_buffer);
    if (pending > 0 &&
        dest->device->write(reinterpret_cast<const char*>(dest->buffer), pending) != pending)
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

struct Layout
{
    int width = 0;
    int height = 0;
    int components = 3;
    J_COLOR_SPACE inSpace = JCS_RGB;
    bool grayOutput = false;
    int quality = 75;
    int dpi = 0;
    bool optimizeCoding = true;
    bool ycck = false;
};

// One compression. The methods that call into libjpeg each arm the jump buffer and return
// false when libjpeg reported an error; failure() then tells which.
class Encoder
{
public:
    explicit Encoder(QIODevice& device) : m_dest(std::make_unique<DeviceDestination>())
    {
        m_cinfo.err = m_err.install();
        m_dest->device = &device;
        m_dest->pub.init_destination = initDestination;
        m_dest->pub.empty_output_buffer = emptyOutputBuffer;
        m_dest->pub.term_destination = termDestination;
    }
    ~Encoder()
    {
        if (m_created)
            jpeg_destroy_compress(&m_cinfo);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool start(const Layout& layout)
    {
        // An error inside libjpeg lands here with a non-zero value. The jump buffer is valid only
        // while the function that called setjmp runs, so writeRows() and finish() arm it again.
        // The jump runs no destructors: keep objects that need one out of these bodies.
        if (setjmp(m_err.jump))
            return false;
        jpeg_create_compress(&m_cinfo);
        // Set only once creation has returned; if that jumps out, the destructor leaves the struct
        // alone.
        m_created = true;
        m_cinfo.dest = &m_dest->pub;
        m_cinfo.image_width = JDIMENSION(layout.width);
        m_cinfo.image_height = JDIMENSION(layout.height);
        m_cinfo.input_components = layout.components;
        m_cinfo.in_color_space = layout.inSpace;
        // Reads in_color_space, so that comes first, and resets the colour, quality, coding and
        // density settings, so those come after.
        jpeg_set_defaults(&m_cinfo);
        if (layout.grayOutput)
            jpeg_set_colorspace(&m_cinfo, JCS_GRAYSCALE);
        else if (layout.ycck && layout.inSpace == JCS_CMYK)
            jpeg_set_colorspace(&m_cinfo, JCS_YCCK);
        // force_baseline keeps every quantisation value within 8 bits, so the frame is SOF0.
        jpeg_set_quality(&m_cinfo, layout.quality, TRUE);
        m_cinfo.optimize_coding = layout.optimizeCoding ? TRUE : FALSE;
        // CMYK goes under the Adobe marker libjpeg chose; JFIF knows gray and YCbCr only.
        m_cinfo.write_JFIF_header = layout.inSpace != JCS_CMYK;
        if (layout.dpi > 0) {
            m_cinfo.density_unit = 1;
            m_cinfo.X_density = UINT16(layout.dpi);
            m_cinfo.Y_density = UINT16(layout.dpi);
        }
        jpeg_start_compress(&m_cinfo, TRUE);
        return true;
    }

    // `rowAt(y)` gives row y's samples as the layout says.
    template <typename RowAt> bool writeRows(const RowAt& rowAt)
    {
        if (setjmp(m_err.jump))
            return false;
        while (m_cinfo.next_scanline < m_cinfo.image_height) {
            // libjpeg does not write through the row pointer.
            JSAMPROW row = const_cast<uchar*>(rowAt(int(m_cinfo.next_scanline)));
            jpeg_write_scanlines(&m_cinfo, &row, 1);
        }
        return true;
    }

    // With optimised tables the entropy-coded data are produced here, after all rows are in, so a
    // full disk may show up only now. libjpeg calls termDestination() from here too.
    bool finish()
    {
        if (setjmp(m_err.jump))
            return false;
        jpeg_finish_compress(&m_cinfo);
        return true;
    }

    ImageWriteResult failure() const
    {
        const auto status = m_err.pub.msg_code == JERR_FILE_WRITE
                                ? ImageWriteResult::Status::WriteFailed
                                : ImageWriteResult::Status::EncodeFailed;
        return ImageWriteResult::failure(status, m_err.text());
    }

private:
    jpeg_compress_struct m_cinfo{};
    JpegErrorManager m_err{};
    std::unique_ptr<DeviceDestination> m_dest;
    bool m_created = false;
};

// Indexed8 counts as gray when its colour table maps each index i to (i, i, i); with another table
// the picture takes a colour branch in write() and libjpeg computes the gray.
bool isGrayFormat(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return true;
    case QImage::Format_Indexed8:
        return image.isGrayscale();
    default:
        return false;
    }
}

}  // namespace

ImageWriteResult JpegWriter::write(const QImage& image, const QString& path,
                                   const JpegWriteOptions& options)
{
    if (const auto refused = nullPictureRefusal(image))
        return *refused;
    return writeFileAtomically(path,
                               [&](QIODevice& device) { return write(image, device, options); });
}

ImageWriteResult JpegWriter::write(const QImage& image, QIODevice& device,
                                   const JpegWriteOptions& options)
{
    if (const auto refused = nullPictureRefusal(image))
        return *refused;
    Layout layout;
    layout.width = image.width();
    layout.height = image.height();
    layout.grayOutput = options.grayscale;
    layout.quality = std::clamp(options.quality, 0, 100);
    // The density field has 16 bits: 70000 becomes 65535 here, where the cast in start() alone
    // would give 4464.
    layout.dpi = options.dpi > 0 ? std::min(options.dpi, 65535) : 0;
    layout.optimizeCoding = options.optimizeCoding;

    // Hand libjpeg the picture's own rows where it can read them; convert otherwise.
    QImage source = image;
    const bool rgb32 =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    // A gray picture without options.grayscale falls through to the last branch and is coded as
    // colour. A colour picture with it goes in as colour and is reduced by libjpeg, through
    // grayOutput.
    if (options.grayscale && isGrayFormat(image)) {
        if (image.format() != QImage::Format_Grayscale8)
            source = image.convertToFormat(QImage::Format_Grayscale8);
        layout.components = 1;
        layout.inSpace = JCS_GRAYSCALE;
    } else if (rgb32) {
        layout.components = 4;
        // A pixel is the 32-bit value 0xAARRGGBB, so memory holds B, G, R, A on a little-endian
        // machine and A, R, G, B on a big-endian one. libjpeg skips the X byte, which drops alpha.
        layout.inSpace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    } else if (image.format() == QImage::Format_RGB888) {
        layout.inSpace = JCS_RGB;
    } else {
        source = image.convertToFormat(QImage::Format_RGB32);
        layout.components = 4;
        layout.inSpace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    }
    if (source.isNull())
        return ImageWriteResult::failure(ImageWriteResult::Status::InvalidImage,
                                         QStringLiteral("cannot convert the picture"));

    Encoder encoder(device);
    // constScanLine() allows for the padding at the end of QImage rows and does not detach
    // `source` from the caller's picture.
    if (!encoder.start(layout) ||
        !encoder.writeRows([&source](int y) { return source.constScanLine(y); }) ||
        !encoder.finish())
        return encoder.failure();
    return {};
}

ImageWriteResult JpegWriter::writeSamples(const QByteArray& samples, int width, int height,
                                          int components, QIODevice& device,
                                          const JpegWriteOptions& options)
{
    // 64 bits are needed: the largest picture accepted, 65500 x 65500 with 4 components, has
    // 17161000000 bytes. 65500 is libjpeg's own limit for a side.
    const qint64 rowBytes = qint64(width) * components;
    if (width < 1 || height < 1 || width > 65500 || height > 65500 ||
        (components != 1 && components != 3 && components != 4) ||
        qint64(samples.size()) < rowBytes * height)
        return ImageWriteResult::failure(ImageWriteResult::Status::InvalidImage,
                                         QStringLiteral("the samples do not fill the picture"));
    Layout layout;
    layout.width = width;
    layout.height = height;
    layout.components = components;
    layout.inSpace = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // libjpeg cannot turn CMYK into gray, and one component is gray already.
    layout.grayOutput = options.grayscale && components == 3;
    layout.ycck = options.ycck;
    layout.quality = std::clamp(options.quality, 0, 100);
    layout.dpi = options.dpi > 0 ? std::min(options.dpi, 65535) : 0;
    layout.optimizeCoding = options.optimizeCoding;

    const auto* data = reinterpret_cast<const uchar*>(samples.constData());
    Encoder encoder(device);
    if (!encoder.start(layout) ||
        !encoder.writeRows([&](int y) { return data + qint64(y) * rowBytes; }) || !encoder.finish())
        return encoder.failure();
    return {};
}

}  // namespace qrvn::platform
