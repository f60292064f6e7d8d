/*
 * Encodes a QImage as PNG, either into an open device or into a file through writeFileAtomically,
 * which runs the device version. That version converts the picture to one of three 8-bit layouts,
 * collects row pointers and hands them to an Encoder. Encoder's create must succeed before write;
 * when either fails, failure() turns what the callbacks recorded in the shared WriteState into a
 * result.
 */
#include "platform/image/PngWriter.h"

#include "platform/image/GrayConversion.h"

#include <QIODevice>

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <vector>

namespace qrvn::platform {

namespace {

// libpng holds its address as both error and io pointer, so it has to stay in place as long as the
// structs exist.
struct WriteState
{
    QIODevice* device = nullptr;
    // Tells a refusing device from an encoding error, as both arrive through onError.
    bool deviceFailed = false;
    char message[256] = {};
};

// Fatal libpng errors jump back to the setjmp in Encoder::write, whose locals are all
// trivially destructible.
[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    qstrncpy(state->message, message, sizeof state->message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void writeData(png_structp png, png_bytep data, size_t length)
{
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    // A partial write counts as a failure too, since the stream would be left with a gap.
    if (state->device->write(reinterpret_cast<const char*>(data), qint64(length)) !=
        qint64(length)) {
        // Has to be set first: png_error does not return.
        state->deviceFailed = true;
        png_error(png, "the device refused the data");
    }
}

// Without a function of ours libpng would use its default flush, which treats the io pointer as a
// C FILE.
void flushData(png_structp) {}

class Encoder
{
public:
    explicit Encoder(QIODevice& device) { m_state.device = &device; }
    ~Encoder()
    {
        // m_info is null when create() stopped after the first struct.
        if (m_png)
            png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool create()
    {
        m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &m_state, onError, onWarning);
        if (!m_png)
            return false;
        m_info = png_create_info_struct(m_png);
        if (!m_info)
            return false;
        png_set_write_fn(m_png, &m_state, writeData, flushData);
        return true;
    }

    bool write(int width, int height, int colourType, png_uint_32 pixelsPerMetre, png_bytepp rows)
    {
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        // Size, layout and resolution must be set before png_write_info, which writes the chunks
        // that precede the pixels. The rows must hold 8-bit samples in the order colourType
        // announces.
        png_set_IHDR(m_png, m_info, png_uint_32(width), png_uint_32(height), 8, colourType,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (pixelsPerMetre > 0)
            png_set_pHYs(m_png, m_info, pixelsPerMetre, pixelsPerMetre, PNG_RESOLUTION_METER);
        png_write_info(m_png, m_info);
        png_write_image(m_png, rows);
        png_write_end(m_png, nullptr);
        return true;
    }

    ImageWriteResult failure() const
    {
        // Tested first because a device failure leaves a libpng message as well.
        if (m_state.deviceFailed)
            return ImageWriteResult::failure(ImageWriteResult::Status::WriteFailed,
                                             QStringLiteral("cannot write the PNG data"));
        return ImageWriteResult::failure(ImageWriteResult::Status::EncodeFailed,
                                         m_state.message[0]
                                             ? QString::fromLatin1(m_state.message)
                                             : QStringLiteral("cannot start the PNG encoder"));
    }

private:
    WriteState m_state;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

}  // namespace

ImageWriteResult PngWriter::write(const QImage& image, const QString& path,
                                  const PngWriteOptions& options)
{
    // Refused here already, so a null picture never gets as far as the file.
    if (const auto refused = nullPictureRefusal(image))
        return *refused;
    return writeFileAtomically(path,
                               [&](QIODevice& device) { return write(image, device, options); });
}

ImageWriteResult PngWriter::write(const QImage& image, QIODevice& device,
                                  const PngWriteOptions& options)
{
    if (const auto refused = nullPictureRefusal(image))
        return *refused;
    QImage::Format format = QImage::Format_RGB888;
    int colourType = PNG_COLOR_TYPE_RGB;
    switch (options.colour) {
    case PngWriteOptions::Colour::Rgb:
        break;
    case PngWriteOptions::Colour::Rgba:
        format = QImage::Format_RGBA8888;
        colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        break;
    case PngWriteOptions::Colour::Gray:
        format = QImage::Format_Grayscale8;
        colourType = PNG_COLOR_TYPE_GRAY;
        break;
    }
    // libpng reads the rows by colourType, so the pixels must have exactly the matching layout.
    // `source` also keeps them alive while `rows` points into it.
    const QImage source =
        format == QImage::Format_Grayscale8 ? toGrayscale8(image) : image.convertToFormat(format);
    if (source.isNull())
        return ImageWriteResult::failure(ImageWriteResult::Status::InvalidImage,
                                         QStringLiteral("cannot convert the picture"));
    // libpng does not write through the row pointers.
    std::vector<png_bytep> rows(size_t(source.height()));
    for (int y = 0; y < source.height(); ++y)
        rows[size_t(y)] = const_cast<png_bytep>(source.constScanLine(y));
    // PNG stores whole pixels per metre: 300 dpi gives 300 / 0.0254 = 11811.02, written as 11811.
    const auto pixelsPerMetre =
        options.dpi > 0 ? png_uint_32(std::lround(options.dpi / 0.0254)) : png_uint_32(0);

    Encoder encoder(device);
    // A failed create() ends the test, so write never runs without its structs.
    if (!encoder.create() ||
        !encoder.write(source.width(), source.height(), colourType, pixelsPerMetre, rows.data()))
        return encoder.failure();
    return {};
}

}  // namespace qrvn::platform
