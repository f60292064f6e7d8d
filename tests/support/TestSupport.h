#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QMap>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

class QPainter;

namespace qrvn::test {

// A private folder removed with its contents at the end of the test.
class TempDir
{
public:
    TempDir();
    const QString& path() const { return m_path; }
    // path() + "/" + name
    QString file(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Pumps the event loop until `done` is true or `timeoutMs` passes; returns `done()`.
// Waits on the condition, never on a fixed sleep.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Fixture makers. Each writes a small file and returns its path.
// Every page is a light background (sample bytes 0xF0; 0x00 for 1 bit) with a dark band
// (0x20; 0xFF for 1 bit) over the left half of the rows y with y % 8 < 4 and
// (y / 8) % pages == page.
struct TiffOptions
{
    int width = 64;
    int height = 48;
    int pages = 1;
    int bitsPerSample = 8;    // 1 (bilevel), 8, 16
    int samplesPerPixel = 3;  // 1 gray, 2 gray + alpha, 3 RGB, 4 RGB + alpha
    bool tiled = false;       // 16 x 16 tiles (contiguous samples only)
    float dpi = 200.0f;       // <= 0: no resolution tags
    QString copyright;
    int photometric = -1;  // TIFF Photometric; -1: RGB for 3/4 samples, else min-is-white
                           // for 1 bit, min-is-black otherwise. 3 (palette) gets a map
                           // with red = green = index, blue = 255 - index (8 bits)
    int compression = 1;   // TIFF Compression tag (7 with photometric 6: JPEG YCbCr)
    int planarConfig = 1;  // 2: separate planes (striped only)
    int rowsPerStrip = 16;
    int resolutionUnit = 2;    // 0: no ResolutionUnit tag
    QString documentName;      // the DocumentName tag of every page, none when empty
    QString imageDescription;  // the ImageDescription tag of every page, none when empty
};
QString makeTiff(const QString& path, const TiffOptions& options = {});
// A one-page TIFF of `picture` as 8-bit RGB with unassociated alpha, the way image editors
// save a picture with transparency.
QString makeRgbaTiff(const QString& path, const QImage& picture);
QString makeImage(const QString& path, int width, int height, const char* format,
                  QColor fill = Qt::white);
// A PDF of `pages` Letter pages, page n showing the text "Page n".
QString makePdf(const QString& path, int pages);
// A PDF of `pages` pages of `size` without margins, page n (1-based) drawn by
// `draw(painter, n)` in points from the top-left corner of the page.
QString makePdf(const QString& path, int pages,
                const std::function<void(QPainter&, int page)>& draw,
                const QPageSize& size = QPageSize(QPageSize::Letter));
// A one-page PDF with the given media and crop boxes (PDF user space in points: x() and
// y() are the lower-left corner) and `content` as its content stream, for example
// "1 0 0 rg 10 10 20 20 re f".
// `inherited` puts both boxes on the page tree instead of the page.
QString makeCroppedPdf(const QString& path, const QRectF& mediaBox, const QRectF& cropBox,
                       const QByteArray& content, bool inherited = false);
// A PDF of `objects`, numbered from 1 in order (object 1 is the catalog), with a correct
// cross-reference table; each object is given as written between "obj" and "endobj".
// `trailerExtra` goes into the trailer dictionary (" /Info 5 0 R").
QString makeRawPdf(const QString& path, const QList<QByteArray>& objects,
                   const QByteArray& trailerExtra = {});
// A one-page PDF of `side` x `side` points whose content stream claims Flate data it does
// not hold.
QString makeBrokenContentPdf(const QString& path, int side = 200);
// A PDF whose page tree is a chain of `depth` page tree nodes, each the only kid of the one
// before, the last holding `pages` empty pages (200 x 100 points), or one page listed `pages`
// times when `repeated`.
QString makePageTreePdf(const QString& path, int depth, int pages = 1, bool repeated = false);
// A PDF of `pages` empty pages whose document information holds `info`: entry name (Title,
// Keywords, ...) to text.
QString makeInfoPdf(const QString& path, int pages, const QMap<QByteArray, QString>& info);
// A PDF of three 200 x 200 pt pages in its page tree: pages 1 and 3 show "One" and
// "Three", the second entry of /Kids is `kid` as written there ("42", "[1 2]", "99 0 R" for
// a missing object, ...; object 5 may be named, it is "[1 2]").
QString makeDamagedKidPdf(const QString& path, const QByteArray& kid);
// Runs the qpdf tool with `arguments` (to merge, rewrite or encrypt fixtures); throws
// when it is missing or fails.
void runQpdf(const QStringList& arguments);
// Encrypts `source` into `path` (AES-256) with qpdf; an empty user password makes a file
// that opens without one.
QString makeLockedPdf(const QString& source, const QString& path, const QString& userPassword,
                      const QString& ownerPassword);
QString writeFile(const QString& path, const QByteArray& bytes);
// The bytes of a PDF file of `objects` (numbered from 1, the first the catalog) with its
// cross-reference table.
QByteArray rawPdf(const QList<QByteArray>& objects);
// A one-page PDF of 100 x 100 points showing a `width` x `height` gray image whose Flate
// stream holds `samples` (which may be more or less than the image declares).
QString makeGrayImagePdf(const QString& path, int width, int height, const QByteArray& samples);
// The same page filled by an image of any kind: `entries` are its dictionary's entries
// beyond type, size and data ("/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0
// 1 0 1 0]"), `samples` its data, Flate compressed; a non-empty `softMask` is the data of
// an 8-bit gray soft mask of the same size, with `softMaskEntries` in its dictionary.
QString makeImagePdf(const QString& path, int width, int height, const QByteArray& entries,
                     const QByteArray& samples, const QByteArray& softMask = {},
                     const QByteArray& softMaskEntries = {});

// Runs build/bin/qrvn-run on a job; the job file goes into `dir`.
struct RunResult
{
    int exitCode = -1;
    QString out;
    QString err;
    // `out` after the lines the list's additions printed first ("... added to the list"):
    // the run's own log, or its refusal.
    QString runLog() const;
};
struct RunOptions
{
    QStringList arguments;               // given before the job file, e.g. {"--threads", "1"}
    QMap<QString, QString> environment;  // set on top of this process's environment
    QString program;                     // the qrvn-run to run; "": the one built here
};
RunResult runJob(const QJsonObject& job, const QString& dir, const RunOptions& options = {});
// Runs build/bin/qrvn-run on the job file `jobPath` as it is, read or not.
RunResult runJobFile(const QString& jobPath, const RunOptions& options = {});

}  // namespace qrvn::test

// QString values in GoogleTest failure messages as quoted UTF-8 rather than raw bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
