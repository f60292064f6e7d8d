/*
 * Turns one page of a TIFF file at a time into a QImage, at full size or averaged down to a
 * maximum side. Opening a file or choosing a page fills m_page from the tags, and the read methods
 * then work from that copy. Pages in a plain gray or RGB layout go through libtiff's scanline or
 * tile calls, the rest through its slower RGBA interface. Before decoding, a page is selected
 * afresh if it was decoded before, and its data table is checked against the file size. Failures
 * end in fail(), which keeps the message in m_error.
 */
#include "platform/image/TiffReader.h"

#include "platform/image/BoxReducer.h"
#include "platform/image/TiffHandle.h"

#include <QFileInfo>
#include <QRgba64>
#include <QStringDecoder>
#include <QSysInfo>
#include <QtEndian>

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace qrvn::platform {

namespace {

// How a page is decoded without libtiff's RGBA interface.
enum class Layout { Unsupported, Mono, Gray8, Gray16, Rgb8, Rgba8, Rgb16, Rgba16 };

// Result of nativeLayout(). Test `layout`, not `channels`, to see whether a page can be decoded
// directly: 4-bit gray, for instance, leaves channels at 1 with layout Unsupported.
struct NativeLayout
{
    Layout layout = Layout::Unsupported;
    bool minIsWhite = false;     // gray stored with 0 = white
    bool premultiplied = false;  // associated alpha
    int channels = 0;
};

// Sorts a page into a layout the row decoder can handle. Each early return leaves Unsupported in
// place, which sends readNative() and readReduced() to the RGBA interface instead of failing.
// Needs m_page and the selected directory to agree, so callers run it after rewindPage().
NativeLayout nativeLayout(TIFF* tif, const TiffPageInfo& page)
{
    NativeLayout n;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (sampleFormat != SAMPLEFORMAT_UINT)
        return n;
    const int bps = page.bitsPerSample;
    const int spp = page.samplesPerPixel;
    // Gray is settled before the planar test because with one sample per pixel, separate and
    // contiguous planes hold the same bytes.
    if ((page.photometric == PHOTOMETRIC_MINISWHITE ||
         page.photometric == PHOTOMETRIC_MINISBLACK) &&
        spp == 1) {
        n.minIsWhite = page.photometric == PHOTOMETRIC_MINISWHITE;
        n.channels = 1;
        n.layout = bps == 1    ? Layout::Mono
                   : bps == 8  ? Layout::Gray8
                   : bps == 16 ? Layout::Gray16
                               : Layout::Unsupported;
        return n;
    }
    if (page.planarConfig != PLANARCONFIG_CONTIG)
        return n;
    // JPEG-compressed YCbCr comes out of the codec as RGB (set in readPageInfo()).
    const bool jpegYCbCr = page.photometric == PHOTOMETRIC_YCBCR &&
                           page.compression == COMPRESSION_JPEG && spp == 3 && bps == 8;
    if (page.photometric != PHOTOMETRIC_RGB && !jpegYCbCr)
        return n;
    if (bps != 8 && bps != 16)
        return n;
    if (spp == 3) {
        n.channels = 3;
        n.layout = bps == 8 ? Layout::Rgb8 : Layout::Rgb16;
        return n;
    }
    // A fourth sample counts as alpha only when the file says so. Without exactly one extra sample
    // tagged as associated or unassociated alpha, the page goes to the RGBA interface. `types`
    // points into libtiff's own memory and must not be freed.
    if (spp == 4) {
        uint16_t count = 0;
        uint16_t* types = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) || count != 1)
            return n;
        if (types[0] != EXTRASAMPLE_ASSOCALPHA && types[0] != EXTRASAMPLE_UNASSALPHA)
            return n;
        n.premultiplied = types[0] == EXTRASAMPLE_ASSOCALPHA;
        n.channels = 4;
        n.layout = bps == 8 ? Layout::Rgba8 : Layout::Rgba16;
    }
    return n;
}

// Pixel format of the full-size picture for a layout. Inverted gray has no format of its own: a
// bilevel page gets a swapped colour table in readNative(), and deeper gray has its values
// inverted while it is copied.
QImage::Format imageFormat(const NativeLayout& n)
{
    switch (n.layout) {
    case Layout::Mono:
        return QImage::Format_Mono;
    case Layout::Gray8:
        return QImage::Format_Grayscale8;
    case Layout::Gray16:
        return QImage::Format_Grayscale16;
    case Layout::Rgb8:
        return QImage::Format_RGB888;
    case Layout::Rgba8:
        return n.premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
    // Three 16-bit samples go into a four-channel format, so a row cannot be copied as it is;
    // readNative() widens each pixel.
    case Layout::Rgb16:
        return QImage::Format_RGBX64;
    case Layout::Rgba16:
        return n.premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64;
    case Layout::Unsupported:
        break;
    }
    return QImage::Format_Invalid;
}

