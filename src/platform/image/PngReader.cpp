/*
 * Turns a PNG stream into a QImage, or only into its header facts, with a libpng read struct made
 * for that call. The public functions meet in decode, which checks the format and reads the chunks
 * before the pixels; a probe stops there. Otherwise it picks a Qt format, checks the byte limit,
 * configures libpng and lets it write straight into the image's scan lines. Pictures over the side
 * limit go to decodeReduced, which passes their rows through a BoxReducer. Decoder's steps build
 * on each other: create, readInfo, configure, the rows, then readEnd.
 */
#include "platform/image/PngReader.h"

#include "platform/image/BoxReducer.h"
#include "platform/image/ImageFileInput.h"

#include <QIODevice>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <new>
#include <vector>

namespace qrvn::platform {

namespace {

// libpng reports fatal errors through the error callback, which jumps back to the setjmp
// of the decoder step that is running. Those steps keep only trivially destructible
// locals, so the jump skips no destructor.
struct ErrorState
{
    // Stays empty until libpng reports an error; message() tests the first byte to see whether
    // there is a text.
    char message[256] = {};
    // Set when the device runs short, so that error() can tell a cut-off file from a damaged one.
    bool truncated = false;
    // Not owned: the caller's device has to outlive the Decoder.
    QIODevice* device = nullptr;
};

[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
    // Copied because libpng's text may not outlive the jump; anything longer than 255 bytes is cut
    // and still terminated.
    qstrncpy(state->message, message, sizeof state->message);
    png_longjmp(png, 1);
}

// Having a handler at all keeps libpng from printing warnings to standard error; decoding simply
// goes on.
void onWarning(png_structp, png_const_charp) {}

void readData(png_structp png, png_bytep data, size_t length)
{
    // The io pointer and the error pointer are the same ErrorState, so a short read leaves its
    // mark where error() looks.
    auto* state = static_cast<ErrorState*>(png_get_io_ptr(png));
    // A device error gives -1 and an early end gives a smaller count; both are taken as
    // truncation.
    if (state->device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length)) {
        state->truncated = true;
        png_error(png, "the data ends before the picture does");
    }
}

// Owns the libpng structs. Each step from readInfo on sets its own setjmp point, because a jump
// into a function that has already returned is undefined; a point set once in create() would be
// stale by the next call.
class Decoder
{
public:
    explicit Decoder(QIODevice& device) { m_state.device = &device; }
    ~Decoder()
    {
        // m_info is still null when create() got no further than the first struct.
        if (m_png)
            png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool create()
    {
        // libpng keeps the address of m_state, which ties the structs to this object; a copy would
        // report into the wrong state and free them twice.
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_state, onError, onWarning);
        if (!m_png)
            return false;
        m_info = png_create_info_struct(m_png);
        if (!m_info)
            return false;
        png_set_read_fn(m_png, &m_state, readData);
        return true;
    }

    bool readInfo()
    {
        // Control comes back here with a nonzero value when a libpng call below fails.
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        // Reads up to the first image data chunk, so size, colour type, pHYs and tRNS are known
        // before any pixel is decompressed.
        png_read_info(m_png, m_info);
        return true;
    }

