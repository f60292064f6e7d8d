/*
 * Checks HeicWriter against libheif itself, in two groups that depend on whether the machine has
 * an HEVC encoder. Without one, writing to a device and to a path must both report NoEncoder; with
 * one, the tests look at file size by quality and at the structure of the file produced. encode()
 * is the common route through an in-memory buffer.
 */
#include "platform/image/HeicWriter.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QPainter>

#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <memory>

namespace qrvn::platform {
namespace {

using Status = ImageWriteResult::Status;

// Whether this machine can encode HEVC decides between the encoding tests and the
// no-encoder contract; libheif's own answer is the reference.
bool libheifCanEncode()
{
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

QImage photoLike()
{
    // The factors make each channel wrap, so there are both slopes and sharp jumps: red is 252 at
    // x = 36 and 3 at x = 37, as 259 & 0xFF is 3. Such detail gives the quality setting something
    // to discard.
    QImage image(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x ^ y) * 3) & 0xFF));
    return image;
}

QByteArray encode(const QImage& image, const HeicWriteOptions& options,
                  ImageWriteResult* result = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const ImageWriteResult r = HeicWriter::write(image, buffer, options);
    if (result)
        *result = r;
    // A failed write gives an empty array, so a caller that passes no `result` can still tell
    // failure by isEmpty().
    return r.ok() ? buffer.data() : QByteArray();
}

TEST(HeicWriterEncoder, WithoutAnEncoderEveryWriteIsNoEncoder)
{
    if (libheifCanEncode())
        GTEST_SKIP() << "this machine has an HEVC encoder";
    test::TempDir dir;
    ImageWriteResult result;
    encode(photoLike(), {}, &result);
    EXPECT_EQ(result.status, Status::NoEncoder);
    EXPECT_EQ(HeicWriter::write(photoLike(), dir.file("out.heic")).status, Status::NoEncoder);
}

TEST(HeicWriterQuality, ChangesTheFileSize)
{
    if (!libheifCanEncode())
        GTEST_SKIP() << "no HEVC encoder here";
    const auto sizeAt = [](int quality) {
        HeicWriteOptions options;
        options.quality = quality;
        ImageWriteResult result;
        const QByteArray bytes = encode(photoLike(), options, &result);
        EXPECT_TRUE(result.ok()) << result.message.toStdString();
        return bytes.size();
    };
    EXPECT_LT(sizeAt(10), sizeAt(60));
    EXPECT_LT(sizeAt(60), sizeAt(95));
    // Out of range: clamped to 100. Below zero: the encoder's default.
    EXPECT_EQ(sizeAt(150), sizeAt(100));
    EXPECT_GT(sizeAt(-1), 0);
}

TEST(HeicWriterOutput, IsAnHeicBrandedFileWithOneOpaqueImage)
{
    if (!libheifCanEncode())
        GTEST_SKIP() << "no HEVC encoder here";
    // Transparent input: the alpha is dropped, not encoded.
    QImage input(40, 30, QImage::Format_ARGB32);
    // Alpha 40 makes the whole input translucent, so an alpha channel carried over would show in
    // the handle check below.
    input.fill(qRgba(10, 200, 30, 40));
    const QByteArray bytes = encode(input, {});
    ASSERT_FALSE(bytes.isEmpty());
    // An ISO media file opens with a four-byte box size, hence the offset of 4: the box type
    // `ftyp` comes next, then the major brand.
    EXPECT_EQ(bytes.mid(4, 8), "ftypheic");
    EXPECT_EQ(
        heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size())),
        heif_filetype_yes_supported);

    // The context reads `bytes` in place, so the array has to outlive it. Being declared later,
    // the context is destroyed first.
    std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(),
                                                               heif_context_free);
    ASSERT_EQ(heif_context_read_from_memory_without_copy(ctx.get(), bytes.constData(),
                                                         size_t(bytes.size()), nullptr)
                  .code,
              heif_error_Ok);
    EXPECT_EQ(heif_context_get_number_of_top_level_images(ctx.get()), 1);
    heif_image_handle* handle = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(ctx.get(), &handle).code, heif_error_Ok);
    EXPECT_FALSE(heif_image_handle_has_alpha_channel(handle));
    EXPECT_EQ(heif_image_handle_get_width(handle), 40);
    EXPECT_EQ(heif_image_handle_get_height(handle), 30);
    heif_image_handle_release(handle);
}

}  // namespace
}  // namespace qrvn::platform