// Bytes a QImage of this size and depth needs.
qint64 imageBytes(qint64 width, qint64 height, int depth)
{
    // Rows are padded to whole 32-bit words, as QImage does. A 10 x 3 picture at 24 bits has 240
    // bits a row, (240 + 31) / 32 = 8 words or 32 bytes, so 96 bytes in all.
    return ((width * depth + 31) / 32) * 4 * height;
}

QString copyrightText(const char* text)
{
    const QByteArray bytes(text);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(bytes);
    if (utf8.hasError())
        decoded = QString::fromLatin1(bytes);
    return decoded;
}

// Gives no value for a missing, non-finite, zero or negative resolution, or for one without a
// unit, so callers never divide by a useless number. Per-centimetre values are rounded to two
// decimals to undo conversion noise: 118.11 x 2.54 = 299.9994 becomes 300.
std::optional<double> toDpi(bool present, float value, uint16_t unit)
{
    if (!present || !std::isfinite(value) || value <= 0.0f || unit == RESUNIT_NONE)
        return std::nullopt;
    if (unit == RESUNIT_CENTIMETER)
        return std::round(double(value) * 2.54 * 100.0) / 100.0;
    return double(value);
}

// The RGBA interface premultiplies unassociated alpha for colour pages but passes gray
// pages' alpha through as it is.
bool rasterIsPremultiplied(const TIFFRGBAImage& rgba)
{
    const bool gray =
        rgba.photometric == PHOTOMETRIC_MINISWHITE || rgba.photometric == PHOTOMETRIC_MINISBLACK;
    return !(gray && rgba.alpha == EXTRASAMPLE_UNASSALPHA);
}

// The RGBA interface's raster words hold R in the low byte; as bytes in memory that is
// R, G, B, A on little-endian machines, which is what the RGBA8888 formats expect.
void rasterToBytes(uint32_t* raster, size_t count)
{
    // Only big-endian machines need the swap; on little-endian ones the bytes already lie in R, G,
    // B, A order and the function does nothing.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (size_t i = 0; i < count; ++i)
            raster[i] = qbswap(raster[i]);
    }
}

}  // namespace

// The handle object exists for the reader's whole life, open or not, so the other methods use
// m_handle without a null check.
TiffReader::TiffReader() : m_handle(std::make_unique<TiffHandle>()) {}

TiffReader::~TiffReader() = default;

bool TiffReader::isOpen() const
{
    return m_handle->isOpen();
}

QStringList TiffReader::warnings() const
{
    return m_handle->warnings();
}

// Records the message and returns false, so that bool methods can end with `return fail(...)`.
// Methods returning an optional call it and then return std::nullopt themselves.
bool TiffReader::fail(const QString& message)
{
    m_error = message;
    return false;
}

// Leaves m_error alone, so the reason for a failed open() is still there after the file has been
// closed.
void TiffReader::close()
{
    m_handle->close();
    m_path.clear();
    m_directoryCount = 0;
    m_current = 0;
    m_page = {};
}

// Closes the file already open first, so a failed open() leaves nothing open rather than the
// previous file. The first page must be readable too: if its tags are rejected, the whole open
// fails.
bool TiffReader::open(const QString& path)
{
    close();
    m_error.clear();
    // "m": no memory mapping, so a file truncated while it is read gives a read error
    // rather than a bus error.
    if (!m_handle->open(path, "rm", m_maxDecodedBytes))
        return fail(m_handle->errorText(QStringLiteral("Cannot open the TIFF file")));
    m_path = path;
    // The size is taken once here; checkImageData() measures each strip and tile against it.
    m_fileSize = QFileInfo(path).size();
    m_directoryCount =
        static_cast<int>(std::min<tdir_t>(TIFFNumberOfDirectories(m_handle->get()), INT_MAX));
    m_current = 0;
    if (!readPageInfo()) {
        const QString error = m_error;
        close();
        m_error = error;
        return false;
    }
    return true;
}

// Selects a page by zero-based index; messages count from one. If the page cannot be loaded, the
// previous one is selected again, so the reader stays usable and m_page still describes the
// current directory.
bool TiffReader::setDirectory(int index)
{
    if (!callOnOpenFile())
        return false;
    // The index is widened before 1 is added because INT_MAX + 1 would overflow an int.
    if (index < 0 || index >= m_directoryCount)
        return fail(QStringLiteral("The file has no page %1").arg(qint64(index) + 1));
    // Drops messages from earlier pages, so that warnings() speaks of the page being selected and
    // errorText() cannot pick up an old error.
    m_handle->clearMessages();
    TIFF* tif = m_handle->get();
    if (!TIFFSetDirectory(tif, static_cast<tdir_t>(index))) {
        const QString error =
            m_handle->errorText(QStringLiteral("Cannot read page %1").arg(qint64(index) + 1));
        TIFFSetDirectory(tif, static_cast<tdir_t>(m_current));
        // Going back to the old directory also needs its codec settings again, which
        // readPageInfo() applies. It may overwrite m_error, so the first error is held in `error`
        // and set last.
        readPageInfo();
        return fail(error);
    }
    const int previous = m_current;
    m_current = index;
    if (!readPageInfo()) {
        const QString error = m_error;
        m_current = previous;
        TIFFSetDirectory(tif, static_cast<tdir_t>(previous));
        readPageInfo();
        return fail(error);
    }
    return true;
}

