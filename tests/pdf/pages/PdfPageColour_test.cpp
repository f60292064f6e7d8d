/*
 * Checks the decision whether something holds colour, for a QImage with isColourImage and for a
 * page of a PdfDocument with PDFisColor. One visible pixel whose red, green and blue differ is
 * enough, however faint; black, white and grays do not count. The page cases come from a table
 * whose drawing functions paint into a generated PDF, which is then opened in the test's own
 * process. PDFisColor counts pages from 0 and reports failures in its result, so ok() is checked
 * before the colour is read.
 */
#include "pdf/pages/PdfPageColour.h"

#include "support/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace qrvn {
namespace {

using platform::PdfDocument;
using platform::PdfError;
using test::TempDir;

// One row of the page table. The name ends up in the name of a generated test, so it must be
// unique and made of letters, digits or underscores; draw paints on the page under test.
struct PageCase
{
    const char* name;
    std::function<void(QPainter&)> draw;
    bool colour;
};

// Twenty lines with baselines from 100 down to 556. Smoothed glyph edges must count as gray, or
// any page of text would be taken for colour.
void blackText(QPainter& painter)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(14);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 20; ++line)
        painter.drawText(72, 100 + line * 24, QStringLiteral("A line of black text on white."));
}

// The coloured rows are chosen to defeat shortcuts. One red unit square on a page of 612 x 792
// would be lost by sampling or averaging, and the tinted paper differs by just 2 in blue, so a
// tolerance would hide it.
const PageCase kPages[] = {
    {"WhitePage", [](QPainter&) {}, false},
    {"BlackText", blackText, false},
    {"AllBlack", [](QPainter& p) { p.fillRect(QRectF(0, 0, 612, 792), Qt::black); }, false},
    {"GrayShapes",
     [](QPainter& p) {
         p.fillRect(QRectF(100, 100, 300, 200), QColor(128, 128, 128));
         p.setBrush(QColor(40, 40, 40));
         p.drawEllipse(QRectF(200, 400, 150, 150));
     },
     false},
    {"TextWithSmallRedSquare",
     [](QPainter& p) {
         blackText(p);
         p.fillRect(QRectF(500, 700, 4, 4), Qt::red);
     },
     true},
    {"OneRedPixel", [](QPainter& p) { p.fillRect(QRectF(300, 300, 1, 1), Qt::red); }, true},
    {"FaintlyTintedPaper",
     [](QPainter& p) { p.fillRect(QRectF(0, 0, 612, 792), QColor(250, 250, 252)); }, true},
};

// Holds no state; it exists so that the tests of this suite can read their table row through
// GetParam().
class PDFisColorPages : public testing::TestWithParam<PageCase>
{
};

TEST_P(PDFisColorPages, ColourOnlyWhenSomePixelIsTinted)
{
    TempDir dir;
    const QString path =
        test::makePdf(dir.file(QStringLiteral("page.pdf")), 2, [](QPainter& painter, int page) {
            // The drawing callback counts pages from 1, PDFisColor from 0, so page 2 here is index
            // 1 below. Page 1 gets nothing from the table, so looking at the wrong page would fail
            // the coloured cases.
            if (page == 2)
                GetParam().draw(painter);
        });
    const auto document = PdfDocument::openInProcess(path);
    ASSERT_TRUE(document);
    const PageColour result = PDFisColor(*document, 1);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.colour, GetParam().colour);
}

// Makes one test for each table row.
INSTANTIATE_TEST_SUITE_P(Table, PDFisColorPages, testing::ValuesIn(kPages),
                         [](const testing::TestParamInfo<PageCase>& info) {
                             return std::string(info.param.name);
                         });

// The media box is 200 x 200 and the crop box spans 50 to 150. The black square at 60 to 140 is
// visible; the blue one at 5 to 15 lies outside the crop and still makes this a colour page.
TEST(PDFisColor, ColourOutsideTheCropBoxCounts)
{
    TempDir dir;
    const QString path = test::makeCroppedPdf(dir.file(QStringLiteral("cropped.pdf")),
                                              QRectF(0, 0, 200, 200), QRectF(50, 50, 100, 100),
                                              "0 g 60 60 80 80 re f 0 0 1 rg 5 5 10 10 re f");
    const auto document = PdfDocument::openInProcess(path);
    ASSERT_TRUE(document);
    const PageColour result = PDFisColor(*document, 0);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.colour);
}

