#pragma once

#include "platform/pdf/PdfPageDrawing.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace qrvn::platform {

// Why a QpdfDocument call failed; errorString() gives the details.
enum class QpdfError {
    None,
    NotFound,     // no file at the path
    Unreadable,   // not a PDF, or damaged beyond qpdf's repair
    Locked,       // encrypted, and the password (if any) is neither its user nor owner one
    NoSuchPage,   // page index outside 0 .. pageCount() - 1
    DamagedPage,  // the page has no usable media box, or a content stream that does not decode
    BadImage,     // a picture whose data does not match its size and depth
    WriteFailed,  // the file could not be written
    TooLarge,     // one more page than a document may hold to be opened again
};

// The document information a written file carries: the whole Info dictionary.
class QpdfDocument;

struct QpdfInfo
{
    QString title;
    QString author;
    QString subject;
    QString keywords;
    QString creator;
    QString producer;
};

// How write() writes a document. The default writes it as the page operations need it:
// in the clear, at least version 1.4, streams as qpdf compresses them.
struct QpdfWriteOptions
{
    // Encrypts with AES-128 (security handler revision 4, metadata encrypted) when
    // `encrypt` is set. An empty user password opens the file without one and the owner
    // password guards the permissions only. Screen readers may always extract text; only
    // copying, printing and annotating (with filling in forms) follow the flags, every other
    // change is refused.
    bool encrypt = false;
    QString userPassword;
    QString ownerPassword;
    bool allowCopy = true;
    bool allowPrint = true;
    bool allowAnnotation = false;
    // Keeps the encryption (method, passwords, permissions) the document was opened with,
    // when `encrypt` is not set; an unencrypted document stays unencrypted.
    bool preserveEncryption = false;
    // Encrypts as `encryptionFrom` is (same method, passwords and permissions; its document
    // identifier kept), when `encrypt` is not set and that document is encrypted: a new
    // document built from an encrypted one keeps its protection.
    const QpdfDocument* encryptionFrom = nullptr;
    // Writes this version ("1.4" ... "2.0") in the header, with this extension level,
    // whatever the content needs; empty keeps qpdf's own choice.
    QString forceVersion;
    int extensionLevel = 0;
    // Packs objects into object streams (needs 1.5; the header says so unless forced).
    bool objectStreams = false;
    // Inflates and deflates again every Flate stream, at `compressionLevel` (1 .. 9; 0
    // keeps zlib's default).
    bool recompressFlate = false;
    int compressionLevel = 0;
    bool linearize = false;
    bool newlineBeforeEndstream = false;
    // Reads the written file back before it replaces the target: WriteFailed, the target as
    // it was, unless every page's content streams decode (a copy of an encryption that qpdf
    // reads but does not reproduce, for one, does not).
    bool verifyPages = false;
};

// A PDF document held by libqpdf, for building output documents page by page: open (with
// or without a password) or start empty, read page sizes and rotations, copy pages from
// other documents, draw new pages (a page of a document as a form XObject, pictures and
// text over it), remove pages, write the result.
//
// Everything happens in memory: a decrypted document is never written anywhere but to the
// target given to write(), which is replaced atomically. Pages and new pages that draw
// another document's page read that document's data lazily when the result is written, so
// a document keeps every document it took pages from alive (shared, read-only) for as long
// as it lives; the source object itself may be destroyed.
//
// Threads: an object is used by one thread at a time, and so are the documents it took
// pages from (give each job its own documents; nothing is global). A failing call returns
// its error, leaves the document as it was (as far as qpdf allows: a partly copied page's
// objects may stay behind unreferenced, and are not written), and never throws.
class QpdfDocument
{
public:
    // An empty document (no pages).
    static std::unique_ptr<QpdfDocument> create();
    // Opens `path`, trying `password` as the user and as the owner password. A file
    // encrypted with an owner password only opens without one. Returns nullptr on failure,
    // with the reason in *error and a text in *message when given.
    static std::unique_ptr<QpdfDocument> open(const QString& path, const QString& password = {},
                                              QpdfError* error = nullptr,
                                              QString* message = nullptr);
    // The same from the bytes of a PDF file.
    static std::unique_ptr<QpdfDocument> openData(const QByteArray& data,
                                                  const QString& password = {},
                                                  QpdfError* error = nullptr,
                                                  QString* message = nullptr);