// Copies the tags of the selected directory into m_page and prepares the codec. It has to follow
// every TIFFSetDirectory(). m_page is assigned only at the end, so a rejected page leaves the
// former values whole.
bool TiffReader::readPageInfo()
{
    TIFF* tif = m_handle->get();
    TiffPageInfo info;
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // A missing size tag leaves zero and is refused here as well. The upper bound makes the casts
    // to int below lossless, and later code relies on both sides being at least 1.
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return fail(
            QStringLiteral("The page has an invalid size (%1 x %2 pixels)").arg(width).arg(height));
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);

    uint16_t value = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &value);
    info.bitsPerSample = value;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &value);
    info.samplesPerPixel = value;
    // Photometric has no default in TIFF, so -1 marks a missing tag. It matches no PHOTOMETRIC
    // constant, and nativeLayout() then reports Unsupported.
    info.photometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &value) ? int(value) : -1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &value);
    info.compression = value;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &value);
    info.planarConfig = value;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &value);
    info.orientation = value;
    info.tiled = TIFFIsTiled(tif) != 0;

    uint16_t unit = RESUNIT_INCH;  // the TIFF default when the tag is missing
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    float x = 0.0f;
    float y = 0.0f;
    const bool hasX = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) != 0;
    const bool hasY = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) != 0;
    info.xDpi = toDpi(hasX, x, unit);
    info.yDpi = toDpi(hasY, y, unit);

    char* copyright = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COPYRIGHT, &copyright) && copyright)
        info.copyright = copyrightText(copyright);

    // Makes the JPEG codec hand out full RGB samples instead of subsampled YCbCr, which
    // nativeLayout() counts on when it treats such a page as Rgb8. Selecting a directory sets the
    // codec up anew, so this is lost unless it is applied each time.
    if (info.compression == COMPRESSION_JPEG && info.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    m_page = info;
    // A freshly selected page can be decoded without another TIFFSetDirectory(); see rewindPage().
    m_decoded = false;
    return true;
}

// First step of the public calls that report through m_error: forgets the error of the call
// before, then refuses to go on without an open file.
bool TiffReader::callOnOpenFile()
{
    m_error.clear();
    return isOpen() || fail(QStringLiteral("No TIFF file is open"));
}

// libtiff's scanline, tile and RGBA interfaces share per-directory decoding state that one
// leaves unfit for the other (a strip read to its end, for one), so a page decoded before
// is selected afresh.
bool TiffReader::rewindPage()
{
    // The flag is set before the decoding starts, so a decode that fails halfway also causes a
    // fresh selection next time.
    if (!m_decoded) {
        m_decoded = true;
        return true;
    }
    m_handle->clearError();
    if (!TIFFSetDirectory(m_handle->get(), static_cast<tdir_t>(m_current)))
        return fail(m_handle->errorText(QStringLiteral("Cannot read page %1").arg(m_current + 1)));
    if (!readPageInfo())
        return false;
    // readPageInfo() has just cleared the flag, yet the caller is about to decode, so it is set
    // again. If a step above fails, the flag is still true or the page is unread, and the next
    // call tries again.
    m_decoded = true;
    return true;
}

// Refuses a page whose strips or tiles point past the end of the file, or that has no
// image data at all, before any page-sized buffer is allocated.
std::optional<QByteArray> TiffReader::readRawCcittG4()
{
    // Hands out the page's Group 4 data still compressed, for a caller that can use the stream as
    // it is. An empty result means that the page does not qualify or could not be read, and the
    // caller has to decode it instead.
    if (!isOpen())
        return std::nullopt;
    TIFF* tif = m_handle->get();
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    uint32_t options = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_GROUP4OPTIONS, &options);
    // The data must form one plain stream. Each strip is encoded by itself, so several strips
    // cannot simply be joined, and raw reads do not reverse the bits of the other fill order.
    // checkImageData() comes last, so a page of another kind is turned away before its data table
    // is looked at.
    if (m_page.compression != COMPRESSION_CCITTFAX4 || !m_page.isBilevel() || m_page.tiled ||
        fillOrder != FILLORDER_MSB2LSB || (options & GROUP4OPT_UNCOMPRESSED) != 0 ||
        TIFFNumberOfStrips(tif) != 1 || !checkImageData())
        return std::nullopt;
    const uint64_t bytes = TIFFGetStrileByteCount(tif, 0);
    if (bytes == 0 || bytes > uint64_t(m_maxDecodedBytes))
        return std::nullopt;
    QByteArray data;
    try {
        data.resize(qsizetype(bytes));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const tmsize_t read = TIFFReadRawStrip(tif, 0, data.data(), tmsize_t(bytes));
    // A short read counts as a failure like an error code does, so a partial stream is never
    // returned.
    if (read != tmsize_t(bytes))
        return std::nullopt;
    return data;
}

