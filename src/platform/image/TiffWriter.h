#pragma once

#include "platform/image/ImageWriteResult.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qrvn::platform {

class AtomicReplace;
class LzwStripCoder;
class G4StripCoder;
class TiffHandle;

// How one page is stored.
//
// `compression` takes the conversion's TIFF compression codes; the pixel layout follows
// from it:
//   1 None, 32773 Packbits, 5 LZW, 8 Deflate   8-bit RGB (Photometric 2, 3 samples)
//   7 JPEG                                      8-bit RGB, contiguous, FillOrder 2,
//                                               RowsPerStrip 32, JPEGQuality = jpegQuality
//   2 CCITT RLE, 3 CCITT G3, 4 CCITT G4         1-bit, Photometric 0 (min-is-white); the
//                                               page is thresholded by thresholdRgbRow()
//                                               whatever its format and depth (a
//                                               Format_Mono/MonoLSB page is taken as is)
//   55 LZW Grayscale                            LZW (Compression tag 5), 8-bit gray
//                                               (Qt's Grayscale8 conversion), Photometric 1
// LZW pages (5 and 55) are coded by LzwStripCoder in strips of 64 rows, no predictor.
// Pages in the stored layout (Format_RGB888 for RGB, Format_Grayscale8 for gray) and
// Format_RGB32 pages are read row by row without a converted copy; other formats are
// converted by Qt a band of rows at a time.
// Alpha is dropped as Qt's conversion to an opaque format drops it. Pages of 16 bits per
// channel are stored in 8 bits.
struct TiffPageOptions
{
    qint64 compression = 1;
    int jpegQuality = 75;      // 0-100, code 7 only
    double dpi = 0;            // X/Y resolution, unit inch; 0 or less: no resolution tags
    QString software;          // Software tag; empty: none
    QString copyright;         // Copyright tag, written as given (blanks kept); empty: none
    QString documentName;      // DocumentName tag; empty: none
    QString imageDescription;  // ImageDescription tag; empty: none
    QDateTime dateTime;        // DateTime tag "YYYY:MM:DD HH:MM:SS"; invalid: now, local time
};

// Writes TIFF files with libtiff, atomically.
//
// A file is written into a private temporary file in the target's folder and renamed
// onto the target only by a successful close() (AtomicReplace): readers of the target
// never see a half-written file, an existing target is replaced only then (a link there
// is replaced itself, never written through), and a failure (folder missing or not
// writable, disk full, an unsupported compression code, a page that cannot be encoded)
// leaves no output and no temporary file behind, the old target, if any, untouched. The
// file gets the permissions of the file it replaces, else those of any new file.
//
// Single page: writeFile(). Multipage: open(), appendPage() per page, close(). Each page
// is encoded and written out at appendPage(); only one page is held at a time.
//
// A classic TIFF addresses its file with 32-bit offsets, so it ends short of 4 GiB. A file
// that may pass that is written as BigTIFF (libtiff's "w8"), which libtiff and the
// programs built on it read as any TIFF: from the start when open() is told to expect
// that much, else from the first page whose largest possible size would carry it past
// the limit, when the pages written so far are copied, strip for strip, into a BigTIFF
// file that goes on in its place. A page that cannot be written costs only itself: the
// file goes on with the pages before it (copied without the broken one if any of it
// reached the file); only when that copy fails too is the file dropped. A page too
// large to hold whole is written strip-wise instead: beginPage(), appendRows() with its
// rows in order, a band at a time, endPage(); only the band in hand is held, and the file
// is the very file appendPage() of the whole page writes, whatever the bands' heights.
// Bands of whole strips (rowsPerStrip()) leave no partly coded strip between calls; fax
// coding goes on from band to band with its reference row. A
// multipage file (open(path, true)) marks every directory with SubfileType "page" and
// PageNumber (index, 0): the page count is not known while pages are appended, which TIFF
// allows as 0.
//
// Thread safety: one writer per thread; writers share nothing.
class TiffWriter
{
public:
    TiffWriter();
    // Discards an unfinished file (as abort()).
    ~TiffWriter();
    TiffWriter(const TiffWriter&) = delete;
    TiffWriter& operator=(const TiffWriter&) = delete;

    // Writes `image` as a single-page TIFF at `path`. On failure nothing is left behind and
    // an existing file of that name is untouched.
    static ImageWriteResult writeFile(const QString& path, const QImage& image,
                                      const TiffPageOptions& options);