TEST(PDFisColor, PageThatCannotBeRenderedIsAnError)
{
    TempDir dir;
    const QString plain = test::makePdf(dir.file(QStringLiteral("plain.pdf")), 1);
    const QString locked = test::makeLockedPdf(plain, dir.file(QStringLiteral("locked.pdf")),
                                               QStringLiteral("pw"), QStringLiteral("owner"));
    const auto open = PdfDocument::openInProcess(plain);
    const auto closed = PdfDocument::openInProcess(locked);
    // Opening succeeds for the locked file too. The lock shows when a page is asked for, so the
    // error has to be taken from PDFisColor.
    ASSERT_TRUE(open && closed);
    // The file has one page, so index 1 is already past the end.
    EXPECT_EQ(PDFisColor(*open, 1).error, PdfError::NoSuchPage);
    EXPECT_EQ(PDFisColor(*closed, 0).error, PdfError::Locked);
}

TEST(IsColourImage, FormatsAndTints)
{
    auto gray = [](QImage::Format format) {
        QImage image(40, 30, format);
        image.fill(QColor(90, 90, 90));
        return image;
    };
    // Takes the image by value, so the caller's picture stays as it was and can serve for several
    // cases.
    auto withPixel = [](QImage image, QColor colour) {
        image.setPixelColor(17, 11, colour);
        return image;
    };
    QImage palette(40, 30, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 0)});
    // Every pixel is white, yet the table also holds red. The pixels decide, not the table: the
    // red counts once a pixel uses index 2, as in the copy below.
    palette.fill(0);
    QImage paletteUsed = palette;
    paletteUsed.setPixel(5, 5, 2);
    QImage transparentTint(40, 30, QImage::Format_ARGB32);
    // Red with alpha 0 is not visible and does not count as a tint.
    transparentTint.fill(QColor(255, 0, 0, 0));
    // 5-6-5 bits keep only black and white exactly gray.
    QImage white16(40, 30, QImage::Format_RGB16);
    white16.fill(Qt::white);
    QImage deep = gray(QImage::Format_RGBA64);
    // 30000 and 30001 both become 117 at 8 bits per channel, so converting to a common 8-bit
    // format first would lose this tint.
    deep.setPixelColor(3, 3, QColor::fromRgba64(30000, 30000, 30001));

    struct Case
    {
        const char* name;
        QImage image;
        bool colour;
    };
    // An image without pixels counts as not coloured. The other rows cover several pixel formats,
    // as a gray or a tint must be judged alike however the channels are packed.
    const Case cases[] = {
        {"null", QImage(), false},
        {"grayscale", gray(QImage::Format_Grayscale8), false},
        {"mono", gray(QImage::Format_Mono), false},
        {"gray RGB32", gray(QImage::Format_RGB32), false},
        {"black RGB32", withPixel(gray(QImage::Format_RGB32), Qt::black), false},
        {"one red pixel RGB32", withPixel(gray(QImage::Format_RGB32), Qt::red), true},
        {"one faint pixel RGB32", withPixel(gray(QImage::Format_RGB32), QColor(90, 90, 91)), true},
        {"one red pixel RGB888", withPixel(gray(QImage::Format_RGB888), Qt::red), true},
        {"gray RGB888", gray(QImage::Format_RGB888), false},
        {"one red pixel premultiplied",
         withPixel(gray(QImage::Format_ARGB32_Premultiplied), QColor(255, 0, 0, 128)), true},
        {"fully transparent red", transparentTint, false},
        {"colour entry unused", palette, false},
        {"colour entry used", paletteUsed, true},
        {"16-bit tint lost at 8 bits", deep, true},
        {"white RGB16", white16, false},
        {"one red pixel RGB16", withPixel(white16, Qt::red), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isColourImage(c.image), c.colour);
    }
}

}  // namespace
}  // namespace qrvn