// Walks the strip or tile table without decoding anything. Compressed data can only be checked for
// lying inside the file; damage within it shows up later, in the decoding calls.
bool TiffReader::checkImageData()
{
    TIFF* tif = m_handle->get();
    const uint32_t count = m_page.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (count == 0)
        return fail(QStringLiteral("The page holds no image data"));
    const auto fileSize = static_cast<uint64_t>(m_fileSize);
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        int err = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &err);
        // The count is looked up only if the offset was read, and both calls report through the
        // same `err`, so the one test below covers both.
        const uint64_t bytes = err ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &err);
        if (err)
            return fail(m_handle->errorText(QStringLiteral("Cannot read the page's data table")));
        // libtiff cannot decode a strip or tile without data either; say so up front.
        if (bytes == 0)
            return fail(QStringLiteral("The file is truncated: part of the page's data is "
                                       "missing"));
        // Written as a subtraction because offset + bytes could wrap around for a damaged table.
        // With a file of 1000 bytes, offset 900 and 200 bytes, 200 > 100 is refused. The first
        // test keeps the subtraction from going below zero.
        if (offset > fileSize || bytes > fileSize - offset)
            return fail(QStringLiteral("The file is truncated: the page's data ends past the "
                                       "end of the file"));
        total += bytes;
    }
    // Without compression the decoded size is known in advance. A striped 100 x 50 RGB page at 8
    // bits needs 300 x 50 = 15000 bytes. With separate planes a scanline covers one sample only,
    // hence the factor samplesPerPixel.
    if (m_page.compression == COMPRESSION_NONE) {
        const uint64_t expected = m_page.tiled ? uint64_t(TIFFTileSize64(tif)) * count
                                               : TIFFScanlineSize64(tif) * uint64_t(m_page.height) *
                                                     (m_page.planarConfig == PLANARCONFIG_SEPARATE
                                                          ? uint64_t(m_page.samplesPerPixel)
                                                          : 1u);
        if (total < expected)
            return fail(QStringLiteral("The file is truncated: the page's data is incomplete"));
    }
    return true;
}