    // Starts a file that will be renamed to `path` at close(). Discards a file this
    // writer had open. `multipage` adds the page tags described above. `expectedBytes`,
    // the caller's estimate of the finished file, makes it BigTIFF from the start when
    // it passes the classic limit.
    ImageWriteResult open(const QString& path, bool multipage = true, qint64 expectedBytes = 0);

    // Encodes `image` as the next page. A failure when the page could not be written: the
    // file holds the pages before it and takes further pages, unless isOpen() is false
    // (the file was dropped; later calls fail until the next open()).
    ImageWriteResult appendPage(const QImage& image, const TiffPageOptions& options);

    // Starts the next page, of `size` pixels, whose rows are to come by appendRows(). The
    // pixel layout follows options.compression as for appendPage().
    ImageWriteResult beginPage(const QSize& size, const TiffPageOptions& options);
    // Encodes `rows` (the page's width, any format appendPage() takes) as the next rows of
    // the page begun; a strip is written out as soon as its rows are in.
    ImageWriteResult appendRows(const QImage& rows);
    // Finishes the page begun once all its rows are in.
    // After a failure of any of the three the page is dropped, as for appendPage().
    ImageWriteResult endPage();
    // The rows of each strip of the page begun.
    int rowsPerStrip() const { return m_rowsPerStrip; }

    // Finishes the file and renames it onto the target. A file without pages is not
    // written (a failure). After close() the writer can open the next file.
    ImageWriteResult close();

    // Drops the unfinished file; the target is left as it was.
    void abort();

    bool isOpen() const;
    QString targetPath() const { return m_target; }
    int pageCount() const { return m_pages; }
    // True once the open file is BigTIFF.
    bool isBigTiff() const { return m_big; }

    // The size a classic file may reach: what 32-bit offsets address. Files opened later
    // take the limit set here; tests lower it to reach BigTIFF with small pages.
    static qint64 classicLimit();
    static void setClassicLimit(qint64 bytes);
    static constexpr qint64 kClassicLimit = (qint64(1) << 32) - 1;
    // Why the last failing call failed.
    QString errorString() const { return m_error; }

private:
    // The rows of the page begun written so far, and a row's buffer.
    struct PageRows
    {
        int next = 0;
        std::vector<unsigned char> row;
    };

    using Status = ImageWriteResult::Status;
    // The last failing call's outcome, with m_error as its message; Ok when none failed.
    ImageWriteResult lastResult() const;
    // Records a failure: false for the helpers, the result for the calls above.
    bool failed(Status status, const QString& message);
    ImageWriteResult fail(Status status, const QString& message);
    // The start of every call on the file: clears the last outcome. The failure of a call
    // made with no file open or, with `needsPage`, with no page begun; none to go on.
    std::optional<ImageWriteResult> refusedCall(bool needsPage);
    // Drops the file after a failure: later calls fail until the next open().
    ImageWriteResult discard(Status status, const QString& message);
    // Drops the page in work after a failure: the file goes on with the pages before it.
    ImageWriteResult dropPage(Status status, const QString& message);
    // Copies the pages written so far into a new temporary file, BigTIFF when `big`, which
    // takes the place of the file in work. False (m_error set) with the file in work as it
    // was when the copy cannot be made.
    bool rewritePages(bool big);
    qint64 fileBytes() const;
    // Encodes `rows` as the page's rows from m_rows->next on.
    bool writeRows(const QImage& rows);

    std::unique_ptr<TiffHandle> m_handle;
    std::unique_ptr<LzwStripCoder> m_lzw;     // made at the first LZW page, kept for the next
    std::unique_ptr<G4StripCoder> m_g4;       // made at the first G4 page, kept while as wide
    std::unique_ptr<AtomicReplace> m_output;  // the unfinished file
    QString m_target;
    QString m_error;
    Status m_status = Status::Ok;      // goes with m_error
    std::unique_ptr<PageRows> m_rows;  // while a page is begun
    QSize m_pageSize;
    int m_kind = 0;  // the page's pixel layout
    bool m_lzwPage = false;
    bool m_g4Page = false;
    int m_rowsPerStrip = 0;
    bool m_multipage = true;
    bool m_big = false;
    qint64 m_limit = kClassicLimit;  // the classic limit taken at open()
    bool m_failed = false;
    int m_pages = 0;
};

}  // namespace qrvn::platform
