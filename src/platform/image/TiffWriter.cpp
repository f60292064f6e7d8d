/*
 * Writes images as pages of a TIFF file through libtiff, into a temporary file that takes the
 * target's place only in close(). A page passes through beginPage(), one or more appendRows()
 * calls and endPage(); m_rows exists while a page is in work and holds the next row due.
 * writeRows() turns the pixels into RGB, gray or one-bit rows and feeds them to the LZW or group 4
 * coder here or to libtiff's encoder. rewritePages() copies the finished pages into a new file,
 * either to switch to BigTIFF or to get rid of a page that failed midway.
 */
#include "platform/image/TiffWriter.h"

#include "platform/image/BilevelConversion.h"
#include "platform/image/G4StripCoder.h"
#include "platform/image/GrayConversion.h"
#include "platform/image/LzwStripCoder.h"
#include "platform/image/TiffHandle.h"
#include "platform/system/AtomicReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <tiffio.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace qrvn::platform {

namespace {

enum PixelKind { Rgb, Gray, Bilevel };

constexpr int kBandRows = 64;  // rows converted at a time when the page needs converting
// Rows of an LZW strip: strips of a few hundred kilobytes code far better than single rows.
constexpr int kLzwRowsPerStrip = 64;

// How a compression code is stored: the libtiff codec and the sample layout, which together decide
// the tags in beginPage() and the row conversion in writeRows().
struct Layout
{
    uint16_t compression = COMPRESSION_NONE;
    PixelKind kind = Rgb;
};

// The codes a page can be written with, and how.
constexpr struct
{
    // The number callers pass in TiffPageOptions::compression. It is a key of this table rather
    // than always the value of the Compression tag: 5 and 55 both write LZW, the first with RGB
    // samples and the second with gray ones.
    qint64 code;
    Layout layout;
} kLayouts[] = {
    {1, {COMPRESSION_NONE, Rgb}},          {32773, {COMPRESSION_PACKBITS, Rgb}},
    {5, {COMPRESSION_LZW, Rgb}},           {8, {COMPRESSION_ADOBE_DEFLATE, Rgb}},
    {7, {COMPRESSION_JPEG, Rgb}},          {2, {COMPRESSION_CCITTRLE, Bilevel}},
    {3, {COMPRESSION_CCITTFAX3, Bilevel}}, {4, {COMPRESSION_CCITTFAX4, Bilevel}},
    {55, {COMPRESSION_LZW, Gray}},
};

// Leaves `layout` untouched when the code is not in the table, so callers must test the result
// before using it.
bool layoutFor(qint64 code, Layout& layout)
{
    for (const auto& known : kLayouts) {
        if (known.code == code) {
            layout = known.layout;
            return true;
        }
    }
    return false;
}

// One limit for all writers of the process, atomic so that it can be set while writers run on
// other threads. open() copies it into m_limit, so a change reaches a file only at its next
// open().
std::atomic<qint64> g_classicLimit{TiffWriter::kClassicLimit};

// The most bytes a page can take in the file: its samples as stored, twice over for the
// codes that can grow them (LZW's 12-bit codes, JPEG of noise), one byte a pixel for fax
// codes (their longest codes take six bits a pixel), and room for its tags.
qint64 pageBound(const QSize& size, const Layout& layout, const TiffPageOptions& options)
{
    // Widened before multiplying: 50000 x 50000 pixels is 2,500,000,000, which no longer fits a
    // 32-bit int.
    const qint64 pixels = qint64(size.width()) * size.height();
    qint64 samples = 0;
    switch (layout.kind) {
    case Rgb:
        samples = pixels * 3;
        break;
    case Gray:
        samples = pixels;
        break;
    case Bilevel:
        samples = pixels + qint64(size.height()) * 4;
        break;
    }
    // An A4 page at 300 dpi, 2480 x 3508, has 26,099,520 RGB sample bytes and counts as 52,199,040
    // with LZW. Bilevel pages are left out because a byte per pixel is already eight times their
    // packed size.
    if (layout.kind != Bilevel && layout.compression != COMPRESSION_NONE)
        samples *= 2;
    // QString sizes count UTF-16 units, and one unit takes at most three bytes in UTF-8, so the
    // factor of four below covers the encoded text.
    const qint64 texts = options.software.size() + options.copyright.size() +
                         options.documentName.size() + options.imageDescription.size();
    // Strip offsets and byte counts, 16 bytes a strip in BigTIFF, and the tags themselves.
    return samples + qint64(size.height()) * 16 + texts * 4 + (64 << 10);
}

// Copies directory by directory what this writer writes: the tags it sets and the coded
// strips as they are. JPEG strips keep their tables (JPEGTables), so nothing is coded again.
bool copyDirectory(TIFF* in, TIFF* out, std::vector<unsigned char>& buffer)
{
    // TIFFGetField() writes through an untyped pointer, so each tag must be read into a variable
    // of exactly the width libtiff uses for it; that is why the tags are grouped by type.
    // Compression comes first because libtiff knows codec tags such as JPEGTables only once the
    // codec is chosen. A tag missing in the source is skipped.
    uint16_t v16 = 0;
    for (const uint32_t tag :
         {TIFFTAG_COMPRESSION, TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_PHOTOMETRIC,
          TIFFTAG_PLANARCONFIG, TIFFTAG_FILLORDER, TIFFTAG_RESOLUTIONUNIT}) {
        if (TIFFGetField(in, tag, &v16) && !TIFFSetField(out, tag, v16))
            return false;
    }
    uint32_t v32 = 0;
    for (const uint32_t tag :
         {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP, TIFFTAG_SUBFILETYPE}) {
        if (TIFFGetField(in, tag, &v32) && !TIFFSetField(out, tag, v32))
            return false;
    }
    float resolution = 0;
    for (const uint32_t tag : {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION}) {
        if (TIFFGetField(in, tag, &resolution) && !TIFFSetField(out, tag, resolution))
            return false;
    }
    const char* text = nullptr;
    for (const uint32_t tag : {TIFFTAG_SOFTWARE, TIFFTAG_COPYRIGHT, TIFFTAG_DOCUMENTNAME,
                               TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_DATETIME}) {
        if (TIFFGetField(in, tag, &text) && !TIFFSetField(out, tag, text))
            return false;
    }
    uint16_t page = 0;
    uint16_t total = 0;
    if (TIFFGetField(in, TIFFTAG_PAGENUMBER, &page, &total) &&
        !TIFFSetField(out, TIFFTAG_PAGENUMBER, page, total))
        return false;
    // JPEGTables is read as a byte count and a pointer to memory that `in` owns. It has to be set
    // before the strips are written, since abbreviated JPEG strips cannot be decoded without it.
    uint32_t tableBytes = 0;
    void* tables = nullptr;
    if (TIFFGetField(in, TIFFTAG_JPEGTABLES, &tableBytes, &tables) &&
        !TIFFSetField(out, TIFFTAG_JPEGTABLES, tableBytes, tables))
        return false;

    const uint32_t strips = TIFFNumberOfStrips(in);
    for (uint32_t strip = 0; strip < strips; ++strip) {
        const tmsize_t bytes = TIFFRawStripSize(in, strip);
        if (bytes < 0)
            return false;
        // The buffer is shared by all strips and pages of one rewrite. At least one byte is kept
        // so that data() is a real pointer even for an empty strip.
        buffer.resize(size_t(std::max<tmsize_t>(bytes, 1)));
        // A short read counts as a failure, as a truncated strip would otherwise be copied as if
        // it were whole.
        const tmsize_t read = TIFFReadRawStrip(in, strip, buffer.data(), bytes);
        if (read != bytes || TIFFWriteRawStrip(out, strip, buffer.data(), read) < 0)
            return false;
    }
    // Ends the page in `out`; the tags set after this belong to the next directory.
    return TIFFWriteDirectory(out) != 0;
}

// The threshold for colour table entries of one-bit images: a gray value of 127 is dark, 128 is
// light.
bool isDark(QRgb colour)
{
    return qGray(colour) < 128;
}

// Mirrors the bit order by swapping nibbles, then pairs, then single bits: 0x13 becomes 0x31, then
// 0xC4, then 0xC8.
unsigned char reverseBits(unsigned char b)
{
    b = static_cast<unsigned char>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<unsigned char>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<unsigned char>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

#if defined(__x86_64__)
// The first pixels of rgbRow() four at a time by one byte shuffle; returns how many it did.
// Each store of 16 bytes carries 12 samples, so it stops while 4 bytes of the row are left.
__attribute__((target("ssse3"))) int rgbRowByShuffle(const QRgb* pixels, int width,
                                                     unsigned char* out)
{
    // Little-endian 0xAARRGGBB is B G R A in memory: take R G B of each, drop A.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    // A store needs 16 bytes of room, and six pixels are the fewest that have it (18 bytes; five
    // have 15). With a width of 10 it runs at x = 0 and 4, the last store ending at byte 27 of 30,
    // and returns 8 for the caller to go on from.
    for (; x + 6 <= width; x += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(four, order));
    }
    return x;
}
#endif

// An opaque 32-bit row as 8-bit RGB samples.
void rgbRow(const QRgb* pixels, int width, unsigned char* out)
{
    int x = 0;
#if defined(__x86_64__)
    // rgbRowByShuffle() is compiled for SSSE3 whatever the rest of the program targets, so it may
    // run only after this check. The static keeps the answer, so the processor is asked once.
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle)
        x = rgbRowByShuffle(pixels, width, out);
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // 0xAARRGGBB byte-swapped and shifted is 0x00BBGGRR: stored as a word, R G B 0, whose
        // last byte the next pixel overwrites.
        for (; x + 1 < width; ++x) {
            // 0xFF102030 swaps to 0x302010FF and shifts to 0x00302010, which lies in memory as 10
            // 20 30 00. The loop stops before the last pixel because its fourth byte would land
            // past the end of the row.
            const uint32_t samples = __builtin_bswap32(pixels[x]) >> 8;
            std::memcpy(out + 3 * x, &samples, 4);
        }
    }
    // Finishes the last pixel that the word stores leave, or the whole row on a big-endian
    // machine.
    for (; x < width; ++x) {
        const QRgb p = pixels[x];
        out[3 * x] = static_cast<unsigned char>(qRed(p));
        out[3 * x + 1] = static_cast<unsigned char>(qGreen(p));
        out[3 * x + 2] = static_cast<unsigned char>(qBlue(p));
    }
}

}  // namespace

