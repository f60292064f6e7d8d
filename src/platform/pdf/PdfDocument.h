#pragma once

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <memory>

namespace qrvn::platform {

class PdfBackend;
class WorkerProcess;

// Why a PDF could not be opened or a page not rendered.
enum class PdfError {
    None,
    NotFound,      // no file at the path
    Unreadable,    // empty, truncated, not a PDF, damaged beyond repair, or without pages
    Locked,        // encrypted and not (yet) unlocked
    NoSuchPage,    // page index outside 0 .. pageCount() - 1
    TooLarge,      // the rendering would exceed maxRenderPixels()
    RenderFailed,  // the renderer gave no picture of the size asked for (or the resolution
                   // is not positive)
    ReaderFailed,  // the helper process reading the file hung, crashed or ran out of memory
};

struct PdfRenderOptions
{
    // Smooth edges of text and vector graphics. Off gives hard-edged pixels.
    bool antialias = true;
    // Black and white only: the picture is Format_Mono (index 0 white, 1 black), drawn
    // without smoothing whatever `antialias` says, for fax-coded output: thresholdToMono()
    // of the hard-edged colour rendering, whichever renderer draws it.
    bool bilevel = false;
    // Colour pages in Format_RGB32 whatever colourFormat() is: for a picture that is made
    // 8-bit gray later, which Qt does differently from 24-bit pixels.
    bool rgb32 = false;
    // The picture is read for text when the page has no text of its own: a helper that
    // draws it starts its text recogniser meanwhile if the page has none, so that starting
    // it costs no time of its own. Changes no pixel.
    bool forRecognition = false;

    bool operator==(const PdfRenderOptions&) const = default;
};

// One PDF file opened for reading, rendering and text extraction (poppler).
//
// The file is read either in this process or in a helper process (WorkerProcess) that the
// caller owns, with the same results to the pixel. Through a helper, a request that hangs
// is cut off by the helper's time limit and one that crashes the helper costs that
// request: it fails with PdfError::ReaderFailed (text, sizes and renderings come back
// empty), and the next request opens the file again, with its password, in a fresh helper.
//
// Pages are always shown whole: size, rendering and text cover the page's media box, also
// where the page has a smaller crop box. Poppler shows only the crop box, so a page whose
// crop box differs from its media box is served from a one-page copy that qpdf makes
// without the crop box, held in memory (the last such page only; decrypted when the file
// is encrypted; it never leaves the process). Whether any page is cropped is found out at
// the first page call, not at open(): a quick scan of the file's bytes rules it out for
// most files, otherwise qpdf reads the page tree once per document. Should qpdf fail on a
// file that poppler reads, pages fall back to their crop box.
//
// Threads: an object is used by one thread at a time, including its const functions (they
// fill caches); give every worker its own document (several threads may open the same file
// at once). Nothing is shared between documents; poppler's diagnostic output is silenced
// once for the whole process. A document read through a helper uses that WorkerProcess,
// which must outlive it, on the same thread.
class PdfDocument
{
public:
    // Renderings larger than this many pixels are refused (2^28: 1 GiB at 4 bytes per
    // pixel; a Letter page at about 1800 dpi).
    static constexpr qint64 kDefaultMaxRenderPixels = qint64(1) << 28;

    // The format of colour renderings: Format_RGB888 where poppler's core renders pages
    // (SplashPageRenderer::available()), Format_RGB32 where poppler-qt6 does.
    static QImage::Format colourFormat();
    // The format of the picture render() gives with `options`.
    static QImage::Format renderFormat(const PdfRenderOptions& options);
    // The bytes of the picture render() gives for a page of `width` x `height` pixels.
    static qint64 renderedBytes(qint64 width, qint64 height, const PdfRenderOptions& options);
    // The size in pixels of a page of `points` drawn at `dotsPerInch`, rounded as render()
    // rounds it; empty when a side comes below one pixel or beyond INT_MAX pixels, or the
    // page or resolution is not a finite positive number. Page sizes are untrusted input
    // (a side of 1e20 points is a valid PDF); no caller should turn one into integers
    // another way.
    static QSize pixelSize(const QSizeF& points, double dotsPerInch);
    // What the renderer draws for `region` of a page of `pageSize` pixels: the region with
    // a margin of kRegionMargin pixels where the page goes on (an edge cut there would
    // cover its pixels otherwise); an empty `pageSize`: the margin all round.
    static constexpr int kRegionMargin = 4;
    static QRect drawnRegion(const QRect& region, const QSize& pageSize = {});

