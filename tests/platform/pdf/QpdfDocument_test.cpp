/*
 * Runs QpdfDocument over PDFs made on the spot in a temporary folder and compares error codes,
 * messages and results with what is expected. Input enters through open() or openData(), pages are
 * then appended, replaced, removed or searched for images, and the output is read back by opening
 * it again or through helpers that extract text and render pixels. Tables of cases drive many of
 * the tests, with SCOPED_TRACE naming the row that failed. The page tree limits and the count of
 * page list builds are shared between documents, so tests restore the former and compare the
 * latter with a value taken beforehand.
 */
#include "platform/pdf/QpdfDocument.h"

#include "platform/image/JpegWriter.h"
#include "platform/pdf/QpdfPageTree.h"
#include "support/FileChecks.h"
#include "support/FileSizeLimit.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

using test::TempDir;

// Returns null after recording a failure, since ASSERT macros cannot be used in a function that
// returns a value. Callers must therefore assert on the result before they dereference it.
std::unique_ptr<QpdfDocument> openOrFail(const QString& path, const QString& password = {})
{
    QpdfError error = QpdfError::None;
    QString message;
    auto document = QpdfDocument::open(path, password, &error, &message);
    EXPECT_TRUE(document) << message.toStdString();
    return document;
}

// One Letter page with a blue square at (100, 100)-(200, 200) in PDF space.
QString squarePdf(const TempDir& dir, const QString& name = QStringLiteral("square.pdf"))
{
    // The operands of `re` are x, y, width and height, so the last two 100s are a size and put the
    // far corner at (200, 200). Both boxes cover the full page, so no crop shifts the square.
    return test::makeCroppedPdf(dir.file(name), QRectF(0, 0, 612, 792), QRectF(0, 0, 612, 792),
                                "0 0 1 rg 100 100 100 100 re f");
}