TiffWriter::TiffWriter() : m_handle(std::make_unique<TiffHandle>()) {}

// A file that was not closed is given up here: commit() is called only in close(), so the target
// is not replaced.
TiffWriter::~TiffWriter()
{
    abort();
}

bool TiffWriter::isOpen() const
{
    return m_handle->isOpen();
}

// Records the failure and returns false, so that a bool step can end with `return failed(...)` and
// its caller can build the result from m_status and m_error.
bool TiffWriter::failed(Status status, const QString& message)
{
    m_status = status;
    m_error = message;
    return false;
}

ImageWriteResult TiffWriter::fail(Status status, const QString& message)
{
    failed(status, message);
    return lastResult();
}

ImageWriteResult TiffWriter::lastResult() const
{
    return m_status == Status::Ok ? ImageWriteResult()
                                  : ImageWriteResult::failure(m_status, m_error);
}

// The writer is local, so when a step fails its destructor aborts the file on the way out.
ImageWriteResult TiffWriter::writeFile(const QString& path, const QImage& image,
                                       const TiffPageOptions& options)
{
    TiffWriter writer;
    ImageWriteResult result = writer.open(path, false);
    if (result.ok())
        result = writer.appendPage(image, options);
    if (result.ok())
        result = writer.close();
    return result;
}

