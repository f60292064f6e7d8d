/*
 * Checks getresizedpdfpage, which appends a page of one QpdfDocument to another at the size a
 * ResizeRequest asks for. The source pages are written by hand so that the place of their ink is
 * known, then turned with qpdf. A page that is really resized comes out with rotation 0 and its
 * content already turned as a reader saw it, while one whose size stays is copied with its
 * rotation. The function takes a page index from 0, but its messages and pdfPageInfo count from 1.
 */
#include "pdf/pages/PdfPageResizer.h"

#include "platform/pdf/QpdfDocument.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using platform::QpdfDocument;
using test::TempDir;

// A page of `box` with a black square in its top-left corner as stored and a word in white
// (text, but no ink) in its middle, turned by `rotation` degrees.
QString markedPage(const TempDir& dir, const QRectF& box, int rotation)
{
    const QString name = QStringLiteral("marked-%1").arg(rotation);
    // PDF's y axis points up, so the larger y, which QRectF calls bottom(), is the page's upper
    // edge. For a box of 0, 0, 612, 792 the square is "0 752 60 40 re" and the word starts at 200,
    // 300.
    const QByteArray content =
        QStringLiteral("0 g %1 %2 60 40 re f 1 g BT /F1 24 Tf %3 %4 Td (Word) Tj ET")
            .arg(box.left())
            .arg(box.bottom() - 40)
            .arg(box.left() + 200)
            .arg(box.top() + 300)
            .toLatin1();
    // The list order gives the object numbers: catalog 1, page tree 2, page 3, content 4, font 5.
    // The references inside the strings rely on that order.
    const QString flat = test::makeRawPdf(
        dir.file(name + QStringLiteral("-flat.pdf")),
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [%1 %2 %3 %4] /Contents 4 0 R "
                        "/Resources << /Font << /F1 5 0 R >> >> >>")
             .arg(box.left())
             .arg(box.top())
             .arg(box.right())
             .arg(box.bottom())
             .toLatin1(),
         "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
             "\nendstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    const QString turned = dir.file(name + QStringLiteral(".pdf"));
    // Sets the page's rotation entry; the stored box and the content stay as written.
    test::runQpdf({QStringLiteral("--rotate=%1").arg(rotation), flat, turned});
    return turned;
}

// Position and size are rounded separately, which can move the far edge by a pixel; the tolerance
// of the comparison covers it.
QRect scaled(const QRect& r, double sx, double sy)
{
    return QRect(QPoint(int(std::lround(r.left() * sx)), int(std::lround(r.top() * sy))),
                 QSize(int(std::lround(r.width() * sx)), int(std::lround(r.height() * sy))));
}