TEST(QpdfDocument, OpensWithOrWithoutPassword)
{
    TempDir dir;
    const QString plain = test::makePdf(dir.file(QStringLiteral("plain.pdf")), 2);
    const QString user = test::makeLockedPdf(plain, dir.file(QStringLiteral("user.pdf")),
                                             QStringLiteral("open"), QStringLiteral("owner"));
    // With an empty user password the file is encrypted and still opens when no password is given;
    // only the owner password is set.
    const QString ownerOnly = test::makeLockedPdf(plain, dir.file(QStringLiteral("owner.pdf")),
                                                  QString(), QStringLiteral("owner"));
    const QString garbage = test::writeFile(dir.file(QStringLiteral("garbage.pdf")), "not a pdf");
    const struct
    {
        const char* name;
        QString path;
        QString password;
        QpdfError error;
    } cases[] = {
        {"plain", plain, {}, QpdfError::None},
        {"user password", user, QStringLiteral("open"), QpdfError::None},
        {"owner password", user, QStringLiteral("owner"), QpdfError::None},
        {"wrong password", user, QStringLiteral("nope"), QpdfError::Locked},
        {"no password", user, {}, QpdfError::Locked},
        {"owner only, no password", ownerOnly, {}, QpdfError::None},
        {"missing", dir.file(QStringLiteral("missing.pdf")), {}, QpdfError::NotFound},
        {"not a PDF", garbage, {}, QpdfError::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that no case expects, so the comparison below also proves that open()
        // sets the error when it succeeds.
        QpdfError error = QpdfError::WriteFailed;
        QString message;
        auto document = QpdfDocument::open(c.path, c.password, &error, &message);
        EXPECT_EQ(error, c.error);
        // The three results have to agree: a document comes with None and an empty message, a null
        // pointer with another error and a text.
        EXPECT_EQ(bool(document), c.error == QpdfError::None);
        EXPECT_EQ(message.isEmpty(), c.error == QpdfError::None);
        if (document) {
            EXPECT_EQ(document->pageCount(), 2);
        }
    }
}

// Holds every document to `limits` while it lives.
class LimitsForTest
{
public:
    explicit LimitsForTest(const PageTreeLimits& limits) { setPageTreeLimits(limits); }
    ~LimitsForTest() { setPageTreeLimits(m_saved); }
    // The destructor of a copy would put the saved limits back while the first object still stands
    // for the lowered ones.
    LimitsForTest(const LimitsForTest&) = delete;
    LimitsForTest& operator=(const LimitsForTest&) = delete;

private:
    // Initialised before the constructor body runs, so it holds the limits as they were before
    // setPageTreeLimits() changes them.
    PageTreeLimits m_saved = pageTreeLimits();
};

TEST(QpdfDocument, RefusesPageTreesNestedDeeperThanReadersAccept)
{
    TempDir dir;
    // 1024 levels is the last depth accepted and 1025 the first refused; 50000 shows that a tree
    // far beyond the limit ends in the same ordinary error. The limit is spelled out in the
    // message too, so changing it means changing both places here.
    const struct
    {
        int depth;
        bool opens;
    } cases[] = {{1, true}, {1024, true}, {1025, false}, {50000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        const QString path =
            test::makePageTreePdf(dir.file(QStringLiteral("tree%1.pdf").arg(c.depth)), c.depth, 2);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The bytes and the path lead through different entry points, and the depth check must
        // hold for both.
        for (bool fromData : {false, true}) {
            SCOPED_TRACE(fromData ? "from memory" : "from the file");
            QpdfError error = QpdfError::None;
            QString message;
            auto document = fromData ? QpdfDocument::openData(bytes, {}, &error, &message)
                                     : QpdfDocument::open(path, {}, &error, &message);
            EXPECT_EQ(bool(document), c.opens);
            EXPECT_EQ(error, c.opens ? QpdfError::None : QpdfError::Unreadable);
            if (document)
                EXPECT_EQ(document->pageCount(), 2);
            else
                EXPECT_TRUE(message.endsWith(QStringLiteral(": the page tree is more than 1024 "
                                                            "levels deep")))
                    << message.toStdString();
        }
    }
}

// Whatever toData() gives out must pass the checks of openData(). The first half tries this at the
// deepest tree allowed, the second at the largest number of pages allowed.
TEST(QpdfDocument, WritesOnlyDocumentsItOpensAgain)
{
    TempDir dir;
    // This tree already stands at the limit, so a writer that added even one level of nesting
    // would produce a file that openData() refuses.
    auto deepest = openOrFail(test::makePageTreePdf(dir.file(QStringLiteral("deep.pdf")), 1024, 2));
    ASSERT_TRUE(deepest);
    QpdfWriteOptions packed;
    packed.objectStreams = true;
    for (const QpdfWriteOptions& options : {QpdfWriteOptions(), packed}) {
        SCOPED_TRACE(options.objectStreams ? "object streams" : "plain");
        auto again = QpdfDocument::openData(deepest->toData(options));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->pageCount(), 2);
    }

    // Keeps the depth and lowers the other limit to 3, up to the end of the test. A document of
    // three pages can still be opened and built, and the fourth page is the first one refused.
    const LimitsForTest lowered({pageTreeLimits().depth, 3});
    auto source = openOrFail(test::makePdf(dir.file(QStringLiteral("three.pdf")), 3));
    ASSERT_TRUE(source);
    auto grown = QpdfDocument::create();
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(grown->appendPageFrom(*source, index), QpdfError::None);
    PdfPageDrawing drawing;
    drawing.size = QSizeF(100, 100);
    // One document reached the limit by appending and the other was opened at it, so the check
    // cannot depend on how the pages got there.
    const struct
    {
        const char* name;
        QpdfDocument* document;
    } full[] = {{"built", grown.get()}, {"opened", source.get()}};
    for (const auto& c : full) {
        SCOPED_TRACE(c.name);
        // A refused append must leave the document usable: the count stays at 3, replacing a page
        // still works because it adds none, and the result opens again.
        EXPECT_EQ(c.document->appendPageFrom(*source, 0), QpdfError::TooLarge);
        EXPECT_EQ(c.document->appendPage(drawing), QpdfError::TooLarge);
        EXPECT_EQ(c.document->replacePage(0, drawing), QpdfError::None);
        EXPECT_EQ(c.document->pageCount(), 3);
        EXPECT_TRUE(QpdfDocument::openData(c.document->toData()));
    }
}

TEST(QpdfDocument, ListsADocumentsPagesOnceForAllItsPages)
{
    TempDir dir;
    // Large enough to tell the two behaviours apart: listing the pages anew for each page would
    // count 40 builds or more, against the 3 allowed below.
    const int pages = 40;
    const struct
    {
        const char* name;
        QString path;
    } cases[] = {
        {"distinct pages", test::makePdf(dir.file(QStringLiteral("pages.pdf")), pages)},
        {"one page listed again and again",
         test::makePageTreePdf(dir.file(QStringLiteral("listed.pdf")), 1, pages, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is not reset between cases, so only the difference matters. It is read
        // before the source is opened, which makes the source's own listing part of the count.
        const long long before = pageListBuilds();
        auto source = openOrFail(c.path);
        ASSERT_TRUE(source);
        auto copied = QpdfDocument::create();
        auto drawn = QpdfDocument::create();
        for (int index = 0; index < source->pageCount(); ++index) {
            // What the page jobs ask of each page.
            ASSERT_TRUE(source->mediaBox(index).isValid());
            EXPECT_EQ(source->rotation(index), 0);
            EXPECT_TRUE(source->displayedSize(index).isValid());
            ASSERT_EQ(copied->appendPageFrom(*source, index), QpdfError::None);
            PdfPageDrawing drawing;
            drawing.size = source->displayedSize(index);
            drawing.source = source.get();
            drawing.sourceIndex = index;
            ASSERT_EQ(drawn->appendPage(drawing), QpdfError::None);
            // Draws the page just appended onto itself, so the document is read as a source and
            // changed in the same call, and its page list has to survive that.
            drawing.source = drawn.get();
            drawing.sourceIndex = drawn->pageCount() - 1;
            ASSERT_EQ(drawn->replacePage(drawn->pageCount() - 1, drawing), QpdfError::None);
            EXPECT_TRUE(copied->mediaBox(copied->pageCount() - 1).isValid());
        }
        // Removing a page must adjust the existing list instead of causing a new one; the page
        // count is asked for before the builds are compared.
        ASSERT_EQ(copied->removePage(0), QpdfError::None);
        EXPECT_EQ(copied->pageCount(), pages - 1);
        EXPECT_EQ(drawn->pageCount(), pages);
        // Once for each of the three documents, whatever their size.
        EXPECT_LE(pageListBuilds() - before, 3);
        // Opened only after the comparison, as this fourth document needs a page list of its own.
        auto written = QpdfDocument::openData(drawn->toData());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->pageCount(), pages);
    }
}

// The box starts at (10, 20), so code that assumed an origin of zero or mixed up far corner and
// size would show here.
TEST(QpdfDocument, ReadsMediaBoxAndRotation)
{
    TempDir dir;
    const QString source =
        test::makeCroppedPdf(dir.file(QStringLiteral("box.pdf")), QRectF(10, 20, 300, 400),
                             QRectF(10, 20, 300, 400), "", true);
    for (int degrees : {0, 90, 180, 270}) {
        SCOPED_TRACE(degrees);
        const QString turned = dir.file(QStringLiteral("turned%1.pdf").arg(degrees));
        // An angle without a sign is set by qpdf and not added to the present one, so the page
        // ends up with exactly `degrees`.
        test::runQpdf({QStringLiteral("--rotate=%1").arg(degrees), source, turned});
        auto document = openOrFail(turned);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->mediaBox(0), QRectF(10, 20, 300, 400));
        EXPECT_EQ(document->rotation(0), degrees);
        // The remainder is 90 for 90 and 270 degrees, where width and height trade places, and 0
        // for the other two. mediaBox() above stays unturned in all four cases.
        EXPECT_EQ(document->displayedSize(0), degrees % 180 ? QSizeF(400, 300) : QSizeF(300, 400));
        // A page index past the end gives an invalid rectangle, which is how callers of mediaBox()
        // can tell.
        EXPECT_FALSE(document->mediaBox(1).isValid());
    }
}

TEST(QpdfDocument, CopiesAndRemovesPagesAndWrites)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("out.pdf"));
    auto out = QpdfDocument::create();
    {
        // The source goes before the output is written: its pages stay readable.
        auto source = openOrFail(test::makePdf(dir.file(QStringLiteral("three.pdf")), 3));
        ASSERT_TRUE(source);
        // Out of order on purpose: the output now reads Page 3, Page 1, Page 2.
        for (int index : {2, 0, 1})
            ASSERT_EQ(out->appendPageFrom(*source, index), QpdfError::None);
        // Index 3 is one past the last page. The refusal must add nothing, or the page count
        // checked at the end would be 4.
        EXPECT_EQ(out->appendPageFrom(*source, 3), QpdfError::NoSuchPage);
    }
    // A document may be its own source. This makes 3, 1, 2, 3, and removing index 1 leaves 3, 2,
    // 3, the order the text checks below expect.
    ASSERT_EQ(out->appendPageFrom(*out, 0), QpdfError::None);
    ASSERT_EQ(out->removePage(1), QpdfError::None);
    EXPECT_EQ(out->removePage(9), QpdfError::NoSuchPage);
    ASSERT_EQ(out->write(path), QpdfError::None) << out->errorString().toStdString();
    EXPECT_EQ(test::pdfPageCount(path), 3);
    EXPECT_EQ(test::pdfText(path, 1), QStringLiteral("Page 3"));
    EXPECT_EQ(test::pdfText(path, 2), QStringLiteral("Page 2"));
    EXPECT_EQ(test::pdfText(path, 3), QStringLiteral("Page 3"));
}