qint64 TiffWriter::classicLimit()
{
    return g_classicLimit.load();
}

void TiffWriter::setClassicLimit(qint64 bytes)
{
    g_classicLimit.store(bytes);
}

// An `expectedBytes` above the limit starts the file as BigTIFF at once and spares the copying
// that beginPage() would otherwise need when the file grows too large.
ImageWriteResult TiffWriter::open(const QString& path, bool multipage, qint64 expectedBytes)
{
    // A file still open is dropped without being committed, even if opening the new one then
    // fails.
    abort();
    m_error.clear();
    m_status = Status::Ok;
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(
            Status::CannotCreate,
            QStringLiteral("The folder %1 does not exist").arg(QDir::toNativeSeparators(folder)));
    // Held in a local until libtiff has opened the temporary file too; a failure before that
    // leaves m_output empty.
    auto output = std::make_unique<AtomicReplace>(target.absoluteFilePath());
    if (!output->open())
        return fail(Status::CannotCreate,
                    QStringLiteral("Cannot create a file in %1: %2")
                        .arg(QDir::toNativeSeparators(folder), output->errorString()));
    m_limit = classicLimit();
    m_big = expectedBytes > m_limit;
    // libtiff writes the temporary file by name, through a handle of its own.
    if (!m_handle->open(output->temporaryPath(), m_big ? "w8" : "w"))
        return fail(Status::CannotCreate,
                    m_handle->errorText(
                        QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(path))));
    m_output = std::move(output);
    m_target = target.absoluteFilePath();
    m_multipage = multipage;
    m_failed = false;
    m_pages = 0;
    return {};
}