    // Opens `path`, read in `worker`'s helper process, so that a file on which poppler loops
    // or crashes costs the helper, not this process: the way to open a PDF. Returns nullptr
    // on failure and puts the reason into *error when given (PdfError::ReaderFailed when the
    // helper failed or cannot be started). A file with a damaged cross-reference table is
    // repaired on the fly and opens. An encrypted file that needs a password opens locked
    // (see unlock()). The document uses `worker` until it is destroyed.
    static std::unique_ptr<PdfDocument> open(const QString& path, WorkerProcess& worker,
                                             PdfError* error = nullptr);
    // The same in `worker`'s helper when there is one, else (no helper program, see
    // workerProgram()) in this process.
    static std::unique_ptr<PdfDocument> open(const QString& path, WorkerProcess* worker,
                                             PdfError* error = nullptr);
    // Opens `path` with poppler in this process, whose every fault is then this process's:
    // for the helper itself, and for tests.
    static std::unique_ptr<PdfDocument> openInProcess(const QString& path,
                                                      PdfError* error = nullptr);

    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    const QString& path() const { return m_path; }

    // True while the document is encrypted and no valid password has been given.
    // A locked document has no pages; every page call fails with PdfError::Locked.
    bool isLocked() const;

    // Tries `password` as user and as owner password. Returns true when the document is
    // (now) unlocked; a wrong password returns false and leaves it locked.
    bool unlock(const QString& password);

    // Number of pages; 0 while locked.
    int pageCount() const;

    // Size of page `index` (0-based) in points: its media box, turned by the page's
    // rotation, so it matches the rendering. Invalid for a locked document or a bad index.
    QSizeF pageSize(int index) const;

    // Renders page `index` at `dotsPerInch` in both directions on a white background.
    // The picture is the media box at renderSize() pixels, never another size, format
    // colourFormat() (RGB32 or Mono as the options say), with its resolution set to
    // `dotsPerInch`. Returns a null image on failure and puts the reason into *error when
    // given; nothing is allocated for a refused size.
    QImage render(int index, double dotsPerInch, const PdfRenderOptions& options = {},
                  PdfError* error = nullptr) const;

    // Says that render() is likely to be asked for page `index` next, with these arguments.
    // Read through a helper, the helper draws it now, while the caller does other work, and
    // that render() call takes its picture (the same picture it would have drawn); any
    // other request first waits for the drawing and drops it. The page then takes the
    // memory of a second rendering from now until it is taken; the caller counts it. A
    // helper that fails on it fails that render() call as it would have failed anyway.
    // Read in this process: nothing. Arguments render() would refuse: nothing.
    void renderAhead(int index, double dotsPerInch, const PdfRenderOptions& options = {}) const;

    // The size of render()'s picture of page `index` at `dotsPerInch`; empty when the page
    // cannot be measured. Nothing is rendered.
    QSize renderSize(int index, double dotsPerInch) const;

    // The pixels of `region` of render()'s picture (rows and columns within renderSize()),
    // drawn alone: the same format, resolution and pixels as that part of the whole
    // picture, with memory for the region only, so a page too large to render whole can be
    // drawn in bands (where poppler-qt6 renders instead of poppler's core, a region is
    // poppler's own slice, which may differ at an edge by a rounding). Each region costs
    // the reading of the whole page, but the drawing of the region only. Null on failure,
    // the reason in *error when given: NoSuchPage also for a region outside the page,
    // TooLarge for one above maxRenderPixels().
    QImage renderRegion(int index, double dotsPerInch, const QRect& region,
                        const PdfRenderOptions& options = {}, PdfError* error = nullptr) const;

    // The resolution, at most `dotsPerInch`, at which render() gives page `index` within
    // bounds: neither side above `maxSide` pixels (0: no bound) and at most
    // maxRenderPixels() pixels in all. `dotsPerInch` itself, unchanged, when the page fits
    // at it (and for a page that cannot be measured: render() then says why); otherwise the
    // resolution at which the page's longer side is exactly `maxSide`, or lower still when
    // the pixel count requires it.
    double resolutionWithin(int index, double dotsPerInch, qint64 maxSide) const;

    // The text of page `index`, lines in reading order, each ending in "\n". Empty for a
    // page without text, a locked document or a bad index, and when the helper failed (then
    // *error is PdfError::ReaderFailed when given; otherwise None, Locked or NoSuchPage).
    QString text(int index, PdfError* error = nullptr) const;

    qint64 maxRenderPixels() const { return m_maxRenderPixels; }
    void setMaxRenderPixels(qint64 pixels) { m_maxRenderPixels = pixels; }

private:
    PdfDocument(const QString& path, std::unique_ptr<PdfBackend> backend);
    // Locked, NoSuchPage or None: whether page `index` can be asked for.
    PdfError pageError(int index) const;

    QString m_path;
    std::unique_ptr<PdfBackend> m_backend;
    qint64 m_maxRenderPixels = kDefaultMaxRenderPixels;
};

}  // namespace qrvn::platform
