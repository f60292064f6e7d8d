/*
 * Encodes a picture as HEVC with libheif: its pixels become packed 8-bit RGB, are copied row by
 * row into a libheif image and encoded into a context, which is then written to a device through a
 * callback. The path overload runs the device overload inside writeFileAtomically, so both share
 * one encoding route. Each libheif object goes into a unique_ptr as soon as it is obtained, so an
 * early return releases whatever exists by then.
 */
#include "platform/image/HeicWriter.h"

#include <QIODevice>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace qrvn::platform {

namespace {

// Registers libheif's codecs once, thread-safely. Never undone: the process owns it.
void initialiseLibheif()
{
    // A function-local static is initialised once even when several threads arrive together: the
    // others wait until the lambda has finished, so no caller gets past this line before heif_init
    // has run.
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
}

struct ContextDeleter
{
    void operator()(heif_context* p) const { heif_context_free(p); }
};
struct EncoderDeleter
{
    void operator()(heif_encoder* p) const { heif_encoder_release(p); }
};
struct ImageDeleter
{
    void operator()(heif_image* p) const { heif_image_release(p); }
};

// Travels through libheif as the callback's untyped user data. The flag lets write() tell a
// refusal by the device from an error of libheif itself.
struct WriteState
{
    QIODevice* device = nullptr;
    bool failed = false;
};

heif_error writeToDevice(heif_context*, const void* data, size_t size, void* userdata)
{
    auto* state = static_cast<WriteState*>(userdata);
    // A short write counts as a failure too: if 4096 bytes are offered and 1000 accepted, the
    // stream has a gap. The -1 of a failed write is caught by the same comparison.
    if (state->device->write(static_cast<const char*>(data), qint64(size)) != qint64(size)) {
        state->failed = true;
        return {heif_error_Encoding_error, heif_suberror_Cannot_write_output_data,
                "the device refused the data"};
    }
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

QString messageOf(const heif_error& error)
{
    return error.message ? QString::fromUtf8(error.message) : QStringLiteral("libheif error");
}

}  // namespace

bool HeicWriter::encoderAvailable()
{
    initialiseLibheif();
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

namespace {

// What both write()s refuse before any work: a null picture, a library without an encoder.
std::optional<ImageWriteResult> refusal(const QImage& image)
{
    // The picture is tested first, so a null one gives InvalidImage even where the encoder is
    // missing as well.
    if (const auto refused = nullPictureRefusal(image))
        return refused;
    if (!HeicWriter::encoderAvailable())
        return ImageWriteResult::failure(ImageWriteResult::Status::NoEncoder,
                                         QStringLiteral("libheif has no HEVC encoder"));
    return std::nullopt;
}

}  // namespace

ImageWriteResult HeicWriter::write(const QImage& image, const QString& path,
                                   const HeicWriteOptions& options)
{
    // Refusing here keeps writeFileAtomically from creating a temporary file for nothing. The
    // device overload tests again because it can be called directly.
    if (const auto refused = refusal(image))
        return *refused;
    return writeFileAtomically(path,
                               [&](QIODevice& device) { return write(image, device, options); });
}

ImageWriteResult HeicWriter::write(const QImage& image, QIODevice& device,
                                   const HeicWriteOptions& options)
{
    using Status = ImageWriteResult::Status;
    if (const auto refused = refusal(image))
        return *refused;
    // RGB888 stores the bytes in R, G, B order, the layout of libheif's interleaved RGB, so rows
    // can be copied without touching single pixels.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return ImageWriteResult::failure(Status::InvalidImage,
                                         QStringLiteral("cannot convert the picture"));

    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context)
        return ImageWriteResult::failure(Status::EncodeFailed,
                                         QStringLiteral("cannot create a HEIF context"));
    heif_encoder* rawEncoder = nullptr;
    heif_error error =
        heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder);
    // Wrapped before the error is looked at, so that an encoder is released on the failure path
    // too. Being declared after the context, it is also released before it.
    std::unique_ptr<heif_encoder, EncoderDeleter> encoder(rawEncoder);
    if (error.code != heif_error_Ok || !encoder)
        return ImageWriteResult::failure(Status::NoEncoder, messageOf(error));
    // A quality of 150 is passed on as 100, while -1 skips the call and leaves the encoder's own
    // setting.
    if (options.quality >= 0) {
        error = heif_encoder_set_lossy_quality(encoder.get(), std::min(options.quality, 100));
        if (error.code != heif_error_Ok)
            return ImageWriteResult::failure(Status::EncodeFailed, messageOf(error));
    }

    heif_image* rawImage = nullptr;
    error = heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                              heif_chroma_interleaved_RGB, &rawImage);
    std::unique_ptr<heif_image, ImageDeleter> heifImage(rawImage);
    if (error.code != heif_error_Ok)
        return ImageWriteResult::failure(Status::EncodeFailed, messageOf(error));
    // Interleaved RGB uses a single plane for all three channels; the width is in pixels and the 8
    // is the bits per channel, not per pixel.
    error = heif_image_add_plane(heifImage.get(), heif_channel_interleaved, rgb.width(),
                                 rgb.height(), 8);
    if (error.code != heif_error_Ok)
        return ImageWriteResult::failure(Status::EncodeFailed, messageOf(error));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(heifImage.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return ImageWriteResult::failure(Status::EncodeFailed,
                                         QStringLiteral("cannot fill the HEIF image"));
    // Only the pixel bytes are copied, because the two sides may pad their rows differently. At
    // width 5 a row has 15 bytes, but QImage starts its rows 16 apart and libheif starts them
    // `stride` apart. Copying the picture as one block would shear it.
    const size_t rowBytes = size_t(rgb.width()) * 3;
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), rowBytes);

    // The coded picture stays in the context, so an encoding failure leaves the device without a
    // single byte written.
    error =
        heif_context_encode_image(context.get(), heifImage.get(), encoder.get(), nullptr, nullptr);
    if (error.code != heif_error_Ok)
        return ImageWriteResult::failure(Status::EncodeFailed, messageOf(error));

    WriteState state;
    state.device = &device;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = writeToDevice;
    error = heif_context_write(context.get(), &writer, &state);
    // Tested before error.code: a refusal by the device can come back as a libheif error as well
    // and would then be reported as EncodeFailed instead of WriteFailed.
    if (state.failed)
        return ImageWriteResult::failure(Status::WriteFailed,
                                         QStringLiteral("cannot write the HEIC data"));
    if (error.code != heif_error_Ok)
        return ImageWriteResult::failure(Status::EncodeFailed, messageOf(error));
    return {};
}

}  // namespace qrvn::platform