// Gives up the file without committing it. The handle is closed before m_output goes, because it
// has the temporary file open. The last status and error are kept, so a failure recorded earlier
// can still be returned.
void TiffWriter::abort()
{
    m_rows.reset();
    m_handle->close();
    m_output.reset();
    m_pages = 0;
}

ImageWriteResult TiffWriter::appendPage(const QImage& image, const TiffPageOptions& options)
{
    ImageWriteResult result = beginPage(image.size(), options);
    if (result.ok())
        result = appendRows(image);
    if (result.ok())
        result = endPage();
    return result;
}

// The check at the start of the page calls and close(): a result means the call must return it,
// std::nullopt means go on, with the last error cleared. With `needsPage` it also requires a page
// begun by beginPage().
std::optional<ImageWriteResult> TiffWriter::refusedCall(bool needsPage)
{
    // After a dropped file the failure that dropped it stands.
    if (!isOpen())
        return m_failed ? lastResult()
                        : fail(Status::WriteFailed, QStringLiteral("No TIFF file is open"));
    m_error.clear();
    m_status = Status::Ok;
    if (needsPage && !m_rows)
        return fail(Status::InvalidImage, QStringLiteral("No page was begun"));
    return std::nullopt;
}

// Drops the whole file. m_failed makes later calls return this failure, rather than saying that no
// file is open, until a file is opened again.
ImageWriteResult TiffWriter::discard(Status status, const QString& message)
{
    abort();
    m_failed = true;
    return fail(status, message);
}

// Rows already handed to libtiff cannot be taken back, so the file is rebuilt from the finished
// pages alone. The call still reports failure, but the writer stays open and the next beginPage()
// continues after the last good page. Only when the rebuild fails is the whole file discarded.
ImageWriteResult TiffWriter::dropPage(Status status, const QString& message)
{
    m_rows.reset();
    if (!rewritePages(m_big))
        return discard(status,
                       message + QStringLiteral("; the pages before it are lost: ") + m_error);
    return fail(status, message);
}