namespace {

using RowVisitor = std::function<void(int y, const unsigned char* row)>;

// Decodes a contiguous page row by row, top to bottom: scanlines for a striped page, a
// row of tiles at a time for a tiled one. At most `maxBytes` are held for buffers.
bool visitRows(TiffHandle& handle, const TiffPageInfo& page, qint64 maxBytes,
               const RowVisitor& visit, QString& error)
{
    // `row` is valid only during the call to `visit`, since the buffer is used again for the next
    // row. Sample 0 is requested throughout, which is enough for a contiguous page or one with a
    // single sample.
    TIFF* tif = handle.get();
    const uint64_t rowBytes = TIFFScanlineSize64(tif);
    if (rowBytes == 0) {
        error = handle.errorText(QStringLiteral("Cannot decode the page"));
        return false;
    }
    if (!page.tiled) {
        std::vector<unsigned char> row(rowBytes);
        // Rows are asked for in ascending order, as compressed strips can only be decoded
        // forwards.
        for (int y = 0; y < page.height; ++y) {
            if (TIFFReadScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) {
                error = handle.errorText(QStringLiteral("Cannot decode row %1").arg(y));
                return false;
            }
            visit(y, row.data());
        }
        return true;
    }
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const uint64_t tileRowBytes = TIFFTileRowSize64(tif);
    const uint64_t tileBytes = TIFFTileSize64(tif);
    // Tile rows must fill whole bytes exactly, because tiles are joined side by side with byte
    // copies. A 256-pixel RGB tile at 8 bits passes with 768 x 8 = 256 x 8 x 3; a 1-bit tile 20
    // pixels wide takes 3 bytes, 24 bits, and is refused.
    if (tileWidth == 0 || tileHeight == 0 || tileBytes == 0 ||
        tileRowBytes * 8 != uint64_t(tileWidth) * page.bitsPerSample * page.samplesPerPixel) {
        error = handle.errorText(QStringLiteral("Unsupported tile layout"));
        return false;
    }
    // Rounds up to whole tiles: a page 1000 pixels wide with 256-pixel tiles needs (1000 + 255) /
    // 256 = 4, so the band is 1024 pixels wide. Visitors read only the first page.width pixels and
    // ignore the padding.
    const uint64_t across = (uint64_t(page.width) + tileWidth - 1) / tileWidth;
    const uint64_t bandRowBytes = across * tileRowBytes;
    // Both buffers count towards the limit, the band of tiles and the single tile decoded into it.
    // The test comes before either is allocated.
    if (bandRowBytes * tileHeight + tileBytes > uint64_t(maxBytes)) {
        error = QStringLiteral("The page's tiles are too large to decode");
        return false;
    }
    std::vector<unsigned char> band(bandRowBytes * tileHeight);
    std::vector<unsigned char> tile(tileBytes);
    for (uint32_t ty = 0; ty < uint32_t(page.height); ty += tileHeight) {
        for (uint64_t t = 0; t < across; ++t) {
            const auto tx = static_cast<uint32_t>(t * tileWidth);
            if (TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0) {
                error = handle.errorText(
                    QStringLiteral("Cannot decode the tile at %1, %2").arg(tx).arg(ty));
                return false;
            }
            for (uint32_t r = 0; r < tileHeight; ++r)
                std::memcpy(band.data() + r * bandRowBytes + t * tileRowBytes,
                            tile.data() + r * tileRowBytes, tileRowBytes);
        }
        // The last band may reach below the page. At height 600 with 256-row tiles, the band at
        // 512 has only 88 real rows, and the padding rows are not visited.
        const uint32_t rows = std::min<uint32_t>(tileHeight, uint32_t(page.height) - ty);
        for (uint32_t r = 0; r < rows; ++r)
            visit(static_cast<int>(ty + r), band.data() + r * bandRowBytes);
    }
    return true;
}

// One decoded row as 8- or 16-bit channel values, 0 = black.
void unpackRow(const NativeLayout& n, const unsigned char* row, int width, quint16* out)
{
    // `out` must hold width x channels values. 8-bit and bilevel pages yield 0 to 255, 16-bit
    // pages 0 to 65535; the values are not scaled to a common range.
    switch (n.layout) {
    case Layout::Mono: {
        const quint16 set = n.minIsWhite ? 0 : 255;
        const quint16 clear = n.minIsWhite ? 255 : 0;
        // The leftmost pixel is the highest bit of its byte. Pixel 10 lies in byte 10 >> 3 = 1
        // under the mask 0x80 >> 2 = 0x20.
        for (int x = 0; x < width; ++x)
            out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? set : clear;
        break;
    }
    case Layout::Gray8:
        for (int x = 0; x < width; ++x)
            out[x] = n.minIsWhite ? quint16(255 - row[x]) : quint16(row[x]);
        break;
    case Layout::Rgb8:
    case Layout::Rgba8: {
        const int count = width * n.channels;
        for (int i = 0; i < count; ++i)
            out[i] = row[i];
        break;
    }
    case Layout::Gray16:
    case Layout::Rgb16:
    case Layout::Rgba16: {
        const int count = width * n.channels;
        // libtiff has already put 16-bit samples into the machine's byte order, so they are copied
        // unchanged. memcpy also spares `row` from having to be aligned for quint16.
        std::memcpy(out, row, size_t(count) * sizeof(quint16));
        if (n.minIsWhite)
            for (int i = 0; i < count; ++i)
                out[i] = quint16(65535 - out[i]);
        break;
    }
    case Layout::Unsupported:
        break;
    }
}

}  // namespace

std::optional<QImage> TiffReader::readImage()
{
    return readNative(false);
}

std::optional<QImage> TiffReader::readBilevel()
{
    return readNative(true);
}

// Always takes the RGBA interface, even for a page the direct path could decode. readRgbaImage()
// does not rewind by itself, so this has to happen here.
std::optional<QImage> TiffReader::readRgba()
{
    if (!callOnOpenFile() || !rewindPage())
        return std::nullopt;
    return readRgbaImage();
}

