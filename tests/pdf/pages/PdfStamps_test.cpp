/*
 * Checks PDFAddCaption and PDFAddPic, which lay a caption or a picture over a page of an open
 * document and change that document in place. Each stamp is filled from option texts through
 * stampPositionOf and watermarkFitOf, applied, and the document is saved by written(). The stamps
 * are red and the page's own text black, so redInk finds a stamp in the rendering, while text
 * extraction shows that the page's text survived. Positions are given from the top left of the
 * page as shown, one rendered pixel to a point.
 */
#include "pdf/pages/PdfStamps.h"

#include "picture/CaptionFont.h"
#include "platform/pdf/QpdfDocument.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using platform::QpdfDocument;
using test::TempDir;

// A Letter page of text, turned by `rotation` degrees.
std::unique_ptr<QpdfDocument> textPage(const TempDir& dir, int rotation = 0)
{
    const QString flat = test::makePdf(dir.file(QStringLiteral("text.pdf")), 1);
    QString path = flat;
    // An unturned page needs no qpdf run, and the flat file itself is opened.
    if (rotation != 0) {
        path = dir.file(QStringLiteral("text-%1.pdf").arg(rotation));
        test::runQpdf({QStringLiteral("--rotate=%1").arg(rotation), flat, path});
    }
    // The callers test the result before they use it.
    return QpdfDocument::open(path);
}

// The name is fixed, so a second call in the same directory replaces the first file.
QString written(QpdfDocument& document, const TempDir& dir)
{
    const QString path = dir.file(QStringLiteral("stamped.pdf"));
    EXPECT_EQ(document.write(path), platform::QpdfError::None)
        << document.errorString().toStdString();
    return path;
}