qint64 TiffWriter::fileBytes() const
{
    TIFF* tif = m_handle->get();
    return qint64(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
}

// Builds the new file completely before touching the members, so on failure the old handle and
// file are still in place. It copies exactly m_pages directories; with none finished the result is
// a new empty file.
bool TiffWriter::rewritePages(bool big)
{
    auto output = std::make_unique<AtomicReplace>(m_target);
    if (!output->open())
        return failed(Status::CannotCreate, output->errorString());
    auto handle = std::make_unique<TiffHandle>();
    if (!handle->open(output->temporaryPath(), big ? "w8" : "w"))
        return failed(Status::CannotCreate,
                      handle->errorText(QStringLiteral("Cannot write a new file")));
    if (m_pages > 0) {
        // Every directory before the page in work is complete in the file.
        TiffHandle source;
        if (!source.open(m_output->temporaryPath(), "r"))
            return failed(Status::WriteFailed,
                          source.errorText(QStringLiteral("Cannot read the pages written")));
        std::vector<unsigned char> buffer;
        try {
            for (int i = 0; i < m_pages; ++i) {
                // Opening the source already selected its first directory, so only later pages
                // move on to the next one.
                if ((i > 0 && !TIFFReadDirectory(source.get())) ||
                    !copyDirectory(source.get(), handle->get(), buffer))
                    return failed(Status::WriteFailed,
                                  handle->errorText(source.errorText(
                                      QStringLiteral("Cannot copy page %1").arg(i + 1))));
            }
        } catch (const std::bad_alloc&) {
            return failed(Status::WriteFailed,
                          QStringLiteral("Not enough memory to copy the pages written"));
        }
    }
    // The old handle may still flush a broken page into the old file, which goes with it.
    m_handle->close();
    m_handle = std::move(handle);
    // Replacing m_output destroys the old AtomicReplace, which has to wait until the old handle is
    // closed.
    m_output = std::move(output);
    m_big = big;
    return true;
}

// The checks come before any tag is set, and m_rows is created last, so a page counts as begun
// only when its tags and strip layout are settled.
ImageWriteResult TiffWriter::beginPage(const QSize& size, const TiffPageOptions& options)
{
    if (const auto refused = refusedCall(false))
        return *refused;
    if (m_rows)
        return dropPage(Status::InvalidImage, QStringLiteral("The previous page was not finished"));
    // Nothing of the page is in the file yet: a refused page leaves the file as it was.
    if (size.width() < 1 || size.height() < 1)
        return fail(Status::InvalidImage, QStringLiteral("The page is empty"));
    Layout layout;
    if (!layoutFor(options.compression, layout))
        return fail(
            Status::EncodeFailed,
            QStringLiteral("Unsupported TIFF compression code %1").arg(options.compression));
    if (!TIFFIsCODECConfigured(layout.compression))
        return fail(
            Status::NoEncoder,
            QStringLiteral("This libtiff cannot write compression %1").arg(layout.compression));
    // A file cannot change format halfway, so the page's upper bound is tested before it starts.
    // With a limit of 4,000,000,000 bytes and 3,960,000,000 written, a 2480 x 3508 RGB page in LZW
    // may add 52,320,704 plus its texts, so the finished pages are first copied into a BigTIFF.
    if (!m_big && fileBytes() + pageBound(size, layout, options) > m_limit) {
        const QString limit =
            QLocale::c().formattedDataSize(m_limit, 1, QLocale::DataSizeIecFormat);
        if (!rewritePages(true))
            return fail(Status::WriteFailed,
                        QStringLiteral("The file would pass the %1 of a classic TIFF and cannot "
                                       "be rewritten as BigTIFF: %2")
                            .arg(limit, m_error));
    }

    // Fetched only now, because rewritePages() above may have replaced m_handle and closed the old
    // TIFF.
    TIFF* tif = m_handle->get();
    m_handle->clearError();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    switch (layout.kind) {
    case Rgb:
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        break;
    case Gray:
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        break;
    case Bilevel:
        // Min-is-white means that a set bit is black, which is how storedRow() in writeRows()
        // packs its bits.
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        break;
    }
    // The codec must be chosen before JPEGQUALITY, a setting only the JPEG codec knows, and before
    // TIFFDefaultStripSize(), which asks the codec.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    if (layout.compression == COMPRESSION_JPEG) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(options.jpegQuality, 0, 100));
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
        // JPEG codes blocks of 8 rows, or 16 with subsampled colour, and strips must hold whole
        // blocks; 32 is a multiple of both.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 32);
    } else if (layout.compression == COMPRESSION_LZW) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kLzwRowsPerStrip);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    }
    // Without a positive value no resolution tags are written, and TiffReader then reports no dpi
    // instead of a made-up one.
    if (options.dpi > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(options.dpi));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(options.dpi));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    // The UTF-8 copy lives only until the end of the statement, which is enough because libtiff
    // duplicates the string.
    if (!options.software.isEmpty())
        TIFFSetField(tif, TIFFTAG_SOFTWARE, options.software.toUtf8().constData());
    if (!options.copyright.isEmpty())
        TIFFSetField(tif, TIFFTAG_COPYRIGHT, options.copyright.toUtf8().constData());
    if (!options.documentName.isEmpty())
        TIFFSetField(tif, TIFFTAG_DOCUMENTNAME, options.documentName.toUtf8().constData());
    if (!options.imageDescription.isEmpty())
        TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, options.imageDescription.toUtf8().constData());
    const QDateTime when =
        options.dateTime.isValid() ? options.dateTime : QDateTime::currentDateTime();
    // The C locale keeps the digits ASCII whatever the user's language; the tag holds exactly 19
    // characters and a terminating null.
    const QByteArray stamp =
        QLocale::c().toString(when, QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1();
    TIFFSetField(tif, TIFFTAG_DATETIME, stamp.constData());
    if (m_multipage) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // Page numbers count from zero in 16 bits, so pages past 65535 all carry 65535. A total of
        // 0 means the number of pages is not known, as it is not while pages are still being
        // added.
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(std::min(m_pages, 65535)), uint16_t(0));
    }

    uint32_t stripRows = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &stripRows);
    // A strip cannot have more rows than the page: a default of 128 rows on a page of 100 gives
    // 100.
    m_rowsPerStrip = int(std::clamp<uint32_t>(stripRows, 1, uint32_t(size.height())));
    m_pageSize = size;
    m_kind = layout.kind;
    m_lzwPage = layout.compression == COMPRESSION_LZW;
    m_g4Page = layout.compression == COMPRESSION_CCITTFAX4;
    m_rows = std::make_unique<PageRows>();
    return {};
}

