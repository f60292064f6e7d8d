/*
 * Builds, edits, inspects and writes PDF documents through libqpdf. A document starts with
 * create(), or with open() or openData(), which share openWith(). Page edits then go through the
 * page list kept in Impl, and whatever is taken from another document keeps its source alive until
 * the write, because libqpdf reads stream data late. Helpers throw Failure or library exceptions,
 * which the page and write calls turn into a QpdfError with its message. Pages have to be appended
 * before outlines and named destinations are copied, so that the references lead to the copied
 * pages. Both write() and toData() set up the writer through configure() under a lock for
 * libqpdf's global Flate level.
 */
#include "platform/pdf/QpdfDocument.h"

#include "platform/pdf/QpdfPageTree.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/PhysicalMemory.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QStringList>

#ifndef POINTERHOLDER_TRANSITION
// Has to be set before the first qpdf header is included, since the headers test it. A value given
// by the build wins.
#define POINTERHOLDER_TRANSITION 4  // std::shared_ptr only, no PointerHolder
#endif
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace qrvn::platform {

namespace {

// Counts over all documents of the process, hence an atomic and not a member. It is raised only
// where Impl::pages() builds its list.
std::atomic<long long> g_pageListBuilds{0};

}  // namespace

// Two readings tell whether the calls between them made a document list its pages again: edits
// that keep an already built list up to date leave the number as it is.
long long pageListBuilds()
{
    return g_pageListBuilds.load();
}

// Page changes have to go through putPage() and removePage(): one made directly on `pdf` would
// leave `list` describing pages that have moved or gone, and every index after it would be wrong.
struct QpdfDocument::Impl
{
    // Shared because documents that took pages from this one hold it in their keepAlive, so it can
    // outlive the QpdfDocument that opened it.
    std::shared_ptr<QPDF> pdf;
    // What pages of this document still read when it is written: the documents it took
    // pages from, the bytes it was opened from.
    std::vector<std::shared_ptr<const void>> keepAlive;
    // The password it was opened with, to read back a file written with its encryption.
    std::string password;
    // The names in this document's tree of named destinations (the indirect object
    // `destinationTree`), kept as copyNamedDestinationsFrom() adds to it: a lookup in the
    // tree itself converts every key it passes.
    std::set<std::string> destinationNames;
    // The tree that destinationNames describes. It holds nothing before the first read, when the
    // tree's root is a direct object without an id, and after a failed addition; in each case
    // copyNamedDestinationsFrom() reads the names from the tree again.
    std::optional<QPDFObjGen> destinationTree;

    // The pages in order: built from libqpdf's list once, then kept up to date by every
    // change made here, so that a per-page call never walks the whole document.
    const std::vector<QPDFPageObjectHelper>& pages()
    {
        // If libqpdf throws here, `listed` stays false and the next call tries again. The returned
        // reference is to the member itself, so a caller that keeps it across an edit sees the
        // edited list.
        if (!listed) {
            list = QPDFPageDocumentHelper(*pdf).getAllPages();
            listed = true;
            ++g_pageListBuilds;
        }
        return list;
    }
    // Runs `change`, which puts a page at `index` (appends one when -1) through libqpdf,
    // and lists the page it put there (which may be a copy of the one it was given).
    template <typename Change> void putPage(int index, Change change)
    {
        // A list that was never built needs no update, as pages() will read the new state.
        // Otherwise the page is taken from libqpdf's own list after the change: with 3 pages and
        // index -1, that list now has 4 and its last goes to the end of ours. For an index of 0 or
        // more, `change` must leave the page count as it was, because only that one entry is
        // overwritten.
        changePages(change);
        if (!listed)
            return;
        const std::vector<QPDFObjectHandle>& all = pdf->getAllPages();
        if (index < 0)
            list.emplace_back(all.back());
        else
            list[size_t(index)] = QPDFPageObjectHelper(all[size_t(index)]);
    }
    void removePage(int index)
    {
        // Reads `list` directly, so the caller must have called pages() and checked the index
        // first. The entry is erased only after libqpdf has removed the page, as the helper in it
        // is what names the page to remove.
        changePages([&] { QPDFPageDocumentHelper(*pdf).removePage(list[size_t(index)]); });
        list.erase(list.begin() + index);
    }
    // A change that fails part way leaves the list to be built again.
    template <typename Change> void changePages(Change change)
    {
        try {
            change();
        } catch (...) {
            // The change may have been half applied, for example a new page added and the old one
            // not yet removed, so neither the old list nor a corrected one can be assumed to fit.
            listed = false;
            throw;
        }
    }
    std::vector<QPDFPageObjectHelper> list;
    bool listed = false;
    // Whether one more page would make a file that open() refuses. Pages are appended to
    // a flat tree: every entry is a page.
    bool full() { return qint64(pages().size()) >= pageTreeLimits().entries; }
    void keep(const Impl& source)
    {
        // The document's own QPDF is already held by `pdf`.
        if (source.pdf == pdf)
            return;
        // Each object is held once, however many pages came from it. A second entry would also
        // raise the use count by which release() tells what nothing else holds.
        auto add = [this](const std::shared_ptr<const void>& held) {
            if (std::find(keepAlive.begin(), keepAlive.end(), held) == keepAlive.end())
                keepAlive.push_back(held);
        };
        // The source's own holdings are taken over too. If B took a page from C, which was opened
        // from memory, and this document takes that page from B, it needs B's QPDF, C's QPDF and
        // C's bytes when it is written.
        add(source.pdf);
        for (const std::shared_ptr<const void>& more : source.keepAlive)
            add(more);
    }
};

namespace {

std::shared_ptr<QPDF> newQpdf()
{
    auto pdf = std::make_shared<QPDF>();
    // Without this libqpdf prints its warnings about damaged or repaired input to standard error.
    pdf->setSuppressWarnings(true);
    return pdf;
}

// A number as PDF writes it: fixed point, at most 6 decimals, no trailing zeros.
std::string number(double value)
{
    // PDF has no notation for infinity or NaN, so these become 0 and do not end up as words in the
    // content stream.
    if (!std::isfinite(value))
        value = 0;
    std::string text = QUtil::double_to_string(value, 6, true);
    // A tiny negative value such as -0.0000001 rounds to zero at 6 decimals but keeps its sign,
    // which would leave "-0".
    return text == "-0" ? std::string("0") : text;
}

// The six operands of the cm operator. Qt and PDF both multiply a row vector by the matrix, so
// m11, m12, m21, m22, dx, dy go out in this order without being transposed.
std::string matrix(const QTransform& t)
{
    return number(t.m11()) + " " + number(t.m12()) + " " + number(t.m21()) + " " + number(t.m22()) +
           " " + number(t.dx()) + " " + number(t.dy());
}

// Takes PDF coordinates, where y grows upwards: top(), the smaller y, becomes the lower edge. A
// rectangle from (0, 0) to (595, 842) gives [0 0 595 842].
QPDFObjectHandle rectangle(const QRectF& r)
{
    return QPDFObjectHandle::newArray(
        QPDFObjectHandle::Rectangle(r.left(), r.top(), r.right(), r.bottom()));
}

// A PDF literal string of WinAnsi bytes, "?" for what WinAnsi lacks.
std::string literal(const QString& text)
{
    QStringEncoder encoder("windows-1252", QStringConverter::Flag::Default);
    QByteArray bytes;
    // Encoded one character at a time, so that a character without a WinAnsi code costs only
    // itself and the rest of the line survives. The reset keeps an error, or a surrogate half
    // waiting for its partner, from reaching the next character.
    for (const QChar c : text) {
        const QByteArray one = encoder.encode(QString(c));
        bytes += (encoder.hasError() || one.size() != 1) ? QByteArray("?") : one;
        encoder.resetState();
    }
    std::string out = "(";
    for (const char c : bytes) {
        // An unescaped parenthesis or backslash could end the string early or swallow what follows
        // it, and the rest of the text would be read as operators. The text a(b) is written as
        // (a\(b\)).
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

const char* colourSpaceName(PdfImage::ColourSpace space)
{
    switch (space) {
    case PdfImage::ColourSpace::Gray:
        return "/DeviceGray";
    case PdfImage::ColourSpace::Cmyk:
        return "/DeviceCMYK";
    case PdfImage::ColourSpace::Rgb:
        break;
    }
    return "/DeviceRGB";
}

// Has to agree with colourSpaceName(): imageStream() sizes rows with this count while the
// dictionary names the space. rewriteImages() also uses it to check that a new picture fits the
// colour space that stays in place.
int componentsOf(PdfImage::ColourSpace space)
{
    return space == PdfImage::ColourSpace::Gray ? 1 : space == PdfImage::ColourSpace::Cmyk ? 4 : 3;
}

// Built from pointer and size, so zero bytes inside binary stream data are kept.
std::string asString(const QByteArray& bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Thrown inside this file only, caught at the public calls.
struct Failure
{
    QpdfError error;
    QString message;
};

// Failure does not derive from std::exception. A public call that can reach this needs a catch of
// its own for it, next to the one for library errors, as in replacePage() and write().
[[noreturn]] void failWith(QpdfError error, const QString& message)
{
    throw Failure{error, message};
}

// Encoded data is stored as it came, under the matching filter name, and gets only cheap checks
// here; nothing is decoded. Raw samples are checked by their exact length. The returned stream is
// an indirect object of `pdf`, ready to be put in a resource dictionary.
QPDFObjectHandle imageStream(QPDF& pdf, const PdfImage& image)
{
    if (image.width < 1 || image.height < 1)
        failWith(QpdfError::BadImage, QStringLiteral("the picture has no pixels"));
    // CCITT G4 data is one bit a pixel whatever bitsPerComponent says, and one-bit pictures are
    // written as gray whatever colourSpace says.
    const bool oneBit = image.filter == PdfImage::Filter::CcittG4 || image.bitsPerComponent == 1;
    if (!oneBit && image.bitsPerComponent != 8)
        failWith(QpdfError::BadImage,
                 QStringLiteral("unsupported sample depth %1").arg(image.bitsPerComponent));
    const int components = oneBit ? 1 : componentsOf(image.colourSpace);
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(oneBit ? 1 : 8));
    dict.replaceKey(
        "/ColorSpace",
        QPDFObjectHandle::newName(oneBit ? "/DeviceGray" : colourSpaceName(image.colourSpace)));
    // One pair per component turns the values round: gray gets [1 0], RGB gets [1 0 1 0 1 0]. The
    // samples themselves are not touched.
    if (image.inverted) {
        QPDFObjectHandle decode = QPDFObjectHandle::newArray();
        for (int i = 0; i < components; ++i) {
            decode.appendItem(QPDFObjectHandle::newInteger(1));
            decode.appendItem(QPDFObjectHandle::newInteger(0));
        }
        dict.replaceKey("/Decode", decode);
    }

    QPDFObjectHandle filter = QPDFObjectHandle::newNull();
    QPDFObjectHandle parms = QPDFObjectHandle::newNull();
    switch (image.filter) {
    case PdfImage::Filter::None: {
        // Rows are padded to whole bytes. Ten one-bit pixels take (10 + 7) / 8 = 2 bytes and three
        // RGB pixels (72 + 7) / 8 = 9. The 64-bit arithmetic keeps large pictures from overflowing
        // an int.
        const qint64 rowBytes = (qint64(image.width) * components * (oneBit ? 1 : 8) + 7) / 8;
        if (qint64(image.data.size()) != rowBytes * image.height)
            failWith(QpdfError::BadImage, QStringLiteral("the samples do not fill %1 x %2 pixels")
                                              .arg(image.width)
                                              .arg(image.height));
        break;
    }
    case PdfImage::Filter::Dct:
        if (!image.data.startsWith("\xFF\xD8"))
            failWith(QpdfError::BadImage, QStringLiteral("the JPEG data has no start marker"));
        filter = QPDFObjectHandle::newName("/DCTDecode");
        break;
    case PdfImage::Filter::CcittG4:
        if (image.data.isEmpty())
            failWith(QpdfError::BadImage, QStringLiteral("the CCITT data is empty"));
        filter = QPDFObjectHandle::newName("/CCITTFaxDecode");
        // K -1 selects Group 4. Columns has to be given, because a decoder otherwise assumes 1728
        // pixels a row and the picture would come out sheared.
        parms = QPDFObjectHandle::parse("<< /K -1 /Columns " + std::to_string(image.width) +
                                        " /Rows " + std::to_string(image.height) + " >>");
        break;
    case PdfImage::Filter::Flate:
        if (image.data.isEmpty())
            failWith(QpdfError::BadImage, QStringLiteral("the Flate data is empty"));
        filter = QPDFObjectHandle::newName("/FlateDecode");
        break;
    }
    if (!image.alpha.isEmpty()) {
        // The opacity is one byte a pixel without row padding. Compressed opacity cannot be
        // checked this way, as its length says nothing about the pixels.
        if (!image.alphaFlate && image.alpha.size() != qint64(image.width) * image.height)
            failWith(QpdfError::BadImage, QStringLiteral("the opacity does not fill the picture"));
        QPDFObjectHandle mask = pdf.newStream();
        mask.replaceStreamData(asString(image.alpha),
                               image.alphaFlate ? QPDFObjectHandle::newName("/FlateDecode")
                                                : QPDFObjectHandle::newNull(),
                               QPDFObjectHandle::newNull());
        QPDFObjectHandle maskDict = mask.getDict();
        maskDict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        maskDict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        maskDict.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
        maskDict.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
        maskDict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        maskDict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
        dict.replaceKey("/SMask", mask);
    }
    QPDFObjectHandle stream = pdf.newStream();
    // The dictionary goes in before the data: replaceStreamData() records the filter and its
    // parameters in the stream's dictionary, and a replaceDict() after it would lose them.
    stream.replaceDict(dict);
    stream.replaceStreamData(asString(image.data), filter, parms);
    return stream;
}

// Fails with DamagedPage unless every stream of `streams` decodes.
void checkDecodes(std::vector<QPDFObjectHandle>& streams, const QString& which)
{
    for (QPDFObjectHandle& stream : streams) {
        // The decoded bytes are thrown away as they come, so the check costs time but does not
        // hold the content in memory.
        Pl_Discard discard;
        bool attempted = false;
        if (!stream.pipeStreamData(&discard, &attempted, 0, qpdf_dl_specialized, true))
            failWith(QpdfError::DamagedPage,
                     which + QStringLiteral("the content stream does not decode"));
    }
}

// Reads the file `name` back with `password` and fails with WriteFailed unless every page's
// content streams decode.
void checkWrittenPages(const char* name, const std::string& password)
{
    // A separate QPDF reads the file from disk, so what is checked is what was written and not the
    // objects still in memory. Errors from opening it are library exceptions and pass through to
    // the caller.
    auto written = newQpdf();
    written->processFile(name, password.empty() ? nullptr : password.c_str());
    int index = 0;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*written).getAllPages()) {
        std::vector<QPDFObjectHandle> streams = page.getPageContents();
        try {
            // The number is raised before it is used, so messages count pages from 1.
            checkDecodes(streams, QStringLiteral("page %1: ").arg(++index));
        } catch (const Failure& failure) {
            // The same finding means something else here: DamagedPage would blame the source page,
            // while what failed is the copy just written.
            failWith(
                QpdfError::WriteFailed,
                QStringLiteral("the written copy does not read back (%1)").arg(failure.message));
        }
    }
}

// Page `index` of `pdf` as a form XObject of the same document: its content and resources,
// its media box as bounding box, moved so that the box's lower-left corner is the origin.
// The content is checked to decode; its data is shared with the page, not copied.
QPDFObjectHandle formOfPage(QPDF& pdf, QPDFPageObjectHelper page, int index)
{
    const QString which = QStringLiteral("page %1: ").arg(index + 1);
    // The media box may be inherited from a parent node of the page tree, which getAttribute()
    // looks up and a plain getKey() on the page would miss.
    QPDFObjectHandle box = page.getAttribute("/MediaBox", false);
    if (!box.isRectangle())
        failWith(QpdfError::DamagedPage, which + QStringLiteral("no media box"));
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    // A PDF rectangle may name any two opposite corners, so they are put in order first: [110 220
    // 10 20] is the same box as [10 20 110 220].
    const double x0 = std::min(r.llx, r.urx);
    const double y0 = std::min(r.lly, r.ury);
    const double x1 = std::max(r.llx, r.urx);
    const double y1 = std::max(r.lly, r.ury);
    // Written as "not greater than zero" so that NaN is refused along with empty boxes.
    if (!(x1 - x0 > 0) || !(y1 - y0 > 0))
        failWith(QpdfError::DamagedPage, which + QStringLiteral("an empty media box"));

    // A page may hold one stream, an array of streams, or nothing at all, which is a blank page
    // and no error. Anything else is refused here, so that the code below deals with streams only.
    QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
    std::vector<QPDFObjectHandle> streams;
    if (contents.isStream()) {
        streams.push_back(contents);
    } else if (contents.isArray()) {
        for (int i = 0; i < contents.getArrayNItems(); ++i) {
            QPDFObjectHandle item = contents.getArrayItem(i);
            if (!item.isStream())
                failWith(QpdfError::DamagedPage,
                         which + QStringLiteral("a content part is not a stream"));
            streams.push_back(item);
        }
    } else if (!contents.isNull()) {
        failWith(QpdfError::DamagedPage, which + QStringLiteral("the content is not a stream"));
    }
    // Done before the form is made: the single-stream case passes the encoded data on without
    // looking at it, and damage would otherwise show only in the written file.
    checkDecodes(streams, which);

    QPDFObjectHandle form;
    if (streams.size() == 1) {
        // The page's own encoded data, read when the document is written.
        form = streams.front().copyStream();
        // Only the keys needed to decode the data are carried over; other entries of the content
        // stream's dictionary do not belong to a form. The keys of a form are added below for both
        // cases.
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        for (const char* key : {"/Filter", "/DecodeParms"}) {
            if (form.getDict().hasKey(key))
                dict.replaceKey(key, form.getDict().getKey(key));
        }
        form.replaceDict(dict);
    } else {
        // Several parts are decoded and joined, because a form has a single stream. A page without
        // content also comes here and gives an empty form.
        Pl_Buffer buffer("content");
        for (QPDFObjectHandle& stream : streams) {
            stream.pipeStreamData(&buffer, nullptr, 0, qpdf_dl_specialized, true);
            // Parts of a page's content are separate tokens at their borders. Without a line
            // break, one that ends in "q" followed by one that starts with "Q" would join into the
            // unknown operator "qQ".
            buffer.write(reinterpret_cast<const unsigned char*>("\n"), 1);
        }
        buffer.finish();
        const std::shared_ptr<Buffer> data = buffer.getBufferSharedPointer();
        form = pdf.newStream(
            std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
    }
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", rectangle(QRectF(QPointF(x0, y0), QPointF(x1, y1))));
    // A media box of [10 20 110 220] gives the matrix [1 0 0 1 -10 -20], which brings its corner
    // (10, 20) to (0, 0). The bounding box stays in the content's own coordinates, since it is
    // applied before the matrix.
    dict.replaceKey("/Matrix",
                    QPDFObjectHandle::parse("[1 0 0 1 " + number(-x0) + " " + number(-y0) + "]"));
    // Resources may be inherited as well, and the form stands outside the page tree, so it must
    // carry them itself.
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    dict.replaceKey("/Resources",
                    resources.isDictionary() ? resources : QPDFObjectHandle::newDictionary());
    // The page's transparency group goes along, so that its blending stays within the form as it
    // did within the page.
    QPDFObjectHandle group = page.getObjectHandle().getKey("/Group");
    if (group.isDictionary())
        dict.replaceKey("/Group", group);
    return form;
}

QString describe(const std::exception& e)
{
    return QString::fromStdString(e.what());
}

QString tooLarge()
{
    return QStringLiteral("the document already holds %1 pages, the most it may")
        .arg(pageTreeLimits().entries);
}

}  // namespace

QpdfDocument::QpdfDocument(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

QpdfDocument::~QpdfDocument() = default;

// Frees a document together with the sources that it alone kept alive, spreading the sources over
// threads. Where somebody else still holds the document, only this reference is dropped.
void QpdfDocument::release(std::shared_ptr<QpdfDocument> document)
{
    if (!document || document.use_count() > 1)
        return;
    // Taken out before the document goes, or its destructor would free the sources one after the
    // other on this thread.
    std::vector<std::shared_ptr<const void>> held = std::move(document->m_impl->keepAlive);
    document.reset();
    // Only what nothing else holds is freed here; the rest goes with its last holder.
    std::erase_if(held, [](const std::shared_ptr<const void>& one) { return one.use_count() > 1; });
    // Each worker claims the next index from the shared counter, so no entry is reset twice and a
    // large source does not hold up the others.
    std::atomic<size_t> next{0};
    auto free = [&] {
        for (size_t i = next++; i < held.size(); i = next++)
            held[i].reset();
    };
    // The calling thread is one of the workers: 5 sources on 4 hardware threads start 3 threads
    // beside it. hardware_concurrency() may return 0, hence the minimum of 1. With nothing to
    // free, no thread starts and free() returns at once.
    const size_t workers =
        std::min<size_t>(held.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (size_t i = 1; i < workers; ++i)
        threads.emplace_back(free);
    free();
    for (std::thread& thread : threads)
        thread.join();
}

// fail() and succeed() are the ends of the reporting calls: one sets the message, the other clears
// it, so the text of an earlier failure does not stay behind after a success.
QpdfError QpdfDocument::fail(QpdfError error, const QString& message)
{
    m_error = message;
    return error;
}

QpdfError QpdfDocument::succeed()
{
    m_error.clear();
    return QpdfError::None;
}

// The new document has no pages yet. openWith() would refuse such a file, so at least one page has
// to be appended before the result can be opened again.
std::unique_ptr<QpdfDocument> QpdfDocument::create()
{
    auto impl = std::make_unique<Impl>();
    impl->pdf = newQpdf();
    impl->pdf->emptyPDF();
    return std::unique_ptr<QpdfDocument>(new QpdfDocument(std::move(impl)));
}

// The common part of open() and openData(): `process` loads the file into a fresh Impl, and all
// that can go wrong afterwards is reported in one place. It returns null on failure, with the
// message led by `name`; `error` and `message` may each be null.
std::unique_ptr<QpdfDocument> QpdfDocument::openWith(const QString& name,
                                                     const std::function<void(Impl&)>& process,
                                                     QpdfError* error, QString* message)
{
    auto report = [&](QpdfError reason, const QString& text) {
        if (error)
            *error = reason;
        if (message)
            *message = name + QStringLiteral(": ") + text;
        return std::unique_ptr<QpdfDocument>();
    };
    auto impl = std::make_unique<Impl>();
    impl->pdf = newQpdf();
    try {
        process(*impl);
        // Before libqpdf walks the tree, recursively.
        const QString fault = pageTreeFault(*impl->pdf);
        if (!fault.isEmpty())
            return report(QpdfError::Unreadable, fault);
        // Besides refusing an empty document, this builds the page list while exceptions are still
        // caught here, so later calls find it ready.
        if (impl->pages().empty())
            return report(QpdfError::Unreadable, QStringLiteral("the document has no pages"));
    } catch (const QPDFExc& e) {
        // A missing or wrong password is told apart from damage, so that a caller can ask for a
        // password and try again.
        if (e.getErrorCode() == qpdf_e_password)
            return report(QpdfError::Locked, QStringLiteral("locked"));
        return report(QpdfError::Unreadable, describe(e));
    } catch (const std::exception& e) {
        return report(QpdfError::Unreadable, describe(e));
    }
    if (error)
        *error = QpdfError::None;
    return std::unique_ptr<QpdfDocument>(new QpdfDocument(std::move(impl)));
}

std::unique_ptr<QpdfDocument> QpdfDocument::open(const QString& path, const QString& password,
                                                 QpdfError* error, QString* message)
{
    // Checked first so that a missing path, or one that is a directory, is reported as NotFound
    // and not as an unreadable PDF.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QpdfError::NotFound;
        if (message)
            *message = path + QStringLiteral(": no such file");
        return nullptr;
    }
    // Both buffers live until openWith() returns, which is as long as the lambda that uses their
    // raw pointers can run.
    const QByteArray name = QFile::encodeName(path);
    const QByteArray secret = password.toUtf8();
    return openWith(
        path,
        [&](Impl& impl) {
            // An empty password is passed as null, meaning that none was given. The password is
            // remembered only after the file was accepted, so impl.password is one that opened it.
            impl.pdf->processFile(name.constData(),
                                  password.isEmpty() ? nullptr : secret.constData());
            impl.password = secret.toStdString();
        },
        error, message);
}

std::unique_ptr<QpdfDocument> QpdfDocument::openData(const QByteArray& data,
                                                     const QString& password, QpdfError* error,
                                                     QString* message)
{
    const QByteArray secret = password.toUtf8();
    // qpdf reads the buffer lazily: the document keeps its own copy.
    auto bytes = std::make_shared<QByteArray>(data);
    return openWith(
        QStringLiteral("(memory)"),
        [&](Impl& impl) {
            impl.pdf->processMemoryFile("memory", bytes->constData(), size_t(bytes->size()),
                                        password.isEmpty() ? nullptr : secret.constData());
            // Listing the bytes here, and not only in this call, hands them on: keep() passes them
            // to each document that later takes pages from this one.
            impl.keepAlive.push_back(bytes);
            impl.password = secret.toStdString();
        },
        error, message);
}

// A page list that cannot be built counts as no pages; the reason is not kept.
int QpdfDocument::pageCount() const
{
    try {
        return int(m_impl->pages().size());
    } catch (const std::exception&) {
        return 0;
    }
}

// The result is in PDF coordinates with its corners put in order, so top() is the lower edge of
// the page. A bad index, a missing box or a library error gives a null rectangle.
QRectF QpdfDocument::mediaBox(int index) const
{
    try {
        const std::vector<QPDFPageObjectHelper>& pages = m_impl->pages();
        if (index < 0 || size_t(index) >= pages.size())
            return {};
        QPDFPageObjectHelper page = pages[size_t(index)];
        QPDFObjectHandle box = page.getAttribute("/MediaBox", false);
        if (!box.isRectangle())
            return {};
        const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
        return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
                      QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
    } catch (const std::exception&) {
        return {};
    }
}

int QpdfDocument::rotation(int index) const
{
    try {
        const std::vector<QPDFPageObjectHelper>& pages = m_impl->pages();
        if (index < 0 || size_t(index) >= pages.size())
            return 0;
        QPDFPageObjectHelper page = pages[size_t(index)];
        QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
        if (!rotate.isNumber())
            return 0;
        // Brought to a multiple of 90 from 0 to 270, rounding down. 100 gives 90, 450 gives 450 %
        // 360 = 90, and -90 gives -90 + 360 = 270; without adding 360 the C++ remainder would stay
        // negative.
        const long long degrees = std::llround(std::floor(rotate.getNumericValue() / 90.0)) * 90;
        return int(((degrees % 360) + 360) % 360);
    } catch (const std::exception&) {
        return 0;
    }
}

QSizeF QpdfDocument::displayedSize(int index) const
{
    const QRectF box = mediaBox(index);
    // An empty or missing box has no valid rectangle, so callers get an invalid size and not zero
    // points. For a quarter turn the sides change places: 595 x 842 turned by 90 is shown as 842 x
    // 595.
    if (!box.isValid())
        return {};
    const int turn = rotation(index);
    return turn == 90 || turn == 270 ? box.size().transposed() : box.size();
}

QpdfError QpdfDocument::appendPageFrom(QpdfDocument& source, int index)
{
    try {
        const std::vector<QPDFPageObjectHelper>& pages = source.m_impl->pages();
        if (index < 0 || size_t(index) >= pages.size())
            return fail(QpdfError::NoSuchPage, QStringLiteral("no page %1").arg(index + 1));
        if (m_impl->full())
            return fail(QpdfError::TooLarge, tooLarge());
        // Held by value: when the source is this document, putPage() adds to the very list that
        // `pages` refers to, and a reference into it could be left dangling.
        QPDFPageObjectHelper page = pages[size_t(index)];
        // qpdf lists any entry of the page tree as a page; one that is no dictionary would
        // be copied as a page no reader can draw.
        if (!page.getObjectHandle().isDictionary())
            return fail(QpdfError::DamagedPage,
                        QStringLiteral("page %1 is not a page dictionary").arg(index + 1));
        // One page object must not stand in the tree twice. The shallow copy is a new object that
        // shares the content and resources of the first.
        if (&source == this)
            page = page.shallowCopyPage();
        m_impl->putPage(-1, [&] { QPDFPageDocumentHelper(*m_impl->pdf).addPage(page, false); });
        // addPage() copies the page's objects from the other document, but their stream data is
        // read from the source only when this one is written.
        m_impl->keep(*source.m_impl);
        return succeed();
    } catch (const std::exception& e) {
        return fail(QpdfError::DamagedPage, describe(e));
    }
}

namespace {

// The page object of `drawing`, in `pdf`; not yet in the page tree.
QPDFObjectHandle buildPage(QPDF& pdf, const PdfPageDrawing& drawing,
                           const std::function<QPDFObjectHandle()>& sourceForm)
{
    // Also refuses NaN, which would pass a test for "less than or equal to zero".
    if (!(drawing.size.width() > 0) || !(drawing.size.height() > 0))
        failWith(QpdfError::DamagedPage, QStringLiteral("the new page has no size"));
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
    std::string content;
    // The drawing order is the stacking order: the source page at the bottom, then the images,
    // then the text lines. Each is wrapped in q and Q, so that its transform applies to it alone
    // and all positions stay in the new page's own coordinates.
    if (drawing.source) {
        xobjects.replaceKey("/Fx0", sourceForm());
        content += "q " + matrix(drawing.sourceTransform) + " cm /Fx0 Do Q\n";
    }
    for (size_t i = 0; i < drawing.images.size(); ++i) {
        const std::string name = "/Im" + std::to_string(i);
        xobjects.replaceKey(name, imageStream(pdf, drawing.images[i].image));
        content += "q " + matrix(drawing.images[i].transform) + " cm " + name + " Do Q\n";
    }
    std::map<std::string, std::string> fontNames;
    for (const PdfTextLine& line : drawing.texts) {
        const std::string base = "/" + line.baseFont.toStdString();
        // Lines with the same base font share one resource. operator[] has already added the entry
        // when its size is read, so the first font becomes /F0 and the second /F1.
        std::string& font = fontNames[base];
        if (font.empty()) {
            font = "/F" + std::to_string(fontNames.size() - 1);
            fonts.replaceKey(font,
                             QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont " +
                                                     base + " /Encoding /WinAnsiEncoding >>"));
        }
        const QColor c = line.colour.toRgb();
        content += "q ";
        // Opacity can be set only through a graphics state resource. Each translucent line gets
        // its own, numbered by how many exist so far; opaque lines need none.
        if (c.alpha() < 255) {
            const std::string state = "/GS" + std::to_string(states.getKeys().size());
            states.replaceKey(state,
                              QPDFObjectHandle::parse("<< /ca " + number(c.alphaF()) + " >>"));
            content += state + " gs ";
        }
        // The text operators in the order they need: font and size, fill colour, position, then
        // the string. The position counts from the page origin, because every BT starts with a
        // fresh text matrix.
        content += "BT " + font + " " + number(line.size) + " Tf " + number(c.redF()) + " " +
                   number(c.greenF()) + " " + number(c.blueF()) + " rg " +
                   number(line.baseline.x()) + " " + number(line.baseline.y()) + " Td " +
                   literal(line.text) + " Tj ET Q\n";
    }
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    if (!xobjects.getKeys().empty())
        resources.replaceKey("/XObject", xobjects);
    if (!fonts.getKeys().empty())
        resources.replaceKey("/Font", fonts);
    if (!states.getKeys().empty())
        resources.replaceKey("/ExtGState", states);

    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", rectangle(QRectF(QPointF(0, 0), drawing.size)));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", pdf.newStream(content));
    // The page tree refers to its pages, so the page has to be an indirect object before it can be
    // added.
    return pdf.makeIndirectObject(page);
}

}  // namespace

QpdfError QpdfDocument::appendPage(const PdfPageDrawing& drawing)
{
    return replacePage(-1, drawing);
}

// An index below 0 appends, which is how appendPage() uses it. The whole page is built before the
// page tree is touched, so a bad picture or source page leaves the document's pages as they were.
QpdfError QpdfDocument::replacePage(int index, const PdfPageDrawing& drawing)
{
    try {
        const std::vector<QPDFPageObjectHelper>& pages = m_impl->pages();
        if (index >= 0 && size_t(index) >= pages.size())
            return fail(QpdfError::NoSuchPage, QStringLiteral("no page %1").arg(index + 1));
        if (index < 0 && m_impl->full())
            return fail(QpdfError::TooLarge, tooLarge());
        // Called by buildPage() only when the drawing has a source page. The form is made inside
        // the source's document, because it refers to objects there, and is then copied over as a
        // whole.
        auto sourceForm = [&]() {
            Impl& source = *drawing.source->m_impl;
            const std::vector<QPDFPageObjectHelper>& sourcePages = source.pages();
            const int at = drawing.sourceIndex;
            if (at < 0 || size_t(at) >= sourcePages.size())
                failWith(QpdfError::NoSuchPage, QStringLiteral("no page %1").arg(at + 1));
            QPDFObjectHandle form = formOfPage(*source.pdf, sourcePages[size_t(at)], at);
            // A page of this same document can be used directly; copyForeignObject() is for
            // objects of another QPDF.
            if (source.pdf == m_impl->pdf)
                return form;
            return m_impl->pdf->copyForeignObject(form);
        };
        QPDFObjectHandle page = buildPage(*m_impl->pdf, drawing, sourceForm);
        m_impl->putPage(index, [&] {
            QPDFPageDocumentHelper helper(*m_impl->pdf);
            if (index < 0) {
                helper.addPage(QPDFPageObjectHelper(page), false);
            } else {
                // The new page goes in before the old one, which is then removed. The other way
                // round there would be no page left to place it by. For a moment the tree has one
                // page more, but the index ends up the same.
                const QPDFPageObjectHelper old = pages[size_t(index)];
                helper.addPageAt(QPDFPageObjectHelper(page), true, old);
                helper.removePage(old);
            }
        });
        if (drawing.source)
            m_impl->keep(*drawing.source->m_impl);
        return succeed();
    } catch (const Failure& f) {
        return fail(f.error, f.message);
    } catch (const std::exception& e) {
        return fail(QpdfError::DamagedPage, describe(e));
    }
}

QpdfError QpdfDocument::removePage(int index)
{
    try {
        // This call also builds the list that Impl::removePage() indexes without checking.
        const std::vector<QPDFPageObjectHelper>& pages = m_impl->pages();
        if (index < 0 || size_t(index) >= pages.size())
            return fail(QpdfError::NoSuchPage, QStringLiteral("no page %1").arg(index + 1));
        m_impl->removePage(index);
        return succeed();
    } catch (const std::exception& e) {
        return fail(QpdfError::DamagedPage, describe(e));
    }
}

QString QpdfDocument::infoText(const QString& key) const
{
    try {
        QPDFObjectHandle info = m_impl->pdf->getTrailer().getKey("/Info");
        if (!info.isDictionary())
            return {};
        QPDFObjectHandle value = info.getKey("/" + key.toStdString());
        if (!value.isString())
            return {};
        const QString text = QString::fromStdString(value.getUTF8Value());
        // An entry that exists but is empty comes back as an empty string that is not null, while
        // null means that there is no such entry. setInfoText() makes the same distinction, so a
        // value read here can be written back unchanged.
        return text.isNull() ? QStringLiteral("") : text;
    } catch (const std::exception&) {
        return {};
    }
}

void QpdfDocument::setInfoText(const QString& key, const QString& text)
{
    try {
        QPDFObjectHandle trailer = m_impl->pdf->getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            // Null means remove, and without an information dictionary there is nothing to remove,
            // so none is created for it.
            if (text.isNull())
                return;
            info = m_impl->pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        if (text.isNull())
            info.removeKey("/" + key.toStdString());
        else
            info.replaceKey("/" + key.toStdString(),
                            QPDFObjectHandle::newUnicodeString(text.toStdString()));
    } catch (const std::exception&) {
    }
}

QpdfError QpdfDocument::copyMetadataFrom(QpdfDocument& source)
{
    try {
        QPDF& pdf = *m_impl->pdf;
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle root = pdf.getRoot();
        // Both go first, so that a source without metadata leaves this document without any, and
        // no mix of the two remains.
        trailer.removeKey("/Info");
        root.removeKey("/Metadata");
        // qpdf copies indirect objects only: a direct information dictionary is made one.
        QPDFObjectHandle info = source.m_impl->pdf->getTrailer().getKey("/Info");
        if (info.isDictionary())
            trailer.replaceKey(
                "/Info", pdf.copyForeignObject(info.isIndirect()
                                                   ? info
                                                   : source.m_impl->pdf->makeIndirectObject(info)));
        // The XMP packet is a stream whose data is read when this document is written, which is
        // one reason for the keep() below.
        QPDFObjectHandle xmp = source.m_impl->pdf->getRoot().getKey("/Metadata");
        if (xmp.isStream())
            root.replaceKey("/Metadata", pdf.copyForeignObject(xmp));
        m_impl->keep(*source.m_impl);
        return succeed();
    } catch (const std::exception& e) {
        return fail(QpdfError::Unreadable, describe(e));
    }
}

QpdfError QpdfDocument::copyOutlinesFrom(QpdfDocument& source)
{
    try {
        QPDF& pdf = *m_impl->pdf;
        QPDFObjectHandle outlines = source.m_impl->pdf->getRoot().getKey("/Outlines");
        QPDFObjectHandle root = pdf.getRoot();
        // An outline that is already there stays, so of several sources the first one with
        // bookmarks gives them. A direct outline dictionary cannot be copied between documents.
        // None of these cases is an error.
        if (&source == this || !outlines.isDictionary() || !outlines.isIndirect() ||
            root.getKey("/Outlines").isDictionary())
            return succeed();
        // Destinations on pages copied before point at their copies, others at nothing.
        root.replaceKey("/Outlines", pdf.copyForeignObject(outlines));
        m_impl->keep(*source.m_impl);
        return succeed();
    } catch (const std::exception& e) {
        return fail(QpdfError::Unreadable, describe(e));
    }
}

namespace {

// How the destinations of one source document are named in the merged one: the keys of
// its catalog's /Dests (name references) and of its name tree (string references).
struct DestinationNames
{
    // Kept apart because a PDF has two separate sets of names: the same text may stand for one
    // place as a name and for another as a string.
    std::map<std::string, std::string> byName;
    std::map<std::string, std::string> byString;

    // The new name of what `reference` names; empty when it names nothing of the source.
    std::string renamed(QPDFObjectHandle reference) const
    {
        const std::map<std::string, std::string>* names = nullptr;
        std::string key;
        if (reference.isName()) {
            names = &byName;
            // Without the leading slash, just as copyNamedDestinationsFrom() stores the keys of
            // /Dests.
            key = reference.getName().substr(1);
        } else if (reference.isString()) {
            names = &byString;
            key = reference.getUTF8Value();
        } else {
            return {};
        }
        const auto found = names->find(key);
        return found == names->end() ? std::string() : found->second;
    }
};

// Points the destination references of a link, bookmark or action (and the actions that
// follow it) at their new names. Each indirect object is visited once.
class DestinationRenamer
{
public:
    // Holds a reference, so the names must outlive the renamer. One renamer serves a whole run:
    // what it has seen must not be renamed again, since a new name might itself be one of the
    // source's old names.
    explicit DestinationRenamer(const DestinationNames& names) : m_names(names) {}

    void item(QPDFObjectHandle item)
    {
        if (!item.isDictionary() || !firstVisit(item))
            return;
        rename(item, "/Dest");
        action(item.getKey("/A"));
    }

private:
    void action(QPDFObjectHandle action)
    {
        // /Next may hold one action or an array of them, so arrays are walked entry by entry.
        // Chains that lead back to an earlier action end at firstVisit().
        if (action.isArray()) {
            for (QPDFObjectHandle next : action.aitems())
                this->action(next);
            return;
        }
        if (!action.isDictionary() || !firstVisit(action))
            return;
        // Only GoTo names a place in this document. Other actions may also have a /D, such as one
        // into another file, whose names must stay as they are.
        if (action.getKey("/S").isNameAndEquals("/GoTo"))
            rename(action, "/D");
        this->action(action.getKey("/Next"));
    }
    void rename(QPDFObjectHandle holder, const std::string& key)
    {
        const std::string name = m_names.renamed(holder.getKey(key));
        // Always written as a string, even where a name stood before, because all carried
        // destinations end up in the string-keyed name tree. References that name nothing known
        // are left alone.
        if (!name.empty())
            holder.replaceKey(key, QPDFObjectHandle::newUnicodeString(name));
    }
    bool firstVisit(QPDFObjectHandle object)
    {
        // Direct objects have no id to remember and count as new each time; insert() returns false
        // for an id that is already in the set.
        return !object.isIndirect() || m_seen.insert(object.getObjGen()).second;
    }

    const DestinationNames& m_names;
    std::set<QPDFObjGen> m_seen;
};

}  // namespace

// Gives every named destination of `source` a name that is free here, then points the links on the
// pages from `firstPage` on, and the bookmarks if asked, at the new names. The source's pages must
// have been appended before, or the destinations would not lead to pages of this document.
QpdfError QpdfDocument::copyNamedDestinationsFrom(QpdfDocument& source, int firstPage,
                                                  bool bookmarks)
{
    try {
        if (&source == this)
            return succeed();
        QPDF& pdf = *m_impl->pdf;
        QPDF& from = *source.m_impl->pdf;
        QPDFObjectHandle fromRoot = from.getRoot();
        QPDFObjectHandle oldStyle = fromRoot.getKey("/Dests");
        QPDFObjectHandle fromTree = fromRoot.getKey("/Names").getKey("/Dests");
        if (!oldStyle.isDictionary() && !fromTree.isDictionary())
            return succeed();

        QPDFObjectHandle root = pdf.getRoot();
        QPDFObjectHandle names = root.getKey("/Names");
        if (!names.isDictionary()) {
            names = QPDFObjectHandle::newDictionary();
            root.replaceKey("/Names", names);
        }
        if (!names.getKey("/Dests").isDictionary())
            names.replaceKey("/Dests", QPDFNameTreeObjectHelper::newEmpty(pdf).getObjectHandle());
        QPDFObjectHandle treeRoot = names.getKey("/Dests");
        QPDFNameTreeObjectHelper tree(treeRoot, pdf);
        std::set<std::string>& used = m_impl->destinationNames;
        // The cached names are good only while the catalog still points to the tree they were read
        // from. Merging many sources into one tree thus reads its names once and not once per
        // source.
        if (!treeRoot.isIndirect() || m_impl->destinationTree != treeRoot.getObjGen()) {
            used.clear();
            for (const auto& [name, destination] : tree)
                used.insert(name);
            m_impl->destinationTree = treeRoot.isIndirect()
                                          ? std::optional<QPDFObjGen>(treeRoot.getObjGen())
                                          : std::nullopt;
        }
        // The item put in last: a source's names come in order, and one that sorts right
        // after it goes there without a search from the tree's root, as insert() would put it.
        std::optional<QPDFNameTreeObjectHelper::iterator> last;
        auto put = [&](const std::string& name, QPDFObjectHandle destination) {
            // Steps forward to see what follows the last item and back again before inserting.
            // With the last at "b" and "d" behind it, "c" goes in right there, while "e" does not
            // sort before "d" and takes the full search below.
            if (last && (*last)->first < name) {
                ++*last;
                const bool next = !last->valid() || name < (*last)->first;
                --*last;
                if (next) {
                    last->insertAfter(name, destination);
                    return;
                }
            }
            last = tree.insert(name, destination);
        };

        DestinationNames renamed;
        // Copied whole, so its page references lead to the copies of the pages appended.
        auto carry = [&](const std::string& key, QPDFObjectHandle destination,
                         std::map<std::string, std::string>& into) {
            // The first free name is taken: if "intro" is in use, "intro_2" is tried, then
            // "intro_3". `used` covers earlier sources and also this one, so equal names in its
            // /Dests and in its name tree both survive.
            std::string name = key;
            for (int n = 2; used.count(name) != 0; ++n)
                name = key + "_" + std::to_string(n);
            // copyForeignObject() needs an indirect object, so a direct destination is first made
            // one inside the source.
            put(name, pdf.copyForeignObject(destination.isIndirect()
                                                ? destination
                                                : from.makeIndirectObject(destination)));
            used.insert(name);
            into[key] = name;
        };
        if (oldStyle.isDictionary()) {
            for (const auto& [key, destination] : oldStyle.ditems())
                carry(key.substr(1), destination, renamed.byName);
        }
        if (fromTree.isDictionary()) {
            for (const auto& [key, destination] : QPDFNameTreeObjectHelper(fromTree, from))
                carry(key, destination, renamed.byString);
        }

        DestinationRenamer renamer(renamed);
        const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
        // Pages before firstPage came from elsewhere and were pointed at their own names earlier;
        // renaming them by this source's table would send their links to the wrong place.
        for (size_t index = size_t(std::max(firstPage, 0)); index < pages.size(); ++index) {
            QPDFObjectHandle annotations = QPDFObjectHandle(pages[index]).getKey("/Annots");
            if (annotations.isArray()) {
                for (QPDFObjectHandle annotation : annotations.aitems())
                    renamer.item(annotation);
            }
        }
        if (bookmarks) {
            // Walks the outline with its own stack and not by recursion, so a very long list of
            // bookmarks cannot exhaust the call stack. `walked` ends the loop where /Next or
            // /First leads back to an item already visited.
            std::vector<QPDFObjectHandle> items{root.getKey("/Outlines").getKey("/First")};
            std::set<QPDFObjGen> walked;
            while (!items.empty()) {
                QPDFObjectHandle item = items.back();
                items.pop_back();
                if (!item.isDictionary() ||
                    (item.isIndirect() && !walked.insert(item.getObjGen()).second))
                    continue;
                renamer.item(item);
                items.push_back(item.getKey("/Next"));
                // Pushed after the sibling and so taken first: the children of a bookmark are
                // handled before the bookmark that follows it.
                items.push_back(item.getKey("/First"));
            }
        }
        m_impl->keep(*source.m_impl);
        return succeed();
    } catch (const std::exception& e) {
        // The tree may hold part of what was added: its names are read again next time.
        m_impl->destinationTree.reset();
        return fail(QpdfError::Unreadable, describe(e));
    }
}

namespace {

// qpdf keeps the Flate level in one global; writers that change it run alone.
std::shared_mutex& flateLevelLock()
{
    // Writers that leave the level alone hold it shared and can run side by side; withFlateLevel()
    // holds it alone while the level differs from the default.
    static std::shared_mutex lock;
    return lock;
}

QPDFObjectHandle pdfText(const QString& text)
{
    return QPDFObjectHandle::newUnicodeString(text.toStdString());
}

void configure(QPDFWriter& writer, const QpdfWriteOptions& options, QPDF* encryptionFrom)
{
    // Outputs are written in the clear unless asked otherwise.
    writer.setPreserveEncryption(options.preserveEncryption);
    // Encryption asked for in the options comes before encryption taken over from another
    // document, and a plain `encryptionFrom` adds none.
    if (!options.encrypt && encryptionFrom && encryptionFrom->isEncrypted())
        writer.copyEncryptionParameters(*encryptionFrom);
    // Soft masks and transparency groups need 1.4.
    writer.setMinimumPDFVersion("1.4");
    if (options.encrypt) {
        const std::string user = options.userPassword.toStdString();
        const std::string owner = options.ownerPassword.toStdString();
        // The bare values in order: reading for accessibility is allowed, assembling pages and
        // other changes are refused, and at the end metadata is encrypted as well and AES is used.
        writer.setR4EncryptionParametersInsecure(
            user.c_str(), owner.c_str(), true, options.allowCopy, false, options.allowAnnotation,
            options.allowAnnotation, false, options.allowPrint ? qpdf_r3p_full : qpdf_r3p_none,
            true, true);
    }
    if (options.objectStreams)
        writer.setObjectStreamMode(qpdf_o_generate);
    if (options.recompressFlate) {
        writer.setCompressStreams(true);
        // Without this libqpdf leaves streams that are already Flate-compressed as they are, and
        // the level set by withFlateLevel() would have no effect on them.
        writer.setRecompressFlate(true);
    }
    if (options.linearize)
        writer.setLinearization(true);
    if (options.newlineBeforeEndstream)
        writer.setNewlineBeforeEndstream(true);
    // A forced version takes the place of the minimum asked for above, even when it is lower.
    if (!options.forceVersion.isEmpty())
        writer.forcePDFVersion(options.forceVersion.toStdString(), options.extensionLevel);
}

// Runs one write with the Flate level the options ask for.
template <typename Write> void withFlateLevel(const QpdfWriteOptions& options, Write write)
{
    // The level matters only when streams are compressed again, and only 1 to 9 counts as a
    // request. Everything else writes with the default level and can share the lock.
    if (!options.recompressFlate || options.compressionLevel < 1 || options.compressionLevel > 9) {
        std::shared_lock shared(flateLevelLock());
        write();
        return;
    }
    std::unique_lock alone(flateLevelLock());
    Pl_Flate::setCompressionLevel(options.compressionLevel);
    try {
        write();
    } catch (...) {
        // Back to -1, zlib's default, before the lock is let go, whether the write succeeded or
        // threw; otherwise the next writer would inherit this level.
        Pl_Flate::setCompressionLevel(-1);
        throw;
    }
    Pl_Flate::setCompressionLevel(-1);
}

// QPDFWriter's output into an AtomicReplace, every write checked: a writer given a file
// name does not report a failed last flush, and a full disk would leave a cut file. It
// never throws (the writer finishes pipelines from destructors too): after a failed write
// it drops the rest, and the caller asks failure() once the writer is done.
class ReplacementPipeline : public Pipeline
{
public:
    // The null pipeline marks the end of the chain: nothing follows, and the bytes go to the file.
    // The output must outlive this object, which keeps only a reference.
    explicit ReplacementPipeline(AtomicReplace& output)
        : Pipeline("output", nullptr), m_output(output)
    {
        m_buffer.reserve(Chunk);
    }

    void write(const unsigned char* data, size_t size) override
    {
        if (!m_failure.isEmpty())
            return;
        // A piece is taken whole, however large, so the buffer can exceed Chunk for a moment; it
        // is then written out at once.
        m_buffer.insert(m_buffer.end(), data, data + size);
        if (m_buffer.size() >= Chunk)
            drain();
    }
    void finish() override { drain(); }

    // Why a write failed; empty while none has.
    QString failure() const { return m_failure; }

private:
    // The writer's many small pieces gathered into few writes.
    static constexpr size_t Chunk = size_t(256) << 10;

    void drain()
    {
        const qint64 size = qint64(m_buffer.size());
        // A short write counts as a failure. The buffer is cleared in either case, and once
        // m_failure is set neither write() nor drain() touches the file again, so the first reason
        // is the one reported.
        if (m_failure.isEmpty() && size > 0 &&
            m_output.file().write(reinterpret_cast<const char*>(m_buffer.data()), size) != size)
            m_failure = m_output.errorString();
        m_buffer.clear();
    }

    AtomicReplace& m_output;
    std::vector<unsigned char> m_buffer;
    QString m_failure;
};

}  // namespace

// Replaces the whole information dictionary: fields that are empty in `info` are left out and do
// not keep their old value. The XMP metadata goes too, as it could still state the old title or
// author and readers may prefer it.
void QpdfDocument::setInfo(const QpdfInfo& info)
{
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    const std::pair<const char*, const QString*> fields[] = {
        {"/Title", &info.title},       {"/Author", &info.author},   {"/Subject", &info.subject},
        {"/Keywords", &info.keywords}, {"/Creator", &info.creator}, {"/Producer", &info.producer},
    };
    for (const auto& [key, value] : fields) {
        if (!value->isEmpty())
            dict.replaceKey(key, pdfText(*value));
    }
    QPDFObjectHandle trailer = m_impl->pdf->getTrailer();
    trailer.replaceKey("/Info", m_impl->pdf->makeIndirectObject(dict));
    m_impl->pdf->getRoot().removeKey("/Metadata");
}

bool QpdfDocument::isEncrypted() const
{
    return m_impl->pdf->isEncrypted();
}

namespace {

// An image's colour space as rewriteImages() offers it: its family and component count;
// no components when it is none of the selection's.
struct ImageSpace
{
    QString family;
    int components = 0;
};

// With `cmyk` false, four-component spaces give no components, the same as an unknown space. An
// ICC profile is judged only by its /N, the number of components, and must be 1, 3 or, with
// `cmyk`, 4.
ImageSpace imageSpaceOf(QPDFObjectHandle space, bool cmyk)
{
    const int most = cmyk ? 4 : 3;
    if (space.isName()) {
        const std::string name = space.getName();
        const int components = name == "/DeviceGray"   ? 1
                               : name == "/DeviceRGB"  ? 3
                               : name == "/DeviceCMYK" ? 4
                                                       : 0;
        if (components == 0 || components > most)
            return {};
        return {QString::fromStdString(name.substr(1)), components};
    }
    if (space.isArray() && space.getArrayNItems() == 2 && space.getArrayItem(0).isName() &&
        space.getArrayItem(0).getName() == "/ICCBased" && space.getArrayItem(1).isStream()) {
        QPDFObjectHandle n = space.getArrayItem(1).getDict().getKey("/N");
        if (n.isInteger() &&
            (n.getIntValue() == 1 || n.getIntValue() == 3 || (n.getIntValue() == 4 && cmyk)))
            return {QStringLiteral("ICCBased"), int(n.getIntValue())};
    }
    return {};
}

// How an image's stored samples become the 8-bit samples of a colour space that
// rewriteImages() hands over: stored as they are, 16-bit values cut to their high byte (as
// poppler draws them), or palette indices looked up.
struct SampleLayout
{
    int storedComponents = 0;  // 1 for indices
    int bits = 8;              // stored per component
    int components = 0;        // handed over
    QByteArray palette;        // indexed: the colours, `components` bytes each
    std::vector<uchar> entry;  // indexed: the palette entry of each stored value
    QPDFObjectHandle base;     // indexed: the palette's colour space

    // True when the decoded stream already has the form handed over, so it can go to its target
    // without a row buffer and a conversion.
    bool asStored() const { return bits == 8 && palette.isEmpty(); }
    size_t storedRowBytes(size_t width) const
    {
        // Rows are padded to whole bytes: 5 indices of 4 bits take (20 + 7) / 8 = 3 bytes.
        return (width * size_t(storedComponents) * size_t(bits) + 7) / 8;
    }
    // Converts one row and is meant for 16-bit samples and for indices only; 8-bit samples without
    // a palette are handled before this is called.
    void convert(const uchar* stored, uchar* out, size_t width) const
    {
        const size_t values = width * size_t(storedComponents);
        if (bits == 16) {
            for (size_t i = 0; i < values; ++i)
                out[i] = stored[2 * i];
            return;
        }
        const int mask = (1 << bits) - 1;
        for (size_t i = 0; i < width; ++i) {
            const size_t bit = i * size_t(bits);
            // Indices are packed from the high bit down. For 2-bit index number 5, the bit offset
            // is 10, so it lies in byte 1 at offset 2 and is shifted right by 8 - 2 - 2 = 4. The
            // mask keeps the value below 2^bits, the number of entries indexedLayout() stores.
            const int value = (stored[bit / 8] >> (8 - bits - int(bit % 8))) & mask;
            std::memcpy(out + i * size_t(components),
                        palette.constData() + size_t(entry[size_t(value)]) * size_t(components),
                        size_t(components));
        }
    }
};

// The layout of an indexed image of `bits` per index whose colour space is `space`, with
// `decode` its decode array (null when it has none); nothing when the palette's colours
// are none of the gray, RGB and CMYK spaces or it holds fewer than it says.
std::optional<SampleLayout> indexedLayout(QPDFObjectHandle space, int bits, QPDFObjectHandle decode)
{
    if (!space.isArray() || space.getArrayNItems() != 4 || !space.getArrayItem(0).isName() ||
        (space.getArrayItem(0).getName() != "/Indexed" &&
         space.getArrayItem(0).getName() != "/I") ||
        !space.getArrayItem(2).isInteger() || (bits != 1 && bits != 2 && bits != 4 && bits != 8))
        return std::nullopt;
    SampleLayout layout;
    layout.base = space.getArrayItem(1);
    const ImageSpace base = imageSpaceOf(layout.base, true);
    const long long highest = space.getArrayItem(2).getIntValue();
    if (base.components == 0 || highest < 0 || highest > 255)
        return std::nullopt;
    QPDFObjectHandle lookup = space.getArrayItem(3);
    std::string colours;
    if (lookup.isString()) {
        colours = lookup.getStringValue();
    } else if (lookup.isStream()) {
        const std::shared_ptr<Buffer> data = lookup.getStreamData(qpdf_dl_generalized);
        colours.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } else {
        return std::nullopt;
    }
    // The dictionary gives the highest index and not the count: 255 with an RGB base needs 256 x 3
    // = 768 bytes. Bytes beyond that are dropped.
    const size_t entries = size_t(highest) + 1;
    if (colours.size() < entries * size_t(base.components))
        return std::nullopt;
    layout.storedComponents = 1;
    layout.bits = bits;
    layout.components = base.components;
    layout.palette = QByteArray(colours.data(), qsizetype(entries * size_t(base.components)));
    // Without a decode array the stored value is the index itself, which the range 0 to `top`
    // expresses, so both cases share the formula below.
    const int top = (1 << bits) - 1;
    double low = 0;
    double high = top;
    if (decode.isArray() && decode.getArrayNItems() == 2 && decode.getArrayItem(0).isNumber() &&
        decode.getArrayItem(1).isNumber()) {
        low = decode.getArrayItem(0).getNumericValue();
        high = decode.getArrayItem(1).getNumericValue();
    } else if (!decode.isNull()) {
        return std::nullopt;
    }
    if (!std::isfinite(low) || !std::isfinite(high))
        return std::nullopt;
    for (int value = 0; value <= top; ++value) {
        // Maps 0..top onto low..high, rounds, and clamps. With 4 bits and [15 0], value 3 gives 15
        // + 3 x -15 / 15 = 12. With a highest index of 9, that 12 becomes 9, so convert() never
        // reads past the end of the palette.
        const double index = std::floor(low + value * (high - low) / top + 0.5);
        layout.entry.push_back(uchar(std::clamp(index, 0.0, double(highest))));
    }
    return layout;
}

// The names of a stream's filters, in order, without the slash.
QStringList filtersOf(QPDFObjectHandle dict)
{
    // A stream without a filter gives an empty list, a single name a list of one.
    QStringList names;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isName())
        names << QString::fromStdString(filter.getName().substr(1));
    else if (filter.isArray())
        for (int i = 0; i < filter.getArrayNItems(); ++i)
            if (filter.getArrayItem(i).isName())
                names << QString::fromStdString(filter.getArrayItem(i).getName().substr(1));
    return names;
}

// Takes a stream's decoded bytes into `rows` rows of `rowBytes` bytes, `stride` apart, and
// ignores what comes after them: an image stream that inflates far beyond what its
// dictionary declares costs no more memory than its picture.
class SampleSink : public Pipeline
{
public:
    SampleSink(unsigned char* into, size_t rowBytes, size_t stride, size_t rows)
        : Pipeline("samples", nullptr), m_into(into), m_rowBytes(rowBytes), m_stride(stride),
          m_total(rowBytes * rows)
    {
    }
    void write(unsigned char const* data, size_t len) override
    {
        while (len > 0 && m_filled < m_total) {
            // Pieces come in any size and may end in mid-row, so the place is worked out anew from
            // the count so far. With rows of 3 bytes and a stride of 4, byte number 4 is row 1,
            // column 1, and goes to offset 5. The padding between rows is not written.
            const size_t row = m_filled / m_rowBytes;
            const size_t column = m_filled % m_rowBytes;
            const size_t n = std::min(len, m_rowBytes - column);
            std::memcpy(m_into + row * m_stride + column, data, n);
            m_filled += n;
            data += n;
            len -= n;
        }
        // The rest is never looked at; ending the decode here spares inflating it.
        if (len > 0)
            throw Complete();
    }
    void finish() override {}
    bool full() const { return m_filled == m_total; }

    struct Complete
    {
    };

private:
    unsigned char* m_into;
    size_t m_rowBytes;
    size_t m_stride;
    size_t m_total;
    size_t m_filled = 0;
};

// Hands a stream's decoded bytes on a row at a time, `rows` rows of `rowBytes` bytes, and
// ignores what comes after them, as SampleSink does.
class RowSink : public Pipeline
{
public:
    // Keeps a reference to `take`, which must outlive the sink. The row pointer that `take` gets
    // is a buffer used again for the next row, so whatever it needs later it has to copy.
    RowSink(size_t rowBytes, size_t rows, const QpdfDocument::ImageSamples::RowTaker& take)
        : Pipeline("rows", nullptr), m_row(rowBytes), m_rows(rows), m_take(take)
    {
    }
    void write(unsigned char const* data, size_t len) override
    {
        while (len > 0 && m_done < m_rows) {
            const size_t n = std::min(len, m_row.size() - m_filled);
            std::memcpy(m_row.data() + m_filled, data, n);
            m_filled += n;
            data += n;
            len -= n;
            // Only full rows are handed on. A stream that ends in mid-row loses that part, and
            // full() then stays false.
            if (m_filled == m_row.size()) {
                m_take(m_row.data());
                m_filled = 0;
                ++m_done;
            }
        }
        if (len > 0)
            throw SampleSink::Complete();
    }
    void finish() override {}
    bool full() const { return m_done == m_rows; }

private:
    std::vector<uchar> m_row;
    size_t m_rows;
    size_t m_filled = 0;
    size_t m_done = 0;
    const QpdfDocument::ImageSamples::RowTaker& m_take;
};

// Decodes `image` into `sink`; true when it gave every byte the sink takes.
template <class Sink> bool decodeInto(QPDFObjectHandle& image, Sink& sink)
{
    // What counts is whether enough bytes arrived, so full() decides and not the result of the
    // call. The decode level includes lossy filters, since JPEG images must be turned into samples
    // too.
    try {
        image.pipeStreamData(&sink, nullptr, 0, qpdf_dl_all, true);
    } catch (const SampleSink::Complete&) {
    }
    return sink.full();
}

// The width and height an image's dictionary declares, each 1 .. 65535; nothing otherwise.
std::optional<QSize> declaredSize(QPDFObjectHandle dict)
{
    if (!dict.getKey("/Width").isInteger() || !dict.getKey("/Height").isInteger())
        return std::nullopt;
    const long long width = dict.getKey("/Width").getIntValue();
    const long long height = dict.getKey("/Height").getIntValue();
    // The limit also keeps the arithmetic that follows in range: 65535 x 65535 x 4 components is
    // about 17 billion, far within 64 bits.
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return std::nullopt;
    return QSize(int(width), int(height));
}

// Decodes `image` as `layout` says into its `size.height()` rows, `stride` bytes apart from
// `into`; true when every row came.
bool decodeConverted(QPDFObjectHandle& image, const SampleLayout& layout, uchar* into,
                     size_t stride, QSize size)
{
    const size_t width = size_t(size.width());
    if (layout.asStored()) {
        SampleSink sink(into, width * size_t(layout.components), stride, size_t(size.height()));
        return decodeInto(image, sink);
    }
    // Rows come in order from the top, so a counter is enough to find where each one goes.
    size_t y = 0;
    const QpdfDocument::ImageSamples::RowTaker take = [&](const uchar* row) {
        layout.convert(row, into + y++ * stride, width);
    };
    RowSink sink(layout.storedRowBytes(width), size_t(size.height()), take);
    return decodeInto(image, sink);
}

// The decoded samples of an image, `layout.components` bytes a pixel, rows unpadded;
// empty when they are not what its dictionary says.
QByteArray rawSamplesOf(QPDFObjectHandle& image, const SampleLayout& layout)
{
    const std::optional<QSize> size = declaredSize(image.getDict());
    if (!size)
        return {};
    const size_t rowBytes = size_t(size->width()) * size_t(layout.components);
    // Left uninitialized to avoid filling a large block twice; it is returned only when every byte
    // has been written.
    QByteArray data(qsizetype(rowBytes * size_t(size->height())), Qt::Uninitialized);
    return decodeConverted(image, layout, reinterpret_cast<uchar*>(data.data()), rowBytes, *size)
               ? data
               : QByteArray();
}

// The samples of a gray or RGB image as a picture; null when they are not what its
// dictionary says.
QImage samplesOf(QPDFObjectHandle& image, const SampleLayout& layout)
{
    // CMYK gives a null picture here; a rewriter that wants those samples uses decodeSamples or
    // decodeRows.
    if (layout.components != 1 && layout.components != 3)
        return {};
    const std::optional<QSize> size = declaredSize(image.getDict());
    if (!size)
        return {};
    QImage picture(*size,
                   layout.components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (picture.isNull())
        return {};
    // The picture's own bytesPerLine() is the stride, as QImage pads its rows to multiples of 4
    // bytes: a row of 5 RGB pixels has 15 bytes and takes 16.
    return decodeConverted(image, layout, picture.bits(), size_t(picture.bytesPerLine()), *size)
               ? picture
               : QImage();
}

// The bytes of the pictures being decoded for rewriting, over the whole process: a decode
// waits while others hold the budget, but one always goes ahead.
class DecodeBudget
{
public:
    static DecodeBudget& instance()
    {
        // Made at first use and never destroyed, so a thread still decoding while the process ends
        // does not meet a mutex that is gone.
        static DecodeBudget* const budget = new DecodeBudget(defaultWorkingMemory());
        return *budget;
    }
    void acquire(qint64 bytes)
    {
        std::unique_lock lock(m_lock);
        // An empty budget admits any size, so a picture above the limit runs alone and does not
        // wait for ever. With a limit of 100 and 60 held, a request for 50 waits until at most 50
        // are held; one for 150 waits for 0.
        m_free.wait(lock, [&] { return m_held == 0 || m_held + bytes <= m_limit; });
        m_held += bytes;
    }
    void release(qint64 bytes)
    {
        {
            const std::lock_guard lock(m_lock);
            m_held -= bytes;
        }
        // All waiters are woken because they ask for different amounts: the one a single
        // notification reached might still not fit while another would.
        m_free.notify_all();
    }

private:
    explicit DecodeBudget(qint64 limit) : m_limit(limit) {}
    std::mutex m_lock;
    std::condition_variable m_free;
    qint64 m_held = 0;
    const qint64 m_limit;
};

// Holds an image's share of the DecodeBudget from its first decode until it goes.
class DecodeShare
{
public:
    // Takes nothing yet. An image whose rewriter turns it down without decoding never waits for
    // the budget. Copying is ruled out because two copies would give the same bytes back twice.
    explicit DecodeShare(qint64 bytes) : m_bytes(bytes) {}
    ~DecodeShare()
    {
        if (m_held)
            DecodeBudget::instance().release(m_bytes);
    }
    DecodeShare(const DecodeShare&) = delete;
    DecodeShare& operator=(const DecodeShare&) = delete;
    void take()
    {
        // Counted once, however often the rewriter decodes the same image.
        if (!m_held)
            DecodeBudget::instance().acquire(m_bytes);
        m_held = true;
    }

private:
    qint64 m_bytes;
    bool m_held = false;
};

}  // namespace

// Collects the document's images first, then offers each one that fits the selection to `rewrite`
// and puts the answer in its place. Returns how many were replaced, or -1 when the pages could not
// be walked. An image left alone is not an error.
int QpdfDocument::rewriteImages(const ImageRewrite& rewrite, ImageSelection selection,
                                qint64 maxSampleBytes)
{
    if (maxSampleBytes <= 0)
        maxSampleBytes = defaultWorkingMemory();
    std::vector<QPDFObjectHandle> images;
    std::map<QPDFObjGen, double> resolution;
    try {
        for (QPDFPageObjectHelper page : m_impl->pages()) {
            const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
            // The resolution is an estimate, as if the image filled the page, taken along the
            // longer sides: 3300 pixels on a page of 612 x 792 points, 11 inches long, give 300.
            const double inches =
                std::max(std::abs(box.urx - box.llx), std::abs(box.ury - box.lly)) / 72.0;
            page.forEachImage(true, [&](QPDFObjectHandle& image, QPDFObjectHandle&,
                                        const std::string&) {
                QPDFObjectHandle dict = image.getDict();
                const double pixels = std::max(
                    dict.getKey("/Width").isInteger() ? dict.getKey("/Width").getIntValue() : 0,
                    dict.getKey("/Height").isInteger() ? dict.getKey("/Height").getIntValue() : 0);
                const QPDFObjGen id = image.getObjGen();
                // An image used on several pages is listed once and keeps the highest resolution
                // found. The look-up must come before resolution[id] below, which adds the entry.
                if (resolution.find(id) == resolution.end())
                    images.push_back(image);
                const double shown = inches > 0 ? pixels / inches : 0;
                resolution[id] = std::max(resolution[id], shown);
            });
        }
    } catch (const std::exception& e) {
        fail(QpdfError::DamagedPage, describe(e));
        return -1;
    }
    int replaced = 0;
    for (QPDFObjectHandle& image : images) {
        // An image that does not decode or does not fit stays as it is.
        try {
            QPDFObjectHandle dict = image.getDict();
            const bool every = selection == ImageSelection::Every;
            const bool wide = selection == ImageSelection::GrayRgbOrCmyk || every;
            QPDFObjectHandle bits = dict.getKey("/BitsPerComponent");
            // Left as they are: stencil masks, and images with a colour-key /Mask, whose ranges
            // refer to sample values that a new encoding may shift. A /Decode array is accepted
            // only in the wider selections.
            if (!bits.isInteger() || (dict.hasKey("/Decode") && !wide) ||
                (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue()) ||
                dict.getKey("/Mask").isArray())
                continue;
            ImageSpace space = imageSpaceOf(dict.getKey("/ColorSpace"), wide);
            SampleLayout layout;
            // Gray, RGB and, if selected, CMYK samples are taken directly. Failing that,
            // ImageSelection::Every also tries the image as an indexed one, and from there on
            // treats it as an image in the palette's base space.
            if (space.components > 0 &&
                (bits.getIntValue() == 8 || (every && bits.getIntValue() == 16))) {
                layout.storedComponents = layout.components = space.components;
                layout.bits = int(bits.getIntValue());
            } else if (every) {
                // A soft mask's matte colour is one of the indices, which would go.
                const std::optional<SampleLayout> indexed = indexedLayout(
                    dict.getKey("/ColorSpace"), int(bits.getIntValue()), dict.getKey("/Decode"));
                QPDFObjectHandle softMask = dict.getKey("/SMask");
                if (!indexed || (softMask.isStream() && softMask.getDict().hasKey("/Matte")))
                    continue;
                layout = *indexed;
                space = imageSpaceOf(layout.base, true);
            }
            const int components = layout.components;
            if (components == 0)
                continue;
            const std::optional<QSize> size = declaredSize(dict);
            // The size after conversion, at one byte a component, since that is what decoding
            // holds in memory. It is checked from the dictionary alone, before anything is
            // decoded.
            const qint64 sampleBytes =
                size ? qint64(size->width()) * size->height() * components : 0;
            if (!size || sampleBytes > maxSampleBytes)
                continue;
            DecodeShare share(sampleBytes);
            ImageSamples samples;
            samples.width = size->width();
            samples.height = size->height();
            samples.resolution = resolution[image.getObjGen()];
            // The decode functions refer to local variables of this loop, so they can be called
            // only while rewrite() runs and must not be kept.
            samples.decode = [&image, &share, &layout] {
                share.take();
                return samplesOf(image, layout);
            };
            samples.filters = filtersOf(dict);
            samples.encodedLength = qint64(image.getRawStreamData()->getSize());
            samples.bitsPerComponent = int(bits.getIntValue());
            samples.colourSpace = space.family;
            samples.components = components;
            samples.softMask = dict.getKey("/SMask").isStream();
            samples.indexed = !layout.palette.isEmpty();
            samples.decodeSamples = [&image, &share, &layout] {
                share.take();
                return rawSamplesOf(image, layout);
            };
            // Takes no share of the budget, as it holds a row or two at a time and never the whole
            // picture.
            samples.decodeRows = [&image, &samples, &layout](const ImageSamples::RowTaker& take) {
                const size_t width = size_t(samples.width);
                if (layout.asStored()) {
                    RowSink sink(width * size_t(layout.components), size_t(samples.height), take);
                    return decodeInto(image, sink);
                }
                std::vector<uchar> converted(width * size_t(layout.components));
                const ImageSamples::RowTaker convert = [&](const uchar* row) {
                    layout.convert(row, converted.data(), width);
                    take(converted.data());
                };
                RowSink sink(layout.storedRowBytes(width), size_t(samples.height), convert);
                return decodeInto(image, sink);
            };
            const std::optional<PdfImage> result = rewrite(samples);
            // The picture may come back in another size but must have the same number of 8-bit
            // components, because the colour space in the dictionary stays, or becomes the
            // palette's base, and has to describe the new samples.
            if (!result || result->width < 1 || result->height < 1 ||
                componentsOf(result->colourSpace) != components || result->bitsPerComponent != 8)
                continue;
            const bool jpeg = result->filter == PdfImage::Filter::Dct;
            if (!jpeg && result->filter != PdfImage::Filter::None)
                continue;
            // Null as the filter means raw samples. The old filter and its parameters go in the
            // same call, so the dictionary never describes the new data by the old encoding.
            image.replaceStreamData(asString(result->data),
                                    jpeg ? QPDFObjectHandle::newName("/DCTDecode")
                                         : QPDFObjectHandle::newNull(),
                                    QPDFObjectHandle::newNull());
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(result->width));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(result->height));
            if (!layout.asStored())
                dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            if (samples.indexed) {
                // The samples are colours now and no longer indices, so the base space takes over.
                // The decode array mapped indices, was already applied by indexedLayout(), and
                // would distort the colours if it stayed.
                dict.replaceKey("/ColorSpace", layout.base);
                dict.removeKey("/Decode");
            }
            ++replaced;
        } catch (const std::exception&) {
            // Also covers exceptions thrown by `rewrite` itself. The share is given back when the
            // loop body is left, so a failure does not hold up other decodes.
            continue;
        }
    }
    succeed();
    return replaced;
}

