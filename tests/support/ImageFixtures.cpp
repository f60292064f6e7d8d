/*
 * Builds EXIF, JPEG and PNG test data with control over byte order, colour layout, density,
 * transparency and interlacing. ExifBuilder collects entries that tiff() lays out, while the JPEG
 * and PNG encoders work in memory and their make functions pass the bytes to writeFile().
 * makeBlankPng() streams to its file instead. Encoder errors surface as std::runtime_error, thrown
 * from libjpeg's error hook or after a libpng setjmp frame returns false. Other helpers patch or
 * list the segments of finished JPEG bytes, and FailingDevice imitates a target that runs full.
 */
#include "support/ImageFixtures.h"

#include "support/TestSupport.h"

#include <QFile>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace qrvn::test {

// --- EXIF -----------------------------------------------------------------------------

QByteArray ExifBuilder::u16(quint16 v) const
{
    // 0x0102 is stored as 01 02 in big-endian order and as 02 01 in little-endian order.
    QByteArray b(2, '\0');
    b[m_bigEndian ? 0 : 1] = char(v >> 8);
    b[m_bigEndian ? 1 : 0] = char(v & 0xFF);
    return b;
}

QByteArray ExifBuilder::u32(quint32 v) const
{
    QByteArray b(4, '\0');
    // Byte i counts from the least significant end, so 8 becomes 08 00 00 00, or 00 00 00 08 when
    // big-endian.
    for (int i = 0; i < 4; ++i)
        b[m_bigEndian ? 3 - i : i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

ExifBuilder& ExifBuilder::rational(quint16 tag, quint32 numerator, quint32 denominator)
{
    // TIFF type 5 is one numerator and denominator pair, so the count is 1 although the value
    // takes 8 bytes. That is too long for the entry's own field, and tiff() moves it to the data
    // area.
    m_entries.append({tag, 5, 1, u32(numerator) + u32(denominator)});
    return *this;
}

ExifBuilder& ExifBuilder::shortValue(quint16 tag, quint16 value)
{
    m_entries.append({tag, 3, 1, u16(value)});
    return *this;
}

ExifBuilder& ExifBuilder::ascii(quint16 tag, const QByteArray& text)
{
    // The count of a TIFF string includes its terminating NUL: "abc" counts 4 and still fits
    // inside the entry.
    const QByteArray data = text + '\0';
    m_entries.append({tag, 2, quint32(data.size()), data});
    return *this;
}

ExifBuilder& ExifBuilder::rawEntry(quint16 tag, quint16 type, quint32 count, quint32 valueField)
{
    // The value field is kept as given, so a test can state an offset, type or count that matches
    // no data.
    Entry e{tag, type, count, {}};
    e.raw = true;
    e.valueField = valueField;
    m_entries.append(e);
    return *this;
}

QByteArray ExifBuilder::tiff() const
{
    // The explicit length keeps the NUL inside the mark, where a plain C string would end early.
    QByteArray out = m_bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    out += u32(8);
    out += u16(quint16(m_entries.size()));
    // Header 8, entry count 2, 12 per entry and 4 for the next directory's offset: with two
    // entries the data starts at 38. Entries are written in the order they were added.
    const int dataStart = 8 + 2 + 12 * int(m_entries.size()) + 4;
    QByteArray data;
    for (const Entry& e : m_entries) {
        out += u16(e.tag) + u16(e.type) + u32(e.count);
        if (e.raw) {
            out += u32(e.valueField);
        } else if (e.data.size() <= 4) {
            out += e.data + QByteArray(4 - e.data.size(), '\0');
        } else {
            // Offsets count from the start of the TIFF block. A 5-byte value is padded to 6, which
            // keeps the next offset even.
            out += u32(quint32(dataStart + data.size()));
            data += e.data;
            if (data.size() % 2)
                data += '\0';
        }
    }
    out += u32(0);  // no next directory
    return out + data;
}

// --- JPEG -----------------------------------------------------------------------------

namespace {

[[noreturn]] void throwJpegError(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    // libjpeg requires that its error hook does not return; the default one would end the whole
    // test program.
    throw std::runtime_error(std::string("fixture JPEG: ") + message);
}

void toCmyk(const QColor& c, bool inverted, uchar* out)
{
    const int r = c.red(), g = c.green(), b = c.blue();
    const int k = 255 - std::max({r, g, b});
    int cmyk[4] = {0, 0, 0, k};
    // Pure black has k = 255 and would divide by zero, so its other inks stay 0. For RGB 200, 100,
    // 50, k is 55 and the inks become 0, 127, 191, 55, or 255, 128, 64, 200 inverted.
    if (k < 255) {
        cmyk[0] = (255 - r - k) * 255 / (255 - k);
        cmyk[1] = (255 - g - k) * 255 / (255 - k);
        cmyk[2] = (255 - b - k) * 255 / (255 - k);
    }
    for (int i = 0; i < 4; ++i)
        out[i] = uchar(inverted ? 255 - cmyk[i] : cmyk[i]);
}

}  // namespace

QByteArray jpegBytes(const JpegFixture& f)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = throwJpegError;
    jpeg_create_compress(&cinfo);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // libjpeg keeps these two addresses and fills them in when compression finishes, so neither
    // variable is usable before that. The buffer comes from malloc and is freed below.
    jpeg_mem_dest(&cinfo, &memory, &size);

    using C = JpegFixture::Colour;
    const bool cmyk = f.colour == C::CmykAdobe || f.colour == C::CmykPlain || f.colour == C::Ycck;
    cinfo.image_width = JDIMENSION(f.width);
    cinfo.image_height = JDIMENSION(f.height);
    cinfo.input_components = f.colour == C::Gray ? 1 : cmyk ? 4 : 3;
    cinfo.in_color_space = f.colour == C::Gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults depend on the input colour space, which must be set first, and they overwrite
    // later choices, so the adjustments have to follow.
    jpeg_set_defaults(&cinfo);
    if (f.colour == C::CmykAdobe || f.colour == C::CmykPlain)
        jpeg_set_colorspace(&cinfo, JCS_CMYK);
    if (f.colour == C::Ycck)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    // Choosing CMYK turns the Adobe marker on, so it is switched off after that call.
    if (f.colour == C::CmykPlain)
        cinfo.write_Adobe_marker = FALSE;
    jpeg_set_quality(&cinfo, f.quality, TRUE);
    if (f.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.write_JFIF_header = f.jfifUnit >= 0 ? TRUE : FALSE;
    if (f.jfifUnit >= 0) {
        cinfo.density_unit = UINT8(f.jfifUnit);
        cinfo.X_density = UINT16(f.jfifX);
        cinfo.Y_density = UINT16(f.jfifY);
    }
    // Extra markers are accepted between this call and the first scanline, which is why APP1 is
    // written here.
    jpeg_start_compress(&cinfo, TRUE);
    if (!f.app1.isEmpty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1,
                          reinterpret_cast<const JOCTET*>(f.app1.constData()),
                          unsigned(f.app1.size()));

    std::vector<uchar> row(size_t(f.width) * size_t(cinfo.input_components));
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            // The black upper-left quarter marks one corner, so a turned or mirrored picture can
            // be told apart when the fill is another colour.
            const QColor c = x < f.width / 2 && y < f.height / 2 ? QColor(Qt::black) : f.fill;
            uchar* p = row.data() + size_t(x) * size_t(cinfo.input_components);
            if (f.colour == C::Gray) {
                p[0] = uchar(qGray(c.rgb()));
            } else if (cmyk) {
                // Files with an Adobe marker hold inverted inks by convention, so the plain
                // variant alone gets uninverted values.
                toCmyk(c, f.colour != C::CmykPlain, p);
            } else {
                p[0] = uchar(c.red());
                p[1] = uchar(c.green());
                p[2] = uchar(c.blue());
            }
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char*>(memory), qsizetype(size));
    std::free(memory);
    return out;
}

QString makeJpeg(const QString& path, const JpegFixture& fixture)
{
    return writeFile(path, jpegBytes(fixture));
}

QByteArray withStatedSize(QByteArray jpeg, int width, int height)
{
    // FF C0 begins a baseline frame; a progressive file uses FF C2 instead. The pixel data stays
    // as it is, so the header can claim a size that the scan does not have.
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        throw std::runtime_error("no baseline frame header");
    // FF C0, length (2), precision (1), height (2), width (2)
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    // A width of 40000 is 0x9C40, stored as 9C then 40.
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

QList<JpegSegment> jpegSegments(const QByteArray& jpeg)
{
    QList<JpegSegment> segments;
    // Reads past the end give 0, which matches no marker prefix, so the parsing below needs fewer
    // bounds checks.
    const auto byte = [&](qsizetype i) { return i < jpeg.size() ? uchar(jpeg[i]) : 0; };
    if (byte(0) != 0xFF || byte(1) != 0xD8)
        return segments;
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size()) {
        if (byte(pos) != 0xFF)
            break;
        // A marker may be preceded by extra FF fill bytes.
        while (byte(pos) == 0xFF && pos < jpeg.size())
            ++pos;
        const int marker = byte(pos++);
        // Restart markers and TEM carry no length field, so the next marker follows directly.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        const int length = byte(pos) << 8 | byte(pos + 1);
        // The length includes its own two bytes, so less than 2 is malformed. Segments found
        // before a bad one are still returned.
        if (length < 2 || pos + length > jpeg.size())
            break;
        segments.append({marker, jpeg.mid(pos + 2, length - 2)});
        // Compressed data follows the scan header and has no segment structure, so the listing
        // stops here.
        if (marker == 0xDA)
            break;
        pos += length;
    }
    return segments;
}

// --- PNG ------------------------------------------------------------------------------

int PngFixture::sample(int x, int y, int channel) const
{
    if (colour == Colour::Palette)
        return (x + y) % 4;
    // The result stays within the depth: 0 to 3 for 2 bits, for example.
    if (bitDepth < 8)
        return (x + 2 * y) % (1 << bitDepth);
    const int high = (x * 16 + y * 8 + channel * 40 + 3) & 0xFF;
    if (bitDepth == 8)
        return high;
    // The low byte follows a different pattern, so losing or swapping bytes shows. At x 1, y 1,
    // channel 1 the high byte is 67 and the low one 11, giving 17163.
    return high << 8 | ((x + y * 3 + channel * 7) & 0xFF);
}

QColor PngFixture::paletteColour(int index)
{
    static const QColor colours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                                      QColor(255, 255, 255)};
    return colours[index % 4];
}

