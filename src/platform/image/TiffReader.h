#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qrvn::platform {

class TiffHandle;

// The tags of one TIFF directory (one page) as the conversion reads them.
struct TiffPageInfo
{
    int width = 0;  // pixels
    int height = 0;
    int bitsPerSample = 1;
    int samplesPerPixel = 1;
    int photometric = -1;  // TIFF Photometric value (0 min-is-white, 1 min-is-black, 2 RGB,
                           // 3 palette, ...); -1 when the tag is missing
    int compression = 1;   // TIFF Compression value
    int planarConfig = 1;  // 1 contiguous, 2 separate planes
    int orientation = 1;   // reported only: pixels are always returned in stored order
    bool tiled = false;    // stored in tiles rather than strips

    // Resolution in dots per inch: pixels per centimetre are multiplied by 2.54 (and
    // rounded to 1/100 so that 118.11 px/cm reads as 300). A missing or non-positive
    // resolution, or ResolutionUnit 1 ("no absolute unit"), gives std::nullopt: the
    // caller applies its own default. A missing ResolutionUnit tag means inch.
    std::optional<double> xDpi;
    std::optional<double> yDpi;

    QString copyright;  // the Copyright tag, empty when missing

    bool isBilevel() const
    {
        return bitsPerSample == 1 && samplesPerPixel == 1 && (photometric == 0 || photometric == 1);
    }
};

// Reads the pages of a TIFF file with libtiff.
//
// Open a file, pick a page with setDirectory(page number - 1), read its tags with page()
// and decode it with one of the read functions. Every failure is a result: the function
// returns false or std::nullopt and errorString() says why; nothing is printed and no
// input, however malformed, makes it crash or allocate more than maxDecodedBytes() for
// one page (plus libtiff's working buffers, held to the same limit).
//
// Decoded formats of readImage() (kept as stored until a later stage needs otherwise):
//   bilevel (1 bit, min-is-white or min-is-black)   Format_Mono, two-entry colour table
//   8-bit gray                                        Format_Grayscale8
//   16-bit gray                                       Format_Grayscale16
//   8-bit RGB                                         Format_RGB888
//   8-bit RGB + alpha                                 Format_RGBA8888 (or _Premultiplied
//                                                     for associated alpha)
//   16-bit RGB                                        Format_RGBX64
//   16-bit RGB + alpha                                Format_RGBA64 (or _Premultiplied)
//   anything else libtiff's RGBA interface decodes    as readRgba()
//   (palette, CMYK, YCbCr, 2/4-bit gray, separate planes, gray + alpha, ...)
// Min-is-white gray is inverted into the usual gray scale (0 = black). JPEG-compressed
// YCbCr pages are decoded to RGB by the JPEG codec.
//
// Thread safety: one reader per thread. Separate readers, also on the same file, may be
// used on different threads at the same time; there is no shared state.
class TiffReader
{
public:
    // Default limit for one decoded page: 1.5 GiB.
    static constexpr qint64 kDefaultMaxDecodedBytes = qint64(1536) << 20;

    TiffReader();
    ~TiffReader();
    TiffReader(const TiffReader&) = delete;
    TiffReader& operator=(const TiffReader&) = delete;

    // Opens `path` and selects its first page. Closes the file open before. False when
    // the file cannot be opened or its first directory cannot be read.
    bool open(const QString& path);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }

    // Number of pages (image directories) of the open file; 0 when none is open.
    int directoryCount() const { return m_directoryCount; }

    // Selects the page with zero-based `index` (page number - 1). False, with the
    // current page unchanged, when the index is out of range or the directory cannot be
    // read.
    bool setDirectory(int index);
    int currentDirectory() const { return m_current; }

    // The tags of the current page. Valid after a successful open().
    const TiffPageInfo& page() const { return m_page; }

    // Decodes the current page in its own format (table above). Refuses a page whose
    // decoded size would exceed maxDecodedBytes(); readReduced() handles such pages.
    std::optional<QImage> readImage();

    // Decodes a bilevel page (page().isBilevel()) into Format_Mono. Fails for every other
    // page and when the bilevel data cannot be decoded; the caller may then try
    // readRgba(), as libtiff's RGBA interface is more forgiving.
    std::optional<QImage> readBilevel();

    // Decodes the current page through libtiff's RGBA interface, which handles every
    // photometric it knows in 8 bits per channel: Format_RGB32, or
    // Format_ARGB32_Premultiplied when the page has alpha.
    std::optional<QImage> readRgba();

    // The current page with its longer side at most `maxSide` pixels. A page that fits is
    // decoded as readImage(). A larger page is read strip by strip (or tile row by tile
    // row) and reduced on the fly by area averaging to a picture whose longer side is
    // exactly `maxSide`, the other side in proportion (at least 1 pixel); the full-size
    // page is never held in memory and no file is written. The reduced picture is
    // Format_Grayscale8/16 for gray and bilevel pages, Format_RGB888 or Format_RGBX64 for
    // RGB, Format_RGBA8888(_Premultiplied)/RGBA64(_Premultiplied) with alpha; pages that
    // only the RGBA interface decodes come back as Format_RGB888, or with alpha as
    // Format_RGBA8888_Premultiplied (Format_RGBA8888 for gray + alpha).
    std::optional<QImage> readReduced(int maxSide);

    // The current page's CCITT group 4 data as stored, for embedding it elsewhere without
    // decoding: only for a bilevel page in one strip, with the most significant bit first
    // and no uncompressed mode (what PDF's CCITT filter reads as it is). std::nullopt for
    // any other page, or when the data cannot be read.
    std::optional<QByteArray> readRawCcittG4();

    // Limit for one decoded page (and for libtiff's own buffers), in bytes. Takes effect
    // at the next open().
    void setMaxDecodedBytes(qint64 bytes) { m_maxDecodedBytes = bytes; }
    qint64 maxDecodedBytes() const { return m_maxDecodedBytes; }

    // Why the last failing call failed; empty after a call that succeeded.
    QString errorString() const { return m_error; }
    // libtiff's warnings since the last open() or setDirectory() (unknown tags and the
    // like); for logs only.
    QStringList warnings() const;

private:
    bool readPageInfo();
    // The start of every call on the file: clears the last error; false (error set) when no
    // file is open.
    bool callOnOpenFile();
    bool rewindPage();
    bool fail(const QString& message);
    bool checkImageData();
    std::optional<QImage> readNative(bool bilevelOnly);
    // The page's picture in `format`, not yet filled; none (error set) when it would exceed
    // the memory limit, the page's data is out of the file, or memory is short.
    std::optional<QImage> pagePicture(QImage::Format format);
    std::optional<QImage> readRgbaImage();
    std::optional<QImage> reduceNative(int dstWidth, int dstHeight);
    std::optional<QImage> reduceRgba(int dstWidth, int dstHeight);

    std::unique_ptr<TiffHandle> m_handle;
    QString m_path;
    QString m_error;
    int m_directoryCount = 0;
    int m_current = 0;
    TiffPageInfo m_page;
    bool m_decoded = false;  // the page was decoded since it was selected
    qint64 m_fileSize = 0;
    qint64 m_maxDecodedBytes = kDefaultMaxDecodedBytes;
};

}  // namespace qrvn::platform