    ~QpdfDocument();
    QpdfDocument(const QpdfDocument&) = delete;
    QpdfDocument& operator=(const QpdfDocument&) = delete;

    int pageCount() const;
    // The media box of page `index` in its own user space (inherited from the page tree if
    // needed, corners put in order); invalid for a bad index or a page without one.
    QRectF mediaBox(int index) const;
    // The page's rotation when shown, clockwise: 0, 90, 180 or 270 (other values read as
    // the nearest lower multiple of 90, turned into 0 .. 270).
    int rotation(int index) const;
    // The media box's size as the page is shown: width and height swapped for 90 and 270.
    QSizeF displayedSize(int index) const;

    // Appends a copy of page `index` of `source` (which may be this document) as it is:
    // content, resources, annotations, rotation. An entry of the page tree that is no
    // dictionary fails as DamagedPage; appending fails with TooLarge when the document holds
    // as many pages as an opened one may (pageTreeLimits()).
    QpdfError appendPageFrom(QpdfDocument& source, int index);
    // Appends a new page as `drawing` describes. A source page is checked first: its media
    // box must be usable and its content streams must decode (DamagedPage otherwise).
    QpdfError appendPage(const PdfPageDrawing& drawing);
    // Puts a new page drawn as `drawing` in the place of page `index`, which the drawing may
    // show (the old page's content is taken before it goes).
    QpdfError replacePage(int index, const PdfPageDrawing& drawing);
    QpdfError removePage(int index);

    // Replaces the document information with `info` (empty fields left out) and drops the
    // catalog's XMP metadata stream, so no earlier value survives in the written file.
    void setInfo(const QpdfInfo& info);
    // Whether the file it was opened from was encrypted.
    bool isEncrypted() const;
    // The version its file's header gave, major.minor ("1.4" for a document made here).
    QString version() const;

    // A text entry of the document information ("Producer", "Title", ...); null when the
    // entry is missing or not a text.
    QString infoText(const QString& key) const;
    // Sets a text entry of the document information; a null text removes the entry.
    void setInfoText(const QString& key, const QString& text);
    // Replaces this document's information and XMP metadata stream by copies of those of
    // `source` (none when it has none).
    QpdfError copyMetadataFrom(QpdfDocument& source);
    // Gives this document the bookmarks of `source`, unless it has bookmarks of its own.
    // Call it once the pages of `source` the bookmarks point at are appended: a bookmark
    // of a page not appended points nowhere.
    QpdfError copyOutlinesFrom(QpdfDocument& source);
    // Gives this document the named destinations of `source` (its catalog's /Dests and its
    // name tree of destinations), all in this document's name tree: a name already used
    // here gets the first free "name_2", "name_3", ... The links on this document's pages
    // from `firstPage` on, and its bookmarks when `bookmarks` (for bookmarks copied from
    // `source`), name them as this document now does. Call it once the pages of `source`
    // are appended from `firstPage` on (and, with `bookmarks`, after copyOutlinesFrom()),
    // once for each source document.
    QpdfError copyNamedDestinationsFrom(QpdfDocument& source, int firstPage, bool bookmarks);