namespace {

void appendPngData(png_structp png, png_bytep data, size_t length)
{
    // The I/O pointer is the QByteArray that pngBytes() registers with png_set_write_fn().
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

int channelsOf(PngFixture::Colour c)
{
    switch (c) {
    case PngFixture::Colour::GrayAlpha:
        return 2;
    case PngFixture::Colour::Rgb:
        return 3;
    case PngFixture::Colour::RgbAlpha:
        return 4;
    // Gray and palette pixels have one sample; for a palette it is the index.
    default:
        return 1;
    }
}

int pngColourType(PngFixture::Colour c)
{
    switch (c) {
    case PngFixture::Colour::Gray:
        return PNG_COLOR_TYPE_GRAY;
    case PngFixture::Colour::GrayAlpha:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PngFixture::Colour::Rgb:
        return PNG_COLOR_TYPE_RGB;
    case PngFixture::Colour::RgbAlpha:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    case PngFixture::Colour::Palette:
        return PNG_COLOR_TYPE_PALETTE;
    }
    return PNG_COLOR_TYPE_RGB;
}

// The libpng calls of pngBytes(), behind their own setjmp; `rows` are prepared outside.
bool writePng(png_structp png, png_infop info, const PngFixture& f, png_bytepp rows)
{
    // libpng reports an error by jumping back here. Such a jump runs no C++ destructors, so the
    // row vectors belong to the caller.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), f.bitDepth,
                 pngColourType(f.colour), f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4];
    // One alpha value covers palette index 0, red; entries without a value are opaque.
    png_byte paletteAlpha[1] = {0};
    png_color_16 key{};
    if (f.colour == PngFixture::Colour::Palette) {
        for (int i = 0; i < 4; ++i) {
            const QColor c = PngFixture::paletteColour(i);
            palette[i] = {png_byte(c.red()), png_byte(c.green()), png_byte(c.blue())};
        }
        png_set_PLTE(png, info, palette, 4);
        if (f.transparencyChunk)
            png_set_tRNS(png, info, paletteAlpha, 1, nullptr);
    } else if (f.transparencyChunk) {
        // The colour of pixel (0, 0) becomes the transparent one, so at least that pixel matches.
        // For 8-bit RGB it is 3, 43, 83.
        key.gray = png_uint_16(f.sample(0, 0, 0));
        key.red = png_uint_16(f.sample(0, 0, 0));
        key.green = png_uint_16(f.sample(0, 0, 1));
        key.blue = png_uint_16(f.sample(0, 0, 2));
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (f.pixelsPerMetre > 0)
        png_set_pHYs(png, info, f.pixelsPerMetre, f.pixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // The rows hold one sample per byte, which libpng must pack; otherwise it would read them as
    // packed already.
    if (f.bitDepth < 8)
        png_set_packing(png);
    // Whole rows are handed over at once, and libpng makes the repeated passes that interlacing
    // needs.
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

QByteArray pngBytes(const PngFixture& f)
{
    const int channels = channelsOf(f.colour);
    const int bytesPerSample = f.bitDepth == 16 ? 2 : 1;
    // The outer vector has its final size from the start, so the row pointers taken below stay
    // valid while libpng uses them.
    std::vector<std::vector<png_byte>> data(size_t(f.height));
    std::vector<png_bytep> rows(size_t(f.height));
    for (int y = 0; y < f.height; ++y) {
        auto& row = data[size_t(y)];
        row.resize(size_t(f.width) * size_t(channels) * size_t(bytesPerSample));
        for (int x = 0; x < f.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const int v = f.sample(x, y, c);
                const size_t at =
                    (size_t(x) * size_t(channels) + size_t(c)) * size_t(bytesPerSample);
                if (bytesPerSample == 2) {
                    row[at] = png_byte(v >> 8);  // PNG samples are big-endian
                    row[at + 1] = png_byte(v & 0xFF);
                } else {
                    row[at] = png_byte(v);
                }
            }
        }
        rows[size_t(y)] = row.data();
    }

    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
        throw std::runtime_error("fixture PNG: cannot start libpng");
    png_set_write_fn(png, &out, appendPngData, nullptr);
    const bool ok = writePng(png, info, f, rows.data());
    // Freed before the result is checked, so a refused setting does not leak the structs.
    png_destroy_write_struct(&png, &info);
    if (!ok)
        throw std::runtime_error("fixture PNG: libpng refused the settings");
    return out;
}

QString makePng(const QString& path, const PngFixture& fixture)
{
    return writeFile(path, pngBytes(fixture));
}

namespace {

// The libpng calls of makeBlankPng(), behind their own setjmp; `row` is prepared outside.
bool writeBlankPng(png_structp png, png_infop info, int width, int height, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, row);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

QString makeBlankPng(const QString& path, int width, int height)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path.toStdString());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // At one bit per pixel, 10 pixels need 2 bytes, and set bits are white. The same row serves
    // the whole height, so memory use does not grow with it.
    std::vector<png_byte> row((size_t(width) + 7) / 8, 0xFF);
    bool ok = png && info;
    if (ok) {
        png_init_io(png, file);
        ok = writeBlankPng(png, info, width, height, row.data());
    }
    png_destroy_write_struct(&png, &info);
    // Closing comes first in the condition, so the file is closed even after an encoding error,
    // and a failed final flush is reported too.
    if (std::fclose(file) != 0 || !ok)
        throw std::runtime_error("fixture PNG: cannot write " + path.toStdString());
    return path;
}

// --- devices --------------------------------------------------------------------------

FailingDevice::FailingDevice(qint64 capacity) : m_capacity(capacity)
{
    open(QIODevice::WriteOnly);
}

qint64 FailingDevice::writeData(const char* data, qint64 length)
{
    // With a capacity of 10, writing 6 bytes twice takes 6 and then 4. A further write returns -1,
    // so callers meet both a short write and an outright failure.
    const qint64 room = m_capacity - m_written.size();
    if (room <= 0)
        return -1;
    const qint64 taken = std::min(room, length);
    m_written.append(data, taken);
    return taken;
}

}  // namespace qrvn::test