    // Sets up the transformations that give the layouts promised in the header and
    // returns the bytes per decoded row (0 on error).
    size_t configure(bool expandToRgba, bool addFiller, bool sixteen)
    {
        if (setjmp(png_jmpbuf(m_png)))
            return 0;
        const int colourType = png_get_color_type(m_png, m_info);
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(m_png);
        if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(m_png, m_info) < 8)
            png_set_expand_gray_1_2_4_to_8(m_png);
        // tRNS holds either alphas for palette entries or one transparent colour. Both become a
        // full alpha channel, which is why infoOf counts the chunk as transparency.
        if (png_get_valid(m_png, m_info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(m_png);
        // Palette files carry the colour bit too, so only the gray types are widened here.
        if (expandToRgba && !(colourType & PNG_COLOR_MASK_COLOR))
            png_set_gray_to_rgb(m_png);
        if (addFiller)
            png_set_filler(m_png, sixteen ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // PNG stores 16-bit samples high byte first.
        if (sixteen)
            png_set_swap(m_png);  // Qt's 16-bit formats hold native-endian samples
#endif
        // Lets libpng merge the passes of an interlaced file into full rows; it has to be
        // requested before the info is updated.
        png_set_interlace_handling(m_png);
        // Applies the requests above to the info struct. Only after this does the row size
        // describe the decoded layout, which the callers compare with their own sum.
        png_read_update_info(m_png, m_info);
        return png_get_rowbytes(m_png, m_info);
    }

    bool readImage(png_bytepp rows)
    {
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        // Runs all passes, so it needs a pointer for every row of the picture, interlaced or not.
        png_read_image(m_png, rows);
        return true;
    }

    bool readRow(png_bytep row)
    {
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        // One call completes a row only in a file without interlacing, the one case in which
        // decodeReduced uses it.
        png_read_row(m_png, row, nullptr);
        return true;
    }

    bool readEnd()
    {
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        png_read_end(m_png, nullptr);
        return true;
    }

    png_structp png() const
    {
        return m_png;
    }
    png_infop info() const
    {
        return m_info;
    }
    ImageReadError error() const
    {
        // Only a short read in readData counts as Truncated; every other failure comes out as
        // Corrupt.
        return m_state.truncated ? ImageReadError::Truncated : ImageReadError::Corrupt;
    }
    QString message() const
    {
        return m_state.message[0] ? QString::fromLatin1(m_state.message)
                                  : QStringLiteral("cannot start the PNG decoder");
    }

private:
    ErrorState m_state;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// Has to run after readInfo and before configure: png_read_update_info rewrites colour type and
// depth to the transformed layout, so a palette file would then show up as RGB.
PngInfo infoOf(png_structp png, png_infop info)
{
    PngInfo out;
    // PNG limits both sides to 2^31 - 1, so the casts to int keep the value.
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    out.bitDepth = png_get_bit_depth(png, info);
    switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
        out.colourType = PngInfo::ColourType::Gray;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        out.colourType = PngInfo::ColourType::GrayAlpha;
        break;
    case PNG_COLOR_TYPE_RGB:
        out.colourType = PngInfo::ColourType::Rgb;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        out.colourType = PngInfo::ColourType::RgbAlpha;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        out.colourType = PngInfo::ColourType::Palette;
        break;
    default:
        break;
    }
    out.hasTransparency = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) ||
                          png_get_valid(png, info, PNG_INFO_tRNS);
    out.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_uint_32 xppm = 0, yppm = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER) {
        // An inch is 0.0254 m: 11811 pixels per metre give 299.9994 dots per inch.
        out.xDpi = xppm * 0.0254;
        out.yDpi = yppm * 0.0254;
    }
    return out;
}

// One decoded row (channels samples per pixel, 8 or 16 bits) as the reducer's values; with
// alpha (the last channel) the colours are premultiplied, so that what is transparent lends
// no colour to the average.
void unpackRow(const png_byte* row, size_t samples, int channels, bool sixteen, quint16* out)
{
    for (size_t i = 0; i < samples; ++i)
        out[i] = sixteen ? reinterpret_cast<const quint16*>(row)[i] : quint16(row[i]);
    // Four channels is the only layout with alpha; gray and RGB rows are finished here.
    if (channels != 4)
        return;
    const quint32 max = sixteen ? 0xffff : 0xff;
    for (size_t i = 0; i < samples; i += 4) {
        const quint32 alpha = out[i + 3];
        // Adding max / 2 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 =
        // 100. The largest 16-bit sum, 65535 * 65535 + 32767, still fits in quint32.
        for (size_t c = i; c < i + 3; ++c)
            out[c] = quint16((out[c] * alpha + max / 2) / max);
    }
}

// Decodes a picture whose longer side exceeds `maxSide` into its reduced size, a row at a
// time (see PngReadOptions).
PngReadResult decodeReduced(Decoder& decoder, PngReadResult result, qint64 maxBytes, int maxSide)
{
    const PngInfo& info = result.info;
    const bool sixteen = info.bitDepth == 16;
    const bool gray = !info.isRgb();
    const bool alpha = info.hasTransparency;
    // Gray with alpha counts as four channels because configure widens it to RGB.
    const int channels = alpha ? 4 : gray ? 1 : 3;
    QImage::Format format;
    // The premultiplied formats match the rows that unpackRow makes.
    if (alpha)
        format =
            sixteen ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA8888_Premultiplied;
    else if (gray)
        format = sixteen ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    else
        format = sixteen ? QImage::Format_RGBX64 : QImage::Format_RGB888;

    // The 64-bit copies keep the products below from overflowing int.
    const qint64 width = info.width;
    const qint64 height = info.height;
    // The byte limit below measures only the reduced picture, so the source has a cap of its own.
    if (width * height > BoxReducer::kMaxSourcePixels)
        return ImageFileInput::fail(result, ImageReadError::TooLarge,
                                    ImageFileInput::exceedsLimitMessage(info.width, info.height));
    const QSize size = BoxReducer::reducedSize(width, height, maxSide);
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // A reduced RGB888 picture of 1000 x 500 needs 1000 * 500 * 24 / 8 = 1,500,000 bytes.
    if (qint64(size.width()) * size.height() * depth / 8 > maxBytes)
        return ImageFileInput::fail(
            result, ImageReadError::TooLarge,
            ImageFileInput::exceedsLimitMessage(size.width(), size.height()));

    const size_t samples = size_t(width) * size_t(channels);
    // No filler even when the target is RGBX64: the reducer is told three channels for RGB, and a
    // fourth sample would shift every pixel after the first.
    const size_t rowBytes = decoder.configure(gray && alpha, false, sixteen);
    if (rowBytes == 0)
        return ImageFileInput::fail(result, decoder.error(), decoder.message());
    // unpackRow reads `samples` values from each row, so a shorter row would make it run past the
    // buffer.
    if (rowBytes != samples * (sixteen ? 2 : 1))
        return ImageFileInput::fail(result, ImageReadError::Unsupported,
                                    QStringLiteral("unexpected decoder output"));
    // Interlaced rows arrive in passes over the whole picture: it is held whole meanwhile.
    const size_t heldRows = info.interlaced ? size_t(height) : 1;
    // The held rows have the source's size and can far exceed the reduced picture checked above.
    if (info.interlaced && qint64(rowBytes) * height > maxBytes)
        return ImageFileInput::fail(result, ImageReadError::TooLarge,
                                    ImageFileInput::exceedsLimitMessage(info.width, info.height));

    // The vectors throw when memory runs out, while QImage comes back null; both end as TooLarge.
    try {
        QImage image(size, format);
        if (image.isNull())
            return ImageFileInput::fail(
                result, ImageReadError::TooLarge,
                ImageFileInput::cannotAllocateMessage(size.width(), size.height()));
        // The sink is tied to `image`, so the image is moved into the result only after the last
        // row has been added.
        BoxReducer reducer(width, height, size.width(), size.height(), channels,
                           BoxReducer::imageSink(image, channels, sixteen));
        // These vectors are out of reach of libpng's jumps, which land in the Decoder step called
        // from here and never cross this frame.
        std::vector<png_byte> held(rowBytes * heldRows);
        std::vector<quint16> values(samples);
        auto addRow = [&](const png_byte* row) {
            unpackRow(row, samples, channels, sixteen, values.data());
            reducer.addRow(values.data());
        };
        if (info.interlaced) {
            std::vector<png_bytep> rows(heldRows);
            for (size_t y = 0; y < heldRows; ++y)
                rows[y] = held.data() + y * rowBytes;
            if (!decoder.readImage(rows.data()))
                return ImageFileInput::fail(result, decoder.error(), decoder.message());
            // No row is complete before the last pass, so averaging starts only now.
            for (png_bytep row : rows)
                addRow(row);
        } else {
            for (qint64 y = 0; y < height; ++y) {
                // The one-row buffer is overwritten on each turn; addRow has already copied its
                // samples into `values`.
                if (!decoder.readRow(held.data()))
                    return ImageFileInput::fail(result, decoder.error(), decoder.message());
                addRow(held.data());
            }
        }
        // The result is ignored: all rows have been averaged by now.
        decoder.readEnd();
        if (info.xDpi > 0 && info.yDpi > 0)
            ImageFileInput::setDotsPerInch(image, info.xDpi, info.yDpi);
        result.image = std::move(image);
        return result;
    } catch (const std::bad_alloc&) {
        return ImageFileInput::fail(result, ImageReadError::TooLarge,
                                    ImageFileInput::cannotAllocateMessage(info.width, info.height));
    }
}

PngReadResult decode(QIODevice& device, const PngReadOptions& options, bool pixels)
{
    const qint64 maxBytes = options.maxDecodedBytes;
    PngReadResult result;
    // Comes before libpng touches the data, so another kind of file is reported as such and not as
    // a broken PNG.
    if (!ImageFileInput::checkFormat(device, ImageFormatSniffer::Format::Png, result))
        return result;

    Decoder decoder(device);
    // readInfo needs the structs, so it runs only when create() succeeded.
    if (!decoder.create() || !decoder.readInfo())
        return ImageFileInput::fail(result, decoder.error(), decoder.message());
    result.info = infoOf(decoder.png(), decoder.info());
    if (!pixels)
        return result;

    const PngInfo& info = result.info;
    // A picture exactly at the limit stays on this path and keeps straight alpha; a reduced one
    // gets premultiplied alpha.
    if (options.maxSide > 0 && std::max(info.width, info.height) > options.maxSide)
        return decodeReduced(decoder, result, maxBytes, options.maxSide);
    const bool sixteen = info.bitDepth == 16;
    const bool gray = !info.isRgb();
    const bool alpha = info.hasTransparency;
    QImage::Format format;
    int bytesPerPixel;
    bool addFiller = false;
    // Gray with transparency fails this test and takes the RGBA branch; configure is then asked to
    // widen it.
    if (gray && !alpha) {
        format = sixteen ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
        bytesPerPixel = sixteen ? 2 : 1;
    } else if (alpha) {
        format = sixteen ? QImage::Format_RGBA64 : QImage::Format_RGBA8888;
        bytesPerPixel = sixteen ? 8 : 4;
    } else if (sixteen) {
        format = QImage::Format_RGBX64;
        bytesPerPixel = 8;
        // RGBX64 has four samples a pixel but the file only three, so libpng has to supply an
        // opaque fourth.
        addFiller = true;
    } else {
        format = QImage::Format_RGB888;
        bytesPerPixel = 3;
    }

    // Checked before the raster is allocated: 20000 x 20000 in RGB888 needs 1,200,000,000 bytes,
    // over the default limit of 1,073,741,824.
    const qint64 bytes = qint64(info.width) * info.height * bytesPerPixel;
    if (bytes > maxBytes)
        return ImageFileInput::fail(result, ImageReadError::TooLarge,
                                    ImageFileInput::exceedsLimitMessage(info.width, info.height));

    const size_t rowBytes = decoder.configure(gray && alpha, addFiller, sixteen);
    if (rowBytes == 0)
        return ImageFileInput::fail(result, decoder.error(), decoder.message());
    // libpng writes rowBytes into each scan line, so a larger value could run past the image's
    // rows.
    if (rowBytes != size_t(info.width) * size_t(bytesPerPixel))
        return ImageFileInput::fail(result, ImageReadError::Unsupported,
                                    QStringLiteral("unexpected decoder output"));

    QImage image(info.width, info.height, format);
    if (image.isNull())
        return ImageFileInput::fail(result, ImageReadError::TooLarge,
                                    ImageFileInput::cannotAllocateMessage(info.width, info.height));
    std::vector<png_bytep> rows(size_t(info.height));
    // Asking for each line allows for Qt's padding to four bytes: three RGB888 pixels take 9 bytes
    // in a 12-byte line.
    for (int y = 0; y < info.height; ++y)
        rows[size_t(y)] = image.scanLine(y);
    if (!decoder.readImage(rows.data()))
        return ImageFileInput::fail(result, decoder.error(), decoder.message());
    // Every row is there; damage in the chunks after the pixels does not spoil them.
    decoder.readEnd();

    if (info.xDpi > 0 && info.yDpi > 0)
        ImageFileInput::setDotsPerInch(image, info.xDpi, info.yDpi);
    result.image = std::move(image);
    return result;
}

PngReadResult decodeFile(const QString& path, const PngReadOptions& options, bool pixels)
{
    return ImageFileInput::decodeFile(
        path, [&](QIODevice& file) { return decode(file, options, pixels); });
}

}  // namespace

PngReadResult PngReader::read(const QString& path, const PngReadOptions& options)
{
    return decodeFile(path, options, true);
}

PngReadResult PngReader::read(QIODevice& device, const PngReadOptions& options)
{
    return decode(device, options, true);
}

PngReadResult PngReader::probe(const QString& path)
{
    // Default options are enough, since decode returns before it applies a limit.
    return decodeFile(path, PngReadOptions(), false);
}

PngReadResult PngReader::probe(QIODevice& device)
{
    return decode(device, PngReadOptions(), false);
}

}  // namespace qrvn::platform