// Common body of readImage() and readBilevel(). The latter refuses a page that is not 1-bit gray
// instead of converting it.
std::optional<QImage> TiffReader::readNative(bool bilevelOnly)
{
    if (!callOnOpenFile() || !rewindPage())
        return std::nullopt;
    const NativeLayout n = nativeLayout(m_handle->get(), m_page);
    if (bilevelOnly && n.layout != Layout::Mono) {
        fail(QStringLiteral("The page is not black and white"));
        return std::nullopt;
    }
    if (n.layout == Layout::Unsupported)
        return readRgbaImage();

    std::optional<QImage> picture = pagePicture(imageFormat(n));
    if (!picture)
        return std::nullopt;
    QImage& image = *picture;
    // Covers the row buffer here and the ones visitRows() allocates, so running out of memory
    // becomes an ordinary error.
    try {
        if (n.layout == Layout::Mono) {
            const QRgb black = qRgb(0, 0, 0);
            const QRgb white = qRgb(255, 255, 255);
            // The bits of a bilevel page are copied untouched and the table gives them their
            // meaning: index 0 is white for a min-is-white page, black otherwise.
            image.setColorTable(n.minIsWhite ? QList<QRgb>{white, black}
                                             : QList<QRgb>{black, white});
        }
        const int width = m_page.width;
        // Bytes of real pixels in a row, without the padding of a QImage line or a tile band. For
        // 10 pixels at 1 bit this is (10 + 7) / 8 = 2.
        const size_t rowBytes =
            (size_t(width) * m_page.bitsPerSample * m_page.samplesPerPixel + 7) / 8;
        std::vector<quint16> values;
        if (n.layout == Layout::Rgb16 || n.layout == Layout::Rgba16)
            values.resize(size_t(width) * n.channels);
        auto visit = [&](int y, const unsigned char* row) {
            uchar* line = image.scanLine(y);
            switch (n.layout) {
            case Layout::Gray8:
                if (n.minIsWhite) {
                    for (int x = 0; x < width; ++x)
                        line[x] = uchar(255 - row[x]);
                    break;
                }
                std::memcpy(line, row, rowBytes);
                break;
            case Layout::Gray16:
                // QImage lines are 32-bit aligned, so the values can be written straight into the
                // line without the scratch row.
                unpackRow(n, row, width, reinterpret_cast<quint16*>(line));
                break;
            case Layout::Rgb16:
            case Layout::Rgba16: {
                unpackRow(n, row, width, values.data());
                auto* out = reinterpret_cast<QRgba64*>(line);
                const quint16* v = values.data();
                // A pixel without an alpha sample gets 65535, fully opaque.
                for (int x = 0; x < width; ++x, v += n.channels)
                    out[x] = QRgba64::fromRgba64(v[0], v[1], v[2], n.channels == 4 ? v[3] : 65535);
                break;
            }
            // Bilevel and 8-bit colour rows already have the byte layout of their QImage format.
            default:
                std::memcpy(line, row, rowBytes);
                break;
            }
        };
        QString error;
        if (!visitRows(*m_handle, m_page, m_maxDecodedBytes, visit, error)) {
            fail(error);
            return std::nullopt;
        }
        return picture;
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("Not enough memory to decode the page"));
        return std::nullopt;
    }
}

// Creates the uninitialised picture a full-size decode fills. The order matters: the size limit
// and the data table are checked first, so a small damaged file claiming a huge page costs no
// large allocation.
std::optional<QImage> TiffReader::pagePicture(QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (imageBytes(m_page.width, m_page.height, depth) > m_maxDecodedBytes) {
        fail(QStringLiteral("The page is too large to decode (%1 x %2 pixels)")
                 .arg(m_page.width)
                 .arg(m_page.height));
        return std::nullopt;
    }
    if (!checkImageData())
        return std::nullopt;
    QImage image(m_page.width, m_page.height, format);
    // QImage reports a failed allocation as a null image rather than by an exception.
    if (image.isNull()) {
        fail(QStringLiteral("Not enough memory to decode the page"));
        return std::nullopt;
    }
    return image;
}

// Lets libtiff convert the page to 8-bit RGBA in one go. The result is ARGB32_Premultiplied when
// the page has alpha and RGB32 otherwise. The page must have been rewound by the caller.
std::optional<QImage> TiffReader::readRgbaImage()
{
    m_handle->clearError();
    TIFF* tif = m_handle->get();
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) {
        fail(QStringLiteral("Unsupported TIFF page: %1").arg(QString::fromLocal8Bit(message)));
        return std::nullopt;
    }
    std::optional<QImage> picture = pagePicture(QImage::Format_RGBA8888_Premultiplied);
    if (!picture)
        return std::nullopt;
    QImage& image = *picture;
    TIFFRGBAImage rgba;
    if (!TIFFRGBAImageBegin(&rgba, tif, 1, message)) {
        fail(QStringLiteral("Cannot decode the page: %1").arg(QString::fromLocal8Bit(message)));
        return std::nullopt;
    }
    rgba.req_orientation = rgba.orientation;  // rows in stored order
    // libtiff writes straight into the picture. This works because a 32-bit format has no padding
    // between rows, so the lines form one continuous raster.
    auto* raster = reinterpret_cast<uint32_t*>(image.bits());
    const bool ok =
        TIFFRGBAImageGet(&rgba, raster, uint32_t(m_page.width), uint32_t(m_page.height));
    // These are read before TIFFRGBAImageEnd(), while `rgba` still describes the page.
    const bool alpha = rgba.alpha != 0;
    const bool premultiplied = rasterIsPremultiplied(rgba);
    TIFFRGBAImageEnd(&rgba);
    if (!ok) {
        fail(m_handle->errorText(QStringLiteral("Cannot decode the page")));
        return std::nullopt;
    }
    rasterToBytes(raster, size_t(m_page.width) * m_page.height);
    // reinterpretAsFormat() only relabels the pixels, convertTo() changes them. Unmultiplied alpha
    // has to be relabelled first, or the conversion would take the colours as already multiplied
    // and leave them too bright.
    if (alpha) {
        if (!premultiplied)
            image.reinterpretAsFormat(QImage::Format_RGBA8888);
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    } else {
        image.reinterpretAsFormat(QImage::Format_RGBX8888);
        image.convertTo(QImage::Format_RGB32);
    }
    return image;
}