// Takes the next rows of the page, from a single one up to all that remain. A failure drops the
// whole page, including rows accepted by earlier calls.
ImageWriteResult TiffWriter::appendRows(const QImage& rows)
{
    if (const auto refused = refusedCall(true))
        return *refused;
    // With 90 of 100 rows written, an image of up to 10 rows fits.
    if (rows.isNull() || rows.width() != m_pageSize.width() ||
        rows.height() > m_pageSize.height() - m_rows->next)
        return dropPage(Status::InvalidImage,
                        QStringLiteral("The rows do not fit the page (%1 x %2 after row %3)")
                            .arg(rows.width())
                            .arg(rows.height())
                            .arg(m_rows->next));
    try {
        if (!writeRows(rows))
            return dropPage(m_status, m_error);
    } catch (const std::bad_alloc&) {
        return dropPage(Status::EncodeFailed,
                        QStringLiteral("Not enough memory to encode the page"));
    }
    return {};
}

ImageWriteResult TiffWriter::endPage()
{
    if (const auto refused = refusedCall(true))
        return *refused;
    if (m_rows->next != m_pageSize.height())
        return dropPage(Status::InvalidImage, QStringLiteral("The page lacks rows %1 to %2")
                                                  .arg(m_rows->next)
                                                  .arg(m_pageSize.height() - 1));
    // The page is no longer in work whether or not the directory can be written, so a retry has to
    // begin it again.
    m_rows.reset();
    if (!TIFFWriteDirectory(m_handle->get()))
        return dropPage(Status::WriteFailed,
                        m_handle->errorText(QStringLiteral("Cannot write the page")));
    // Counted only once its directory is in the file, because rewritePages() copies this many
    // pages.
    ++m_pages;
    return {};
}