// Turns images written inside the content streams into objects of their own, which rewriteImages()
// can then find; run it first if they should be included. Returns the number of pages gone
// through, not of images changed, or -1 on failure. A negative minimum counts as 0.
int QpdfDocument::externalizeInlineImages(qint64 minimumBytes)
{
    try {
        int pages = 0;
        for (QPDFPageObjectHelper page : m_impl->pages()) {
            page.externalizeInlineImages(size_t(std::max<qint64>(minimumBytes, 0)));
            ++pages;
        }
        succeed();
        return pages;
    } catch (const std::exception& e) {
        fail(QpdfError::DamagedPage, describe(e));
        return -1;
    }
}

QString QpdfDocument::version() const
{
    const QString text = QString::fromStdString(m_impl->pdf->getPDFVersion());
    const QStringList parts = text.split(QLatin1Char('.'));
    // Anything that is not of the form "1.7" falls back to 1.4, the same minimum that configure()
    // asks for. Parts after the second are dropped.
    if (parts.size() < 2 || parts.at(0).isEmpty())
        return QStringLiteral("1.4");
    return parts.at(0) + QLatin1Char('.') + parts.at(1);
}

// Writes to a temporary file, checks it if asked, and puts it in place only at commit(). Each
// earlier failure discards the temporary file, so a file already at `path` is not replaced by an
// incomplete one.
QpdfError QpdfDocument::write(const QString& path, const QpdfWriteOptions& options)
{
    QPDF* const from = options.encryptionFrom ? options.encryptionFrom->m_impl->pdf.get() : nullptr;
    AtomicReplace output(path);
    if (!output.open())
        return fail(QpdfError::WriteFailed, output.errorString());
    ReplacementPipeline pipeline(output);
    try {
        withFlateLevel(options, [&] {
            // The writer lives only inside this block, so it has finished with the pipeline,
            // destructor included, before the pipeline's failure is asked for.
            QPDFWriter writer(*m_impl->pdf);
            writer.setOutputPipeline(&pipeline);
            configure(writer, options, from);
            writer.write();
        });
    } catch (const std::exception& e) {
        output.discard();
        return fail(QpdfError::WriteFailed, describe(e));
    }
    // Has to be asked separately: the pipeline does not throw on a full disk, so the writer above
    // appears to succeed.
    if (!pipeline.failure().isEmpty()) {
        output.discard();
        return fail(QpdfError::WriteFailed, pipeline.failure());
    }
    if (options.verifyPages) {
        try {
            // The password follows the encryption that configure() chose: the new user password,
            // else the one of the document whose encryption was copied, else this document's own,
            // for when its encryption was preserved. A file written in the clear does not need it.
            const std::string password = options.encrypt ? options.userPassword.toStdString()
                                         : options.encryptionFrom
                                             ? options.encryptionFrom->m_impl->password
                                             : m_impl->password;
            // Reads the temporary file, before commit(), while a bad copy can still be dropped.
            checkWrittenPages(QFile::encodeName(output.temporaryPath()).constData(), password);
        } catch (const Failure& f) {
            output.discard();
            return fail(f.error, f.message);
        } catch (const std::exception& e) {
            output.discard();
            return fail(QpdfError::WriteFailed, describe(e));
        }
    }
    if (!output.commit())
        return fail(QpdfError::WriteFailed, output.errorString());
    return succeed();
}

// The same writing as write(), but into memory. It does not read the result back, so verifyPages
// has no effect here. Returns an empty array on failure, with the reason kept by fail().
QByteArray QpdfDocument::toData(const QpdfWriteOptions& options)
{
    QPDF* const from = options.encryptionFrom ? options.encryptionFrom->m_impl->pdf.get() : nullptr;
    try {
        std::shared_ptr<Buffer> buffer;
        withFlateLevel(options, [&] {
            QPDFWriter writer(*m_impl->pdf);
            writer.setOutputMemory();
            configure(writer, options, from);
            writer.write();
            // Fetched before the writer goes out of scope; the shared pointer keeps the bytes
            // until they are copied into the returned array.
            buffer = writer.getBufferSharedPointer();
        });
        succeed();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          qsizetype(buffer->getSize()));
    } catch (const std::exception& e) {
        fail(QpdfError::WriteFailed, describe(e));
        return {};
    }
}

}  // namespace qrvn::platform
