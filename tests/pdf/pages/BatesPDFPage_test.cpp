/*
 * Checks how a number is stamped on a page by reading the finished PDF back, not by inspecting
 * drawing calls. The corner test covers only the parsing of alignment text. The other two build a
 * source page, let the page object append it to a new document, write that to a temporary
 * directory and extract words and sizes from the file. Positions are measured from the top left of
 * the page as shown, with y growing downwards.
 */
#include "pdf/pages/BatesPDFPage.h"

#include "platform/pdf/QpdfDocument.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using platform::QpdfDocument;
using test::TempDir;

// A Letter page reading "Page 1" near its top-left corner, turned by `rotation` degrees.
QString textPage(const TempDir& dir, int rotation)
{
    const QString flat = dir.file(QStringLiteral("flat.pdf"));
    // The placement test calls this once per case with the same directory, so the unrotated page
    // is made only the first time.
    if (!QFile::exists(flat))
        test::makePdf(flat, 1);
    const QString path = dir.file(QStringLiteral("turned-%1.pdf").arg(rotation));
    // qpdf sets the page's rotation entry and leaves the content as it was, so the source looks
    // turned while its media box stays 612 by 792.
    test::runQpdf({QStringLiteral("--rotate=%1").arg(rotation), flat, path});
    return path;
}

test::PdfWord wordOf(const QString& path, const QString& text)
{
    // The first match wins. A missing word fails the test without stopping it, so callers go on
    // with a default box.
    for (const test::PdfWord& word : test::pdfWords(path)) {
        if (word.text == text)
            return word;
    }
    ADD_FAILURE() << "no word " << text.toStdString();
    return {};
}