// Each row goes through storedRow(), which converts as little as the format allows, then to a
// strip coder or to libtiff. page.next moves on only after all rows of the call are written, so
// within the loops the page row is page.next + y.
bool TiffWriter::writeRows(const QImage& image)
{
    TIFF* tif = m_handle->get();
    const int kind = m_kind;
    const int width = image.width();
    const int height = image.height();
    const int pageHeight = m_pageSize.height();
    PageRows& page = *m_rows;
    // One-bit rows are rounded up to whole bytes: 10 pixels take 2.
    const size_t rowBytes = kind == Rgb    ? size_t(width) * 3
                            : kind == Gray ? size_t(width)
                                           : size_t(width + 7) / 8;
    std::vector<unsigned char>& row = page.row;
    row.resize(rowBytes);

    const bool mono = kind == Bilevel && (image.format() == QImage::Format_Mono ||
                                          image.format() == QImage::Format_MonoLSB);
    const bool fromRgb32 =
        (kind == Bilevel || kind == Rgb) && image.format() == QImage::Format_RGB32;
    // Bilevel pages of every other format are thresholded by the one rule of 32-bit pixels.
    const QImage::Format wanted = kind == Rgb    ? QImage::Format_RGB888
                                  : kind == Gray ? QImage::Format_Grayscale8
                                                 : QImage::Format_RGB32;
    // True for RGB888 on RGB pages and Grayscale8 on gray pages, whose rows are used in place.
    // Bilevel pages from RGB32 were already taken by fromRgb32.
    const bool stored = !mono && !fromRgb32 && image.format() == wanted;
    QList<QRgb> table;
    bool zeroDark = false;
    bool oneDark = false;
    if (mono) {
        table = image.colorTable();
        zeroDark = table.size() > 0 && isDark(table[0]);
        // With fewer than two colours, 1 is taken as the opposite of 0; an empty table thus means
        // 0 is white and 1 is black.
        oneDark = table.size() > 1 ? isDark(table[1]) : !zeroDark;
    }
    QImage band;
    int bandStart = 0;

    // Row y (rows asked for in order) in the stored layout: in `row`, or in place in the
    // page or its converted band. Null when the band cannot be converted.
    auto storedRow = [&](int y) -> const unsigned char* {
        if (mono) {
            const uchar* line = image.constScanLine(y);
            unsigned char* out = row.data();
            if (image.format() == QImage::Format_Mono && oneDark && !zeroDark) {
                // Already 1 = black, most significant bit first: the row as it is.
                std::memcpy(out, line, rowBytes);
            } else {
                // Locals, so the loop does not reload them through the captures on each byte.
                const bool lsb = image.format() == QImage::Format_MonoLSB;
                // Each mask says whether that bit value prints black. With 0 black and 1 white,
                // `ones` is 0 and `zeros` is 0xFF, so 0xA0 becomes 0x5F; two dark colours give an
                // all-black row.
                const unsigned char ones = oneDark ? 0xFF : 0;
                const unsigned char zeros = zeroDark ? 0xFF : 0;
                for (size_t i = 0; i < rowBytes; ++i) {
                    const unsigned char bits = lsb ? reverseBits(line[i]) : line[i];
                    // Output bit 1 = black.
                    out[i] = static_cast<unsigned char>((bits & ones) | (~bits & zeros));
                }
            }
            // Clears the padding after the last pixel, which inversion may have set to black. For
            // a width of 10 the mask is 0xC0, keeping the top two bits of the second byte.
            if (width % 8)
                out[rowBytes - 1] &= static_cast<unsigned char>(0xFF << (8 - width % 8));
            return row.data();
        }
        if (fromRgb32) {
            const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            if (kind == Bilevel)
                thresholdRgbRow(pixels, width, row.data());
            else
                rgbRow(pixels, width, row.data());
            return row.data();
        }
        if (stored)
            return image.constScanLine(y);
        // Only the current band is kept, so rows must be asked for in ascending order. An image of
        // 150 rows is converted in bands of 64, 64 and 22.
        if (band.isNull() || y >= bandStart + band.height()) {
            // Convert a band at a time: never a second full-page copy.
            bandStart = y - y % kBandRows;
            const QImage rows =
                image.copy(0, bandStart, width, std::min(kBandRows, height - bandStart));
            band = kind == Gray ? toGrayscale8(rows) : rows.convertToFormat(wanted);
            if (band.isNull())
                return nullptr;
        }
        const uchar* line = band.constScanLine(y - bandStart);
        if (kind != Bilevel)
            return line;
        thresholdRgbRow(reinterpret_cast<const QRgb*>(line), width, row.data());
        return row.data();
    };
    const QString noMemory = QStringLiteral("Not enough memory to encode the page");

    // Our own coders code whole strips, which libtiff stores as they are. A strip may span
    // the rows of several calls: the coder keeps it open between them.
    auto codeStrips = [&](auto& coder, int rowsPerStrip, auto&& add) {
        for (int y = 0; y < height; ++y) {
            // Strips are counted in page rows, not rows of this image. With 64-row strips and
            // page.next at 100, a call of 50 rows continues strip 1, writes it at row 127, begins
            // strip 2 at row 128 and leaves it open for the next call.
            const int pageRow = page.next + y;
            if (pageRow % rowsPerStrip == 0)
                coder.beginStrip();
            const unsigned char* line = storedRow(y);
            if (!line)
                return failed(Status::EncodeFailed, noMemory);
            add(line);
            // A strip ends when it is full or at the page's last row, so the last one may be
            // short: on a page of 150 rows, strip 2 ends at row 149 with 22 rows.
            if ((pageRow + 1) % rowsPerStrip != 0 && pageRow + 1 != pageHeight)
                continue;
            coder.endStrip();
            // libtiff only reads the strip, though its interface takes it as mutable.
            if (TIFFWriteRawStrip(tif, uint32_t(pageRow / rowsPerStrip),
                                  const_cast<unsigned char*>(coder.data()),
                                  tmsize_t(coder.size())) < 0)
                return failed(Status::WriteFailed,
                              m_handle->errorText(QStringLiteral("Cannot write row %1")
                                                      .arg(pageRow - pageRow % rowsPerStrip)));
        }
        page.next += height;
        return true;
    };
    if (m_lzwPage) {
        if (!m_lzw)
            m_lzw = std::make_unique<LzwStripCoder>();
        LzwStripCoder& lzw = *m_lzw;
        // This must be the same strip height that beginPage() put in RowsPerStrip, or the strip
        // numbers would not match the tag.
        return codeStrips(lzw, kLzwRowsPerStrip,
                          [&lzw, rowBytes](const unsigned char* line) { lzw.add(line, rowBytes); });
    }
    if (m_g4Page) {
        // The coder is built for one width and reused across pages. It cannot be replaced inside a
        // page, because appendRows() refuses rows of another width.
        if (!m_g4 || m_g4->width() != width)
            m_g4 = std::make_unique<G4StripCoder>(width);
        G4StripCoder& g4 = *m_g4;
        return codeStrips(g4, m_rowsPerStrip, [&g4](const unsigned char* line) { g4.add(line); });
    }

    for (int y = 0; y < height; ++y) {
        const unsigned char* line = storedRow(y);
        if (!line)
            return failed(Status::EncodeFailed, noMemory);
        // libtiff may encode in place, so rows go through a buffer of our own.
        if (line != row.data())
            std::memcpy(row.data(), line, rowBytes);
        // The remaining codecs get single rows in page order, and libtiff gathers them into strips
        // itself.
        if (TIFFWriteScanline(tif, row.data(), uint32_t(page.next + y), 0) < 0)
            return failed(
                Status::WriteFailed,
                m_handle->errorText(QStringLiteral("Cannot write row %1").arg(page.next + y)));
    }
    page.next += height;
    return true;
}

ImageWriteResult TiffWriter::close()
{
    if (const auto refused = refusedCall(false))
        return *refused;
    // A TIFF needs at least one page, so an empty file is given up and the target is not replaced.
    if (m_pages == 0) {
        abort();
        return fail(Status::InvalidImage, QStringLiteral("No page was written"));
    }
    m_handle->clearError();
    // Flushed separately because the result of closing the handle is not checked; a write error
    // must show up before the target is replaced.
    if (!TIFFFlush(m_handle->get())) {
        const QString error = m_handle->errorText(QStringLiteral("Cannot finish the file"));
        abort();
        return fail(Status::WriteFailed, error);
    }
    // The handle has to be closed before commit(), so that libtiff has finished with the temporary
    // file when it replaces the target.
    m_handle->close();
    if (!m_output->commit()) {
        // The text is taken before abort(), which destroys m_output and its error with it.
        const QString error = QStringLiteral("Cannot replace %1: %2")
                                  .arg(QDir::toNativeSeparators(m_target), m_output->errorString());
        abort();
        return fail(Status::CannotCommit, error);
    }
    m_output.reset();
    m_pages = 0;
    return {};
}

}  // namespace qrvn::platform