// Shrinks while decoding, so the full-size picture is never held. A page that already fits is
// returned by readImage() in its own format, which means the result's format depends on the size:
// a large bilevel page comes back gray, a small one stays bilevel.
std::optional<QImage> TiffReader::readReduced(int maxSide)
{
    if (!callOnOpenFile())
        return std::nullopt;
    if (maxSide < 1) {
        fail(QStringLiteral("Invalid maximum size %1").arg(maxSide));
        return std::nullopt;
    }
    const qint64 width = m_page.width;
    const qint64 height = m_page.height;
    if (std::max(width, height) <= maxSide)
        return readImage();
    if (width * height > BoxReducer::kMaxSourcePixels) {
        fail(QStringLiteral("The page is too large to decode (%1 x %2 pixels)")
                 .arg(width)
                 .arg(height));
        return std::nullopt;
    }
    const QSize reduced = BoxReducer::reducedSize(width, height, maxSide);
    // Neither reduce method rewinds the page itself, and nativeLayout() below must see the freshly
    // selected directory.
    if (!rewindPage())
        return std::nullopt;
    try {
        if (nativeLayout(m_handle->get(), m_page).layout == Layout::Unsupported)
            return reduceRgba(reduced.width(), reduced.height());
        return reduceNative(reduced.width(), reduced.height());
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("Not enough memory to reduce the page"));
        return std::nullopt;
    }
}

namespace {

// The picture a page is reduced into; null, with `error` set, when it would exceed `limit`
// bytes or cannot be allocated.
QImage reducedImage(int width, int height, QImage::Format format, qint64 limit, QString& error)
{
    // Counts the reduced picture alone. The buffers for decoding are measured separately against
    // the same limit.
    if (imageBytes(width, height, QImage::toPixelFormat(format).bitsPerPixel()) > limit) {
        error =
            QStringLiteral("The reduced page is too large (%1 x %2 pixels)").arg(width).arg(height);
        return {};
    }
    QImage image(width, height, format);
    if (image.isNull())
        error = QStringLiteral("Not enough memory to reduce the page");
    return image;
}

}  // namespace

// For pages with a supported layout only. Each row passes from visitRows() through unpackRow()
// into the reducer. Inverted gray is turned round before the averaging, so the picture always has
// 0 as black.
std::optional<QImage> TiffReader::reduceNative(int dstWidth, int dstHeight)
{
    const NativeLayout n = nativeLayout(m_handle->get(), m_page);
    if (!checkImageData())
        return std::nullopt;
    const bool sixteenBit = m_page.bitsPerSample == 16;
    // A bilevel page averages to gray.
    const QImage::Format format =
        n.layout == Layout::Mono ? QImage::Format_Grayscale8 : imageFormat(n);
    QString error;
    QImage image = reducedImage(dstWidth, dstHeight, format, m_maxDecodedBytes, error);
    if (image.isNull()) {
        fail(error);
        return std::nullopt;
    }
    std::vector<quint16> values(size_t(m_page.width) * n.channels);
    BoxReducer reducer(m_page.width, m_page.height, dstWidth, dstHeight, n.channels,
                       BoxReducer::imageSink(image, n.channels, sixteenBit));
    // The row number is not needed: visitRows() delivers the rows in order from the top, and the
    // reducer gets each of them once.
    auto visit = [&](int, const unsigned char* row) {
        unpackRow(n, row, m_page.width, values.data());
        reducer.addRow(values.data());
    };
    if (!visitRows(*m_handle, m_page, m_maxDecodedBytes, visit, error)) {
        fail(error);
        return std::nullopt;
    }
    return image;
}