// An asymmetric mark in one corner tells the rotations apart, which the page size alone cannot do
// for 0 and 180.
TEST(ResizePdfPage, ComesOutUprightAsShownInEveryRotation)
{
    TempDir dir;
    const ResizeRequest half{.method = ResizeMethod::TimesHalf};
    const ResizeRequest pixels{
        .method = ResizeMethod::DownsizeByPixels, .width = 800, .height = 600};
    const ResizeRequest legal{.method = ResizeMethod::ByPaperSize, .paper = PaperSize::Legal};
    // The sizes are as shown, after turning. The limits of 800 x 600 apply to the stored 612 x
    // 792: the height shrinks to 600 and the width to 464, shown as 600 x 464. Applied to the
    // turned page they would give about 776 x 600. Paper works the other way: Legal is laid
    // landscape because the page is shown so.
    const struct
    {
        const char* name;
        int rotation;
        ResizeRequest request;
        QSizeF size;
    } cases[] = {
        {"unturned, 1/2x", 0, half, {306, 396}},
        {"90, 1/2x", 90, half, {396, 306}},
        {"180, 1/2x", 180, half, {306, 396}},
        {"270, 1/2x", 270, half, {396, 306}},
        {"90, limits on the stored box", 90, pixels, {600, 464}},
        {"270, paper turned as shown", 270, legal, {1008, 612}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = markedPage(dir, QRectF(0, 0, 612, 792), c.rotation);
        auto in = QpdfDocument::open(source);
        ASSERT_TRUE(in);
        auto out = QpdfDocument::create();
        const PageResult result = getresizedpdfpage(*out, *in, 0, c.request);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        const QString path = dir.file(QStringLiteral("out.pdf"));
        ASSERT_EQ(out->write(path), platform::QpdfError::None);
        const test::PdfPageInfo info = test::pdfPageInfo(path);
        EXPECT_EQ(info.size, c.size);
        // The turn has moved into the content, so the page needs no rotation entry.
        EXPECT_EQ(info.rotation, 0);
        // Extractable text shows that the page was not turned into a picture.
        EXPECT_EQ(test::pdfText(path), QStringLiteral("Word"));
        // The square lands where it is shown on the source, scaled.
        const QImage shown = test::renderPdfPage(source);
        // The source rendering already includes the rotation, so its ink only has to be scaled.
        // Unturned and halved, the 60 x 40 square should come out about 30 x 20.
        const QRect expected = scaled(test::inkBounds(shown), c.size.width() / shown.width(),
                                      c.size.height() / shown.height());
        const QRect ink = test::inkBounds(test::renderPdfPage(path));
        EXPECT_NEAR(ink.left(), expected.left(), 2);
        EXPECT_NEAR(ink.top(), expected.top(), 2);
        EXPECT_NEAR(ink.right(), expected.right(), 2);
        EXPECT_NEAR(ink.bottom(), expected.bottom(), 2);
    }
}

TEST(ResizePdfPage, KeepsThePageWhoseSizeStaysAndMendsZeroTargets)
{
    TempDir dir;
    // The box does not start at 0, 0 and has fractional sides, so a copy that moved the origin or
    // rounded the sides would show.
    auto in = QpdfDocument::open(markedPage(dir, QRectF(10, 20, 595.28, 841.89), 90));
    ASSERT_TRUE(in);
    const ResizeRequest fits{
        .method = ResizeMethod::DownsizeByPixels, .width = 1000, .height = 1000};
    const ResizeRequest zero{.method = ResizeMethod::ByPercentage, .percentage = 0};
    const ResizeRequest half{.method = ResizeMethod::TimesHalf};
    auto out = QpdfDocument::create();
    // The order matters: the requests become pages 1, 2 and 3 of the output, which are checked by
    // number below.
    for (const ResizeRequest& request : {fits, zero, half})
        ASSERT_TRUE(getresizedpdfpage(*out, *in, 0, request).ok());
    // The source has one page, so index 1 is refused.
    EXPECT_FALSE(getresizedpdfpage(*out, *in, 1, half).ok());
    const QString path = dir.file(QStringLiteral("out.pdf"));
    ASSERT_EQ(out->write(path), platform::QpdfError::None);
    // A box that holds it, and 0 percent (a 0 side keeps the page's side): copied as it
    // is, still turned.
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(test::pdfPageInfo(path, page).rotation, 90);
        EXPECT_EQ(test::pdfPageInfo(path, page).size, QSizeF(841.89, 595.28));
    }
    // Whole points of the stored box halved, then turned as shown.
    EXPECT_EQ(test::pdfPageInfo(path, 3).rotation, 0);
    // 595.28 x 841.89 halves to 297 x 420 with the fractions dropped, and the quarter turn swaps
    // the two.
    EXPECT_EQ(test::pdfPageInfo(path, 3).size, QSizeF(420, 297));
}

// A page whose content cannot be decoded is refused as a whole: the error names it and the output
// document gets no page.
TEST(ResizePdfPage, RefusesABrokenContentStream)
{
    TempDir dir;
    const QString broken =
        test::makeBrokenContentPdf(dir.file(QStringLiteral("broken.pdf")), 14400);
    auto in = QpdfDocument::open(broken);
    ASSERT_TRUE(in);
    auto out = QpdfDocument::create();
    const ResizeRequest twice{.method = ResizeMethod::Times2};
    EXPECT_EQ(getresizedpdfpage(*out, *in, 0, twice).error,
              QStringLiteral("page 1: the content stream does not decode"));
    EXPECT_EQ(out->pageCount(), 0);
}

}  // namespace
}  // namespace qrvn