TEST(QpdfDocument, DrawsAPageOfAnotherDocumentUnderATransform)
{
    TempDir dir;
    auto source = openOrFail(squarePdf(dir));
    ASSERT_TRUE(source);
    PdfPageDrawing drawing;
    drawing.size = QSizeF(306, 396);
    drawing.source = source.get();
    drawing.sourceIndex = 0;
    // The transform works in PDF space with the origin at the lower left, so halving keeps that
    // corner in place and the source fills the new page exactly: 612 × 0.5 = 306 and 792 × 0.5 =
    // 396.
    drawing.sourceTransform = QTransform::fromScale(0.5, 0.5);
    auto out = QpdfDocument::create();
    ASSERT_EQ(out->appendPage(drawing), QpdfError::None) << out->errorString().toStdString();
    const QString path = dir.file(QStringLiteral("half.pdf"));
    ASSERT_EQ(out->write(path), QpdfError::None);
    EXPECT_EQ(test::pdfPageInfo(path).size, QSizeF(306, 396));
    // (50, 50)-(100, 100) in PDF space: 296 .. 346 from the top.
    EXPECT_EQ(test::inkBounds(test::renderPdfPage(path)), QRect(50, 296, 50, 50));
}

// The page being replaced is also the source of its replacement, so its old content has to be
// carried over before the page is given up.
TEST(QpdfDocument, ReplacesAPageByADrawingOfItself)
{
    TempDir dir;
    auto document = openOrFail(squarePdf(dir));
    ASSERT_TRUE(document);
    PdfPageDrawing drawing;
    drawing.size = QSizeF(612, 792);
    drawing.source = document.get();
    drawing.sourceIndex = 0;
    PdfPlacedImage red;
    red.image.width = 2;
    red.image.height = 1;
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end. Two RGB pixels take 2 × 1 × 3 = 6 bytes.
    red.image.data = QByteArray("\xFF\x00\x00\xFF\x00\x00", 6);
    // An image fills the unit square, which this maps to a rectangle 20 wide and 10 high with its
    // lower left corner at (300, 400).
    red.transform = QTransform(20, 0, 0, 10, 300, 400);
    drawing.images.push_back(red);
    // Parentheses delimit strings in page content, so this text comes back whole only if they are
    // escaped.
    drawing.texts.push_back({QStringLiteral("Stamp (1)"), QStringLiteral("Helvetica"), 12,
                             Qt::black, QPointF(400, 700)});
    ASSERT_EQ(document->replacePage(0, drawing), QpdfError::None)
        << document->errorString().toStdString();
    EXPECT_EQ(document->pageCount(), 1);
    const QString path = dir.file(QStringLiteral("stamped.pdf"));
    ASSERT_EQ(document->write(path), QpdfError::None);
    const QImage page = test::renderPdfPage(path);
    // Pixels count from the top: row 642 is y = 792 - 642 = 150, the middle of the blue square. In
    // the same way row 387 is y = 405, the middle of the picture, which spans 400 to 410.
    EXPECT_EQ(page.pixel(150, 642), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(310, 387), qRgb(255, 0, 0));
    EXPECT_EQ(test::pdfText(path), QStringLiteral("Stamp (1)"));
}