// Counterpart of reduceNative() for pages only the RGBA interface can read. It decodes a strip or
// a row of tiles at a time, which keeps memory far below that of a full raster when these are
// small.
std::optional<QImage> TiffReader::reduceRgba(int dstWidth, int dstHeight)
{
    TIFF* tif = m_handle->get();
    char message[1024] = {};
    // Begun only to learn whether the page has alpha and how it is stored, which decides the
    // channels and the format. It is ended before decoding, since the strip and tile calls set up
    // their own state.
    TIFFRGBAImage probe;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&probe, tif, 1, message)) {
        fail(QStringLiteral("Unsupported TIFF page: %1").arg(QString::fromLocal8Bit(message)));
        return std::nullopt;
    }
    const bool alpha = probe.alpha != 0;
    const bool premultiplied = rasterIsPremultiplied(probe);
    TIFFRGBAImageEnd(&probe);
    if (!checkImageData())
        return std::nullopt;

    const int channels = alpha ? 4 : 3;
    const QImage::Format format = !alpha          ? QImage::Format_RGB888
                                  : premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                                  : QImage::Format_RGBA8888;
    QString error;
    QImage image = reducedImage(dstWidth, dstHeight, format, m_maxDecodedBytes, error);
    if (image.isNull()) {
        fail(error);
        return std::nullopt;
    }
    const int width = m_page.width;
    const int height = m_page.height;
    BoxReducer reducer(width, height, dstWidth, dstHeight, channels,
                       BoxReducer::imageSink(image, channels, false));
    std::vector<quint16> values(size_t(width) * channels);
    // Splits raster words into channel values with libtiff's macros. These work on the word's
    // value, not on its bytes in memory, so rasterToBytes() is not needed here.
    auto addRasterRow = [&](const uint32_t* px) {
        quint16* v = values.data();
        for (int x = 0; x < width; ++x) {
            *v++ = quint16(TIFFGetR(px[x]));
            *v++ = quint16(TIFFGetG(px[x]));
            *v++ = quint16(TIFFGetB(px[x]));
            if (alpha)
                *v++ = quint16(TIFFGetA(px[x]));
        }
        reducer.addRow(values.data());
    };

    // The strip and tile calls of the RGBA interface fill their raster bottom-up.
    if (!m_page.tiled) {
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // The default for a missing tag is the largest 32-bit number, meaning one strip for the
        // whole page; the clamp brings it down to the height. The lower bound of 1 keeps the loop
        // below moving.
        rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, uint32_t(height));
        // The limit must have room for twice the raster. A strip of 1000 x 100 pixels counts as
        // 4000 x 100 x 2 = 800000 bytes.
        if (imageBytes(width, rowsPerStrip, 32) * 2 > m_maxDecodedBytes) {
            fail(QStringLiteral("The page's strips are too large to decode"));
            return std::nullopt;
        }
        std::vector<uint32_t> raster(size_t(width) * rowsPerStrip);
        for (uint32_t row = 0; row < uint32_t(height); row += rowsPerStrip) {
            if (!TIFFReadRGBAStripExt(tif, row, raster.data(), 1)) {
                fail(m_handle->errorText(QStringLiteral("Cannot decode row %1").arg(row)));
                return std::nullopt;
            }
            // A short last strip fills only the start of the raster, so the flip uses the rows
            // really present. With height 250 and 100 rows a strip, the strip at 200 has 50 rows
            // and its top one is raster row 49.
            const uint32_t rows = std::min(rowsPerStrip, uint32_t(height) - row);
            for (uint32_t i = 0; i < rows; ++i)
                addRasterRow(raster.data() + size_t(rows - 1 - i) * width);
        }
        return image;
    }

    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    if (tileWidth == 0 || tileHeight == 0) {
        fail(QStringLiteral("Unsupported tile layout"));
        return std::nullopt;
    }
    const uint64_t across = (uint64_t(width) + tileWidth - 1) / tileWidth;
    const uint64_t bandWidth = across * tileWidth;
    // The band is measured in whole tiles, as the rightmost tile may reach beyond the page.
    if (imageBytes(qint64(bandWidth), tileHeight, 32) * 2 > m_maxDecodedBytes) {
        fail(QStringLiteral("The page's tiles are too large to decode"));
        return std::nullopt;
    }
    std::vector<uint32_t> band(bandWidth * tileHeight);
    std::vector<uint32_t> tile(size_t(tileWidth) * tileHeight);
    for (uint32_t ty = 0; ty < uint32_t(height); ty += tileHeight) {
        for (uint64_t t = 0; t < across; ++t) {
            const auto tx = static_cast<uint32_t>(t * tileWidth);
            if (!TIFFReadRGBATileExt(tif, tx, ty, tile.data(), 1)) {
                fail(m_handle->errorText(
                    QStringLiteral("Cannot decode the tile at %1, %2").arg(tx).arg(ty)));
                return std::nullopt;
            }
            // Turns each tile the right way up while copying it into the band. Unlike a short
            // strip, a tile at the lower edge keeps its full-height arrangement, so the flip uses
            // tileHeight: with 256 rows, the top row is always row 255.
            for (uint32_t r = 0; r < tileHeight; ++r)
                std::memcpy(band.data() + r * bandWidth + tx,
                            tile.data() + size_t(tileHeight - 1 - r) * tileWidth,
                            tileWidth * sizeof(uint32_t));
        }
        // Leaves out the rows of the last band that lie below the page, so the reducer receives
        // exactly `height` rows.
        const uint32_t rows = std::min(tileHeight, uint32_t(height) - ty);
        for (uint32_t r = 0; r < rows; ++r)
            addRasterRow(band.data() + r * bandWidth);
    }
    return image;
}

}  // namespace qrvn::platform