    // What rewriteImages() hands its callback: an image of the document, its size, the
    // highest resolution it is shown at, in pixels per inch, estimated from the pages that
    // use it (the image filling the page's longer side; 0 when no page shows it), and its
    // samples decoded on demand to 8-bit gray (Format_Grayscale8) or RGB (Format_RGB888),
    // a null picture when they do not decode (always for CMYK). `decode` and
    // `decodeSamples` are valid during the callback only. An indexed image's samples are
    // its palette's colours (its decode array applied), a 16-bit image's their high bytes:
    // always 8 bits in `colourSpace`.
    struct ImageSamples
    {
        int width = 0;
        int height = 0;
        double resolution = 0;
        std::function<QImage()> decode;
        // How the image is stored: its filters in order, without the slash ("FlateDecode",
        // "DCTDecode", ...; none when unfiltered), the stream's length as stored (decrypted,
        // still filtered), its bits per component, its colour space's family
        // ("DeviceGray", "DeviceRGB", "DeviceCMYK", "ICCBased") and components, and
        // whether it has a soft mask. For an indexed image, `colourSpace` and `components`
        // are those of its palette's colours, `bitsPerComponent` those of its indices.
        QStringList filters;
        qint64 encodedLength = 0;
        int bitsPerComponent = 8;
        QString colourSpace;
        int components = 0;
        bool softMask = false;
        bool indexed = false;
        // The decoded samples, `width` x `components` bytes a row, rows top down; empty
        // when they do not decode.
        std::function<QByteArray()> decodeSamples;
        // Hands the decoded samples to `row` a row at a time (`width` x `components` bytes,
        // valid during the call), top down, without holding the picture; false when they
        // do not decode to the size the image declares.
        using RowTaker = std::function<void(const uchar* row)>;
        std::function<bool(const RowTaker& row)> decodeRows;
    };
    using ImageRewrite = std::function<std::optional<PdfImage>(const ImageSamples&)>;
    // Which images rewriteImages() offers.
    enum class ImageSelection {
        GrayOrRgb,      // gray and RGB ones without a decode array
        GrayRgbOrCmyk,  // gray, RGB and CMYK ones, with or without a decode array
        // the same of 8 or 16 bits, and indexed ones (1 to 8 bits) whose palette holds
        // colours of those spaces
        Every,
    };
    // Calls `rewrite` once for every image XObject of 8 bits per component in a colour
    // space of `selection` (device or ICC based) and without a colour-key mask, whose data
    // qpdf decodes; other images, masks and everything else stay as they are. The samples
    // are handed over as stored, before any decode array. An image returned (filter None
    // or Dct, same number of components, 8 bits) replaces the image's samples and size;
    // its colour space, decode array and soft mask stay, but an indexed image takes its
    // palette's colour space and loses its decode array (both were applied to the samples
    // handed over) and a 16-bit one becomes 8-bit. Returns the count replaced, -1 when
    // the document's pages cannot be read (errorString() says why).
    //
    // Memory: an image whose samples would take more than `maxSampleBytes` (0: the default
    // working memory) is not offered and stays as it is; samples are decoded straight into
    // the picture handed over, never beyond the size the image declares, and the pictures
    // decoded at once by all documents of the process stay within the default working
    // memory (a decode waits for others to end, one always goes ahead).
    int rewriteImages(const ImageRewrite& rewrite,
                      ImageSelection selection = ImageSelection::GrayOrRgb,
                      qint64 maxSampleBytes = 0);

    // Turns every inline image of the pages (and of the forms they draw) whose data holds
    // at least `minimumBytes` bytes into an image XObject of the page or form; a content
    // stream without such images stays as it is. Returns the count of pages read, -1 when
    // the pages cannot be read (errorString() says why; the document may then be changed
    // in part).
    int externalizeInlineImages(qint64 minimumBytes);

    // Writes the document to `path` through a temporary file in its folder (0600) renamed
    // over it; on failure the target is left as it was and nothing stays behind. Every
    // write is a complete new file, never an incremental update.
    QpdfError write(const QString& path, const QpdfWriteOptions& options = {});
    // The bytes of the written document; empty on failure.
    QByteArray toData(const QpdfWriteOptions& options = {});

    // Drops `document`; when nothing else holds it, destroys it, then the documents it took
    // pages from that nothing else holds, these on several threads at once: freeing a large
    // document's objects takes about as long as reading them.
    static void release(std::shared_ptr<QpdfDocument> document);

    // What the last failing call said; empty after a call that succeeded.
    QString errorString() const { return m_error; }

private:
    struct Impl;
    explicit QpdfDocument(std::unique_ptr<Impl> impl);
    QpdfError fail(QpdfError error, const QString& message);
    QpdfError succeed();
    static std::unique_ptr<QpdfDocument> openWith(const QString& name,
                                                  const std::function<void(Impl&)>& process,
                                                  QpdfError* error, QString* message);

    std::unique_ptr<Impl> m_impl;
    QString m_error;
};

}  // namespace qrvn::platform