TEST(QpdfDocument, RefusesDamagedPagesAndBadPictures)
{
    TempDir dir;
    // Two pages that fail for different reasons: the content of the first claims to be deflated
    // but is plain text of 12 bytes, and the second has no MediaBox, neither its own nor one
    // inherited from the page tree.
    const QString broken = test::makeRawPdf(
        dir.file(QStringLiteral("broken.pdf")),
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
         "<< /Length 12 /Filter /FlateDecode >>\nstream\nnot deflated\nendstream",
         "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
         "<< /Length 0 >>\nstream\n\nendstream"});
    // Opening succeeds all the same. The damage is reported when a page is drawn, so one bad page
    // does not keep the others out of reach.
    auto source = openOrFail(broken);
    ASSERT_TRUE(source);
    auto out = QpdfDocument::create();
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        PdfPageDrawing drawing;
        drawing.size = QSizeF(100, 100);
        drawing.source = source.get();
        drawing.sourceIndex = index;
        EXPECT_EQ(out->appendPage(drawing), QpdfError::DamagedPage);
        // Indexes count from 0 but the message counts pages from 1, so index 0 is reported as
        // "page 1: ".
        EXPECT_TRUE(out->errorString().startsWith(QStringLiteral("page %1: ").arg(index + 1)))
            << out->errorString().toStdString();
    }
    PdfPageDrawing picture;
    picture.size = QSizeF(10, 10);
    PdfPlacedImage shortData;
    shortData.image.width = 4;
    shortData.image.height = 4;
    // One byte short: 4 × 4 pixels of three components need 48.
    shortData.image.data = QByteArray(47, '\0');
    picture.images.push_back(shortData);
    EXPECT_EQ(out->appendPage(picture), QpdfError::BadImage);
    EXPECT_EQ(out->pageCount(), 0);
}