// The red pixels of a rendering (the stamps are red, the page's own text black).
QRect redInk(const QImage& page)
{
    // Starts as a null rectangle, which a union ignores. It stays empty when no red is found, and
    // callers use that as the sign for no stamp.
    QRect bounds;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            // Leaves out faint, smoothed edges: red over white passes from about 61 percent
            // coverage, where green and blue fall below 100.
            if (qRed(p) > 128 && qGreen(p) < 100 && qBlue(p) < 100)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// The regions follow the page as a reader sees it, so "top left" on a page turned by 90 degrees
// means the upper left after turning. Alignment names match in either case.
TEST(PdfCaption, StampsAPictureOverTheTextWhereTheAlignmentSays)
{
    const struct
    {
        const char* alignment;
        int rotation;
        qint64 xpad;
        qint64 ypad;
        // Negative offsets move the caption left and up from its corner, as in the Bottom Right
        // row. For a name that is not listed the ink is expected around the offsets themselves:
        // 100 and 200 give a region from x 100 and from y 170 to 209.
        QRect region;  // where the caption's ink must lie, in points as shown
    } cases[] = {
        {"Top Left", 0, 0, 0, {5, 0, 200, 40}},
        {"top left", 90, 0, 0, {5, 0, 200, 40}},
        {"Top Middle", 0, 0, 0, {206, 0, 200, 40}},
        {"Center Right", 180, 0, 0, {406, 370, 202, 50}},
        {"Bottom Left", 270, 0, 0, {5, 560, 200, 52}},
        {"Bottom Right", 0, -20, -30, {386, 730, 202, 40}},
        {"Unlisted", 0, 100, 200, {100, 170, 200, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        SCOPED_TRACE(c.rotation);
        TempDir dir;
        auto document = textPage(dir, c.rotation);
        ASSERT_TRUE(document);
        PdfCaptionStamp stamp;
        stamp.position = stampPositionOf(QString::fromLatin1(c.alignment));
        stamp.caption = QStringLiteral("CAPTION");
        stamp.colour = Qt::red;
        stamp.size = 24;
        stamp.fontFamily = captionFontFamily(QStringLiteral("Helvetica"));
        stamp.xpad = c.xpad;
        stamp.ypad = c.ypad;
        const PageResult result = PDFAddCaption(*document, 0, stamp);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        const QString path = written(*document, dir);
        const test::PdfPageInfo info = test::pdfPageInfo(path);
        // The remainder is nonzero for 90 and 270, where the shown sides are swapped.
        EXPECT_EQ(info.size, c.rotation % 180 ? QSizeF(792, 612) : QSizeF(612, 792));
        // The caption does not appear in the extracted text, since it is stamped as a picture; the
        // page's own text still does.
        EXPECT_EQ(test::pdfText(path), QStringLiteral("Page 1"));
        const QList<QStringList> images = test::pdfImageList(path);
        // The overlay takes two rows, the picture and the soft mask that carries its transparency.
        ASSERT_EQ(images.size(), 2);
        EXPECT_EQ(images[0][2], QStringLiteral("image"));
        EXPECT_EQ(images[1][2], QStringLiteral("smask"));
        const QRect ink = redInk(test::renderPdfPage(path));
        EXPECT_FALSE(ink.isEmpty());
        EXPECT_TRUE(QRect(c.region).contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    }
}

TEST(PdfCaption, CentresTheDiagonalOnThePageMovedByTheOffsets)
{
    TempDir dir;
    auto document = textPage(dir);
    ASSERT_TRUE(document);
    PdfCaptionStamp stamp;
    stamp.position = stampPositionOf(QStringLiteral("Diagonal"));
    stamp.caption = QStringLiteral("DRAFT COPY");
    stamp.colour = Qt::red;
    stamp.size = 40;
    // Positive offsets move the stamp right and down: the centre of a 612 x 792 page, 306, 396,
    // becomes 316, 416.
    stamp.xpad = 10;
    stamp.ypad = 20;
    ASSERT_TRUE(PDFAddCaption(*document, 0, stamp).ok());
    const QRect ink = redInk(test::renderPdfPage(written(*document, dir)));
    // The ink's centre: the line's box is centred, its glyphs sit a little above the middle.
    EXPECT_NEAR(ink.center().x(), 316, 6);
    EXPECT_NEAR(ink.center().y(), 416, 6);
    // Turned: about as high as wide.
    EXPECT_NEAR(ink.width(), ink.height(), 25);
}

// Opaque red, so the transparency of the result comes from the stamp's settings.
QImage redPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    return picture;
}

// Covers the scaling limits, the margins and the clipping. Top Left begins at 5, 1 and Bottom
// Right keeps 5 points from both edges, so a 306 x 396 picture starts at 301, 391.
TEST(PdfPicture, SizesAndPlacesTheWatermark)
{
    // Ten percent of 612 is 61 whole points, and the proportion 1000:400 makes the height 24.
    // "same size as page" stretches the square picture to the page's shape and shifts it by 5, 1,
    // which leaves 607 x 791 on the page. Centring 100 x 50 gives 256, 371.
    const struct
    {
        const char* name;
        QSize picture;
        const char* sizeoption;
        const char* alignment;
        QRect ink;
    } cases[] = {
        {"10 percent at top left",
         {1000, 400},
         "Not More than 10% of the Page",
         "Top Left",
         {5, 1, 61, 24}},
        {"exactly half is not resized",
         {306, 396},
         "Not More than 50% of the Page",
         "Bottom Right",
         {301, 391, 306, 396}},
        {"same size runs past the edges",
         {10, 10},
         "same size as page",
         "Top Left",
         {5, 1, 607, 791}},
        {"as is, centred", {100, 50}, "As Is", "Center Middle", {256, 371, 100, 50}},
        {"diagonal goes to the corner", {30, 20}, "As Is", "Diagonal", {0, 0, 30, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto document = textPage(dir);
        ASSERT_TRUE(document);
        PdfPictureStamp stamp;
        stamp.position = stampPositionOf(QString::fromLatin1(c.alignment));
        stamp.picture = redPicture(c.picture.width(), c.picture.height());
        stamp.fit = watermarkFitOf(QString::fromLatin1(c.sizeoption));
        const PageResult result = PDFAddPic(*document, 0, stamp);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        const QString path = written(*document, dir);
        const QList<QStringList> images = test::pdfImageList(path);
        ASSERT_EQ(images.size(), 2);
        // The stored image has the size of the visible part, so what would run past the page's
        // edge is not kept.
        EXPECT_EQ(images[0][3].toInt(), c.ink.width());
        EXPECT_EQ(images[0][4].toInt(), c.ink.height());
        // The renderer may colour one more pixel at the picture's right and bottom edges.
        const QRect ink = redInk(test::renderPdfPage(path));
        // The first corner must match exactly; the tolerance is for the far edges alone.
        EXPECT_EQ(ink.topLeft(), c.ink.topLeft());
        EXPECT_NEAR(ink.width(), c.ink.width(), 1);
        EXPECT_NEAR(ink.height(), c.ink.height(), 1);
    }
}

TEST(PdfPicture, AnInvisibleStampStillGivesANewPage)
{
    TempDir dir;
    auto document = textPage(dir, 90);
    ASSERT_TRUE(document);
    PdfPictureStamp stamp;
    stamp.position = stampPositionOf(QStringLiteral("Top Left"));
    stamp.picture = redPicture(50, 50);
    // Fully transparent: nothing of the picture may show.
    stamp.transparency = 100;
    ASSERT_TRUE(PDFAddPic(*document, 0, stamp).ok());
    const QString path = written(*document, dir);
    // The page went in turned by 90 degrees and comes out with rotation 0, which shows that it was
    // rebuilt although the stamp is invisible.
    EXPECT_EQ(test::pdfPageInfo(path).rotation, 0);
    EXPECT_TRUE(redInk(test::renderPdfPage(path)).isEmpty());
    EXPECT_EQ(test::pdfText(path), QStringLiteral("Page 1"));
}

// At one pixel per point, a picture covering 14400 x 14400 points would need about 207 million
// pixels. The overlay must therefore be stored more coarsely and stretched on the page.
TEST(PdfPicture, KeepsMemoryBoundedOnTheLargestPage)
{
    TempDir dir;
    const QString huge =
        test::makeCroppedPdf(dir.file(QStringLiteral("huge.pdf")), QRectF(0, 0, 14400, 14400),
                             QRectF(0, 0, 14400, 14400), "0 g 0 0 100 100 re f");
    auto document = QpdfDocument::open(huge);
    ASSERT_TRUE(document);
    PdfPictureStamp stamp;
    stamp.position = stampPositionOf(QStringLiteral("Top Left"));
    stamp.picture = redPicture(20, 20);
    stamp.fit = watermarkFitOf(QStringLiteral("Same Size As Page"));
    ASSERT_TRUE(PDFAddPic(*document, 0, stamp).ok());
    const QList<QStringList> images = test::pdfImageList(written(*document, dir));
    ASSERT_EQ(images.size(), 2);
    // The limit is 33554432 pixels, a square with sides of about 5792. The lower bound on the
    // width below keeps the reduction from going much further than that limit demands.
    EXPECT_LE(images[0][3].toLongLong() * images[0][4].toLongLong(), qint64(1) << 25);
    EXPECT_GT(images[0][3].toInt(), 5000);
}

// A stamped page holds its overlay's samples compressed from the start, so a document of
// many stamped pages keeps no raw samples until it is written.
TEST(PdfStamps, KeepTheirSamplesCompressed)
{
    TempDir dir;
    auto document = textPage(dir);
    ASSERT_TRUE(document);
    PdfCaptionStamp caption;
    caption.position = stampPositionOf(QStringLiteral("Top Left"));
    caption.caption = QStringLiteral("Draft");
    caption.colour = Qt::red;
    ASSERT_TRUE(PDFAddCaption(*document, 0, caption).ok());
    PdfPictureStamp picture;
    picture.position = stampPositionOf(QStringLiteral("Bottom Right"));
    picture.picture = redPicture(200, 100);
    // The second stamp goes onto the page that already carries the first, and both overlays have
    // to remain.
    ASSERT_TRUE(PDFAddPic(*document, 0, picture).ok());
    int seen = 0;
    document->rewriteImages([&](const QpdfDocument::ImageSamples& image) {
        ++seen;
        EXPECT_EQ(image.filters, QStringList{QStringLiteral("FlateDecode")});
        // The mask is reported as part of its image, not as a visit of its own, so two stamps give
        // a count of two.
        EXPECT_TRUE(image.softMask);
        // Three bytes per pixel is the raw RGB size, worked out in 64 bits so that a large overlay
        // cannot overflow.
        EXPECT_LT(image.encodedLength, qint64(image.width) * image.height * 3);
        // An empty optional offers no replacement; the images are only being looked at.
        return std::optional<platform::PdfImage>();
    });
    EXPECT_EQ(seen, 2);
    const QString path = written(*document, dir);
    const QRect red = redInk(test::renderPdfPage(path));
    EXPECT_FALSE(red.isEmpty());
    EXPECT_EQ(test::pdfText(path), QStringLiteral("Page 1"));
}

TEST(PdfStamps, RefuseADamagedPage)
{
    TempDir dir;
    const QString broken = test::makeBrokenContentPdf(dir.file(QStringLiteral("broken.pdf")), 200);
    auto document = QpdfDocument::open(broken);
    ASSERT_TRUE(document);
    PdfCaptionStamp caption;
    caption.caption = QStringLiteral("x");
    // The message names page 1 for index 0, as the one below names page 4 for index 3.
    EXPECT_EQ(PDFAddCaption(*document, 0, caption).error,
              QStringLiteral("page 1: the content stream does not decode"));
    PdfPictureStamp picture;
    picture.picture = redPicture(5, 5);
    EXPECT_EQ(PDFAddPic(*document, 3, picture).error,
              QStringLiteral("page 4: no such page or no media box"));
}

}  // namespace
}  // namespace qrvn