// The four corners draw the number; another text only chooses the edge a pad goes to.
TEST(BatesPDFPage, CornersOfTheAlignmentRows)
{
    const struct
    {
        // Mixed case and outer spaces must not matter. "Bottom Middle" is the case that separates
        // the flags: nothing is drawn, yet bottom is still true.
        const char* alignment;
        bool drawn;
        bool bottom;
        bool right;
    } cases[] = {
        {"Top Left", true, false, false},
        {"top right", true, false, true},
        {" Bottom Left ", true, true, false},
        {"BOTTOM RIGHT", true, true, true},
        {"Bottom Middle", false, true, false},
        {"Center Middle", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        const BatesCorner corner = batesCornerOf(QString::fromLatin1(c.alignment));
        EXPECT_EQ(corner.drawn, c.drawn);
        EXPECT_EQ(corner.bottom, c.bottom);
        EXPECT_EQ(corner.right, c.right);
    }
}

TEST(BatesPDFPage, PutsTheNumberInTheNamedCornerOfThePageAsShown)
{
    const QString number = QStringLiteral("ABC-000001");
    // Must use the same font and size as the page below, because the expected heights and bands
    // are computed from this value.
    const qint64 pad = BatesPDFPage::padHeight(QStringLiteral("Helvetica"), 14);
    ASSERT_GT(pad, 10);
    const struct
    {
        const char* alignment;
        // 0 leaves the page as it is, 1 makes it taller by the pad, and 2 keeps its size and
        // shrinks the content to free a band.
        qint64 manipulation;
        int rotation;
    } cases[] = {
        {"Bottom Left", 0, 0},    {"bottom right", 0, 0}, {"Top Left", 0, 0},
        {"Top Right", 1, 0},      {"Bottom Right", 1, 0}, {"Top Left", 2, 0},
        {"Bottom Left", 2, 0},    {"Top Right", 2, 0},    {"Bottom Right", 0, 90},
        {"Top Left", 1, 180},     {"Top Right", 2, 270},  {"Bottom Left", 1, 90},
        {"Bottom Right", 2, 180}, {"Top Left", 0, 270},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        SCOPED_TRACE(c.manipulation);
        SCOPED_TRACE(c.rotation);
        const QString sourcePath = textPage(dir, c.rotation);
        auto source = QpdfDocument::open(sourcePath);
        ASSERT_TRUE(source);
        BatesPDFPage page;
        page.text1 = number;
        const QString alignment = QString::fromLatin1(c.alignment);
        page.corner = batesCornerOf(alignment);
        page.fontname = QStringLiteral("Helvetica");
        page.fontsize = 14;
        // The page gets a raw pointer, so source has to outlive it; here it stays open until after
        // the output is written.
        page.document = source.get();
        page.pageIndex = 0;
        page.manipulation = c.manipulation;
        page.pad = c.manipulation == 0 ? 0 : pad;
        auto out = QpdfDocument::create();
        const PageResult result = page.appendTo(*out);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        const QString path = dir.file(QStringLiteral("out.pdf"));
        ASSERT_EQ(out->write(path), platform::QpdfError::None);

        // 90 and 270 leave a remainder and swap the sides. At 90 with manipulation 1 the result is
        // 792 wide and 612 plus pad high.
        const QSizeF shown = c.rotation % 180 ? QSizeF(792, 612) : QSizeF(612, 792);
        const QSizeF size = shown + QSizeF(0, c.manipulation == 1 ? pad : 0);
        const test::PdfPageInfo info = test::pdfPageInfo(path);
        EXPECT_EQ(info.size, size);
        // The turn has to end up in the content itself, leaving no rotation on the output page.
        EXPECT_EQ(info.rotation, 0);

        const QRectF stamp = wordOf(path, number).box;
        const bool top = alignment.startsWith(QLatin1String("Top"), Qt::CaseInsensitive);
        // A left number starts at the edge, while a right one ends 4 points short of it, at 608 on
        // a page 612 wide.
        if (alignment.endsWith(QLatin1String("Left"), Qt::CaseInsensitive))
            EXPECT_NEAR(stamp.left(), 0, 0.5);
        else
            EXPECT_NEAR(stamp.right(), size.width() - 4, 0.5);
        // The line's box touches the edge: its descent at the bottom, its ascent (above the
        // capitals that text extraction boxes) at the top.
        if (top)
            EXPECT_NEAR(stamp.top(), 0, 8);
        else
            EXPECT_NEAR(stamp.bottom(), size.height(), 4);

        // The content is where it is shown on the source, moved or shrunk by the padding,
        // and never under the number when there is a band for it.
        const QRectF content = wordOf(path, QStringLiteral("Page")).box;
        if (c.manipulation == 0) {
            // Read from the turned source, so both boxes are in coordinates as shown.
            const QRectF before = wordOf(sourcePath, QStringLiteral("Page")).box;
            EXPECT_NEAR(content.left(), before.left(), 0.5);
            EXPECT_NEAR(content.top(), before.top(), 0.5);
        } else {
            // Shrinking frees one and a half pads, growing just one. With a pad of 20 a top number
            // must end by 32 or 22, slack included.
            const qreal band = c.manipulation == 1 ? pad : 1.5 * pad;
            if (top)
                EXPECT_LE(stamp.bottom(), band + 2);
            else
                EXPECT_GE(stamp.top(), size.height() - band - 2);
            EXPECT_FALSE(content.intersects(stamp));
        }
    }
}

TEST(BatesPDFPage, DrawsNoNumberForAnotherCornerAndRefusesAMissingPage)
{
    TempDir dir;
    auto source = QpdfDocument::open(textPage(dir, 0));
    ASSERT_TRUE(source);
    // Manipulation, pad and font keep their defaults here.
    BatesPDFPage page;
    page.text1 = QStringLiteral("X-1");
    page.corner = batesCornerOf(QStringLiteral("Center Middle"));
    page.document = source.get();
    page.pageIndex = 0;
    auto out = QpdfDocument::create();
    ASSERT_TRUE(page.appendTo(*out).ok());
    const QString path = dir.file(QStringLiteral("out.pdf"));
    ASSERT_EQ(out->write(path), platform::QpdfError::None);
    EXPECT_EQ(test::pdfText(path), QStringLiteral("Page 1"));
    // The index counts from zero and the source has one page, so 1 is just past the end; the
    // message counts from one and says page 2.
    page.pageIndex = 1;
    EXPECT_EQ(page.appendTo(*out).error, QStringLiteral("page 2: no such page or no media box"));
}

}  // namespace
}  // namespace qrvn