TEST(QpdfDocument, FailedWriteLeavesNothing)
{
    TempDir dir;
    auto document = openOrFail(squarePdf(dir));
    ASSERT_TRUE(document);
    // write() does not create the missing folder. The list of entries below would show that folder
    // as well as a temporary file left behind.
    EXPECT_EQ(document->write(dir.file(QStringLiteral("missing/out.pdf"))), QpdfError::WriteFailed);
    EXPECT_FALSE(document->errorString().isEmpty());
    EXPECT_EQ(test::folderEntries(dir.path()), QStringList{QStringLiteral("square.pdf")});
}

// A disk that fills while the document is written: nothing under the target's name but what
// was there, and the reason told.
TEST(QpdfDocument, AWriteThatMeetsAFullDiskLeavesTheTargetAsItWas)
{
    const struct
    {
        const char* name;
        rlim_t room;      // bytes the disk takes
        const char* old;  // the target before, or null for none
    } cases[] = {
        {"no room, no earlier file", 0, nullptr},
        {"room for a part, no earlier file", 100, nullptr},
        {"no room, an earlier file", 0, "earlier"},
        {"room for a part, an earlier file", 100, "earlier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto document = openOrFail(squarePdf(dir));
        ASSERT_TRUE(document);
        const QString target = dir.file(QStringLiteral("out.pdf"));
        // The lists are compared in order, and out.pdf comes before square.pdf, hence the prepend
        // below.
        QStringList entries{QStringLiteral("square.pdf")};
        if (c.old) {
            test::writeFile(target, c.old);
            entries.prepend(QStringLiteral("out.pdf"));
        }
        QpdfError error = QpdfError::None;
        {
            // Covers the write alone. The source and the earlier file have to be made before the
            // limit starts, and it must be lifted before the checks.
            const test::FileSizeLimit limit(c.room);
            error = document->write(target);
        }
        EXPECT_EQ(error, QpdfError::WriteFailed);
        EXPECT_TRUE(document->errorString().contains(test::FileSizeLimit::reason()))
            << document->errorString().toStdString();
        EXPECT_EQ(test::folderEntries(dir.path()), entries);
        if (c.old) {
            EXPECT_EQ(test::fileBytes(target), QByteArray(c.old));
        }
    }
}

// Covers what the callback is told about each kind of image and which images it sees at all. CMYK
// images and those with a decode array are passed over unless the wider selection asks for them.
TEST(QpdfDocument, TellsRewriteImagesHowEachImageIsStored)
{
    using Space = PdfImage::ColourSpace;
    const struct
    {
        const char* name;
        Space space;
        PdfImage::Filter filter;
        bool alpha;
        bool inverted;        // with a decode array
        bool wide;            // the selection asking for CMYK and decode arrays too
        bool offered;         // rewrite sees the image
        const char* family;   // of its colour space
        const char* filters;  // joined by blanks
    } cases[] = {
        {"RGB", Space::Rgb, PdfImage::Filter::None, false, false, false, true, "DeviceRGB",
         "FlateDecode"},
        {"gray with a soft mask", Space::Gray, PdfImage::Filter::None, true, false, false, true,
         "DeviceGray", "FlateDecode"},
        {"RGB JPEG", Space::Rgb, PdfImage::Filter::Dct, false, false, false, true, "DeviceRGB",
         "DCTDecode"},
        {"CMYK, not asked for", Space::Cmyk, PdfImage::Filter::None, false, false, false, false, "",
         ""},
        {"CMYK, asked for", Space::Cmyk, PdfImage::Filter::None, false, false, true, true,
         "DeviceCMYK", "FlateDecode"},
        {"decode array, not asked for", Space::Rgb, PdfImage::Filter::None, false, true, false,
         false, "", ""},
        {"decode array, asked for", Space::Rgb, PdfImage::Filter::None, false, true, true, true,
         "DeviceRGB", "FlateDecode"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int components = c.space == Space::Gray ? 1 : c.space == Space::Rgb ? 3 : 4;
        PdfImage image;
        image.width = 64;
        image.height = 32;
        image.colourSpace = c.space;
        image.filter = c.filter;
        QByteArray samples;
        // Repeats 0, 60, 120, 180, a pattern that compresses well. The length check in the
        // callback relies on this: 64 × 32 RGB pixels are 6144 bytes, and the stored stream must
        // be shorter.
        for (int i = 0; i < image.width * image.height * components; ++i)
            samples.append(char(i % 4 * 60));
        image.data = samples;
        if (c.filter == PdfImage::Filter::Dct) {
            QBuffer jpeg(&image.data);
            jpeg.open(QIODevice::WriteOnly);
            ASSERT_TRUE(
                JpegWriter::writeSamples(samples, image.width, image.height, components, jpeg, {})
                    .ok());
        }
        // The mask has one byte per pixel whatever the colour space, here about half opaque
        // throughout.
        if (c.alpha)
            image.alpha = QByteArray(image.width * image.height, char(128));
        image.inverted = c.inverted;
        const auto built = QpdfDocument::create();
        PdfPageDrawing drawing;
        drawing.size = QSizeF(100, 100);
        drawing.images.push_back({image, QTransform(100, 0, 0, 100, 0, 0)});
        ASSERT_EQ(built->appendPage(drawing), QpdfError::None);
        const QString path = dir.file("images.pdf");
        ASSERT_EQ(built->write(path), QpdfError::None);

        const auto document = openOrFail(path);
        ASSERT_TRUE(document);
        // Counted apart from the return value, since a callback that declines every image gives 0
        // replacements whether it was called or not.
        int calls = 0;
        const int replaced = document->rewriteImages(
            [&](const QpdfDocument::ImageSamples& offered) -> std::optional<PdfImage> {
                ++calls;
                EXPECT_EQ(offered.colourSpace, QString::fromLatin1(c.family));
                EXPECT_EQ(offered.components, components);
                EXPECT_EQ(offered.bitsPerComponent, 8);
                EXPECT_EQ(offered.filters.join(QLatin1Char(' ')), QString::fromLatin1(c.filters));
                EXPECT_EQ(offered.softMask, c.alpha);
                EXPECT_GT(offered.encodedLength, 0);
                const QByteArray decoded = offered.decodeSamples();
                EXPECT_EQ(decoded.size(), image.width * image.height * components);
                // JPEG is lossy, so for the Dct case only the size of the decoded samples can be
                // compared, not their values.
                if (c.filter == PdfImage::Filter::None) {
                    EXPECT_EQ(decoded, samples);
                    // Flate at its strongest packs these samples in fewer bytes.
                    EXPECT_LT(offered.encodedLength, samples.size());
                }
                // decode() gives no picture for four components, so a callback that handles CMYK
                // has to work from decodeSamples(). For gray and RGB it must return one.
                EXPECT_EQ(offered.decode().isNull(), components == 4);
                return std::nullopt;
            },
            c.wide ? QpdfDocument::ImageSelection::GrayRgbOrCmyk
                   : QpdfDocument::ImageSelection::GrayOrRgb);
        EXPECT_EQ(replaced, 0);
        // A soft mask is stored as an image of its own, yet that case still counts one call: the
        // mask is told through `softMask` and not offered separately.
        EXPECT_EQ(calls, c.offered ? 1 : 0);
    }
}

TEST(QpdfDocument, RewriteImagesDecodesNoMoreThanAnImageDeclares)
{
    TempDir dir;
    constexpr int width = 63;  // rows of a picture are padded, rows of samples are not
    constexpr int height = 5;
    QByteArray samples;
    for (int i = 0; i < width * height; ++i)
        samples.append(char(i * 7));
    // Megabytes more than the image declares, in a few kilobytes of file.
    const QString path = test::makeGrayImagePdf(dir.file(QStringLiteral("bomb.pdf")), width, height,
                                                samples + QByteArray(64 << 20, '\0'));
    // Proves that the 64 MiB of zeros really are packed small, without which the test would say
    // nothing about a stream that swells when decoded.
    ASSERT_LT(QFileInfo(path).size(), 200 * 1024);
    // The image declares 63 × 5 = 315 bytes. A limit of 0 does not hold it back, 315 lets it
    // through because the limit is inclusive, and 314 keeps the callback from being called.
    const struct
    {
        const char* name;
        qint64 maxSampleBytes;
        int calls;
    } cases[] = {
        {"within the limit", 0, 1},
        {"just within the limit", width * height, 1},
        {"beyond the limit: kept as it is", width * height - 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = openOrFail(path);
        ASSERT_TRUE(document);
        int calls = 0;
        document->rewriteImages(
            [&](const QpdfDocument::ImageSamples& offered) -> std::optional<PdfImage> {
                ++calls;
                // Exactly the 315 declared bytes come back, and the zeros that follow them in the
                // stream are left out.
                EXPECT_EQ(offered.decodeSamples(), samples);
                const QImage picture = offered.decode();
                EXPECT_EQ(picture.size(), QSize(width, height));
                // Compares row by row because QImage aligns its rows to 4 bytes: 63 pixels of gray
                // take 64 bytes in the picture but 63 in the samples.
                for (int y = 0; y < picture.height(); ++y)
                    EXPECT_EQ(
                        QByteArray(reinterpret_cast<const char*>(picture.constScanLine(y)), width),
                        samples.mid(y * width, width));
                return std::nullopt;
            },
            QpdfDocument::ImageSelection::GrayOrRgb, c.maxSampleBytes);
        EXPECT_EQ(calls, c.calls);
    }
}

}  // namespace
}  // namespace qrvn::platform
