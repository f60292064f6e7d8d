// Documents and pictures read in a qrvn-worker helper give what they give in this process.

#include "platform/ocr/TextRecognizer.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/system/ToolLocator.h"
#include "platform/worker/WorkerProcess.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace qrvn::platform {
namespace {

using test::TempDir;

// Each test reads the same file or picture twice, once in this process and once through `worker`,
// and compares the answers. The in-process side is the reference, so a test holds whatever fonts
// or library the machine has, as long as both sides agree.
class WorkerPdfDocument : public testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so without a helper program a test
    // fails at this line and not at its first request.
    void SetUp() override { ASSERT_FALSE(ToolLocator::worker().isEmpty()); }

    // The documents and recognizers opened on this worker are locals of the test bodies, so they
    // are gone before the fixture destroys it.
    WorkerProcess worker{ToolLocator::worker()};
    TempDir dir;
};

// Everything a caller can ask of both documents, page by page, at two resolutions with and
// without smoothing, and in black and white.
void expectSameDocument(const PdfDocument& local, const PdfDocument& helper)
{
    ASSERT_EQ(helper.isLocked(), local.isLocked());
    // Has to be fatal: the loop below takes its page numbers from `local` and uses them on both
    // documents. It only leaves this function, though; the calling test goes on.
    ASSERT_EQ(helper.pageCount(), local.pageCount());
    for (int page = 0; page < local.pageCount(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(helper.pageSize(page), local.pageSize(page));
        EXPECT_EQ(helper.text(page), local.text(page));
        for (const double dpi : {72.0, 150.0}) {
            // The values are positional and go to the fields of PdfRenderOptions in the order it
            // declares them, so a field inserted or moved there changes what these rows test. Five
            // rows at two resolutions make ten renderings of a page on either side.
            const PdfRenderOptions kinds[] = {{true, false, false},
                                              {false, false, false},
                                              {true, true, false},
                                              {true, false, true},
                                              {true, false, true, true}};
            for (const PdfRenderOptions& options : kinds) {
                SCOPED_TRACE(std::to_string(dpi) +
                             (options.bilevel     ? " bilevel"
                              : options.antialias ? " smooth"
                                                  : " hard") +
                             (options.rgb32 ? " 32-bit" : "") +
                             (options.forRecognition ? " for recognition" : ""));
                // Starts as an error, so the check for None passes only if render() writes its
                // result on success too.
                PdfError error = PdfError::Unreadable;
                const QImage theirs = helper.render(page, dpi, options, &error);
                EXPECT_EQ(error, PdfError::None);
                const QImage ours = local.render(page, dpi, options);
                EXPECT_EQ(theirs.format(), ours.format());
                // QImage's == compares size, format and pixels but not the resolution, so that is
                // checked by itself. Two null images are equal as well, which is why the error is
                // checked before the pictures.
                EXPECT_EQ(theirs.dotsPerMeterX(), ours.dotsPerMeterX());
                EXPECT_EQ(theirs.dotsPerMeterY(), ours.dotsPerMeterY());
                EXPECT_TRUE(theirs == ours);
            }
        }
    }
}

TEST_F(WorkerPdfDocument, PagesTextsAndRenderingsMatchThisProcess)
{
    const QString plain = test::makePdf(dir.file(QStringLiteral("plain.pdf")), 3);
    const QString art = test::makePdf(
        dir.file(QStringLiteral("art.pdf")), 2,
        [](QPainter& painter, int page) {
            painter.setPen(QPen(QColor(200, 30, 30), 3));
            // The height grows by 20 with the page number, so a rendering of the wrong page cannot
            // pass for the right one.
            painter.drawEllipse(QRectF(30, 40, 150, 90 + 20 * page));
            QFont font(QStringLiteral("Helvetica"));
            font.setPointSize(18);
            painter.setFont(font);
            painter.drawText(40, 220, QStringLiteral("Colour page %1").arg(page));
        },
        QPageSize(QPageSize::A6));
    const QString cropped =
        test::makeCroppedPdf(dir.file(QStringLiteral("cropped.pdf")), QRectF(0, 0, 200, 200),
                             QRectF(50, 50, 100, 100), "1 0 0 rg 10 10 20 20 re f");
    const QString locked = test::makeLockedPdf(plain, dir.file(QStringLiteral("locked.pdf")),
                                               QStringLiteral("user pw"), QStringLiteral("owner"));
    struct Case
    {
        const char* name;
        QString path;
        QString password;
    };
    const Case cases[] = {
        {"text pages", plain, {}},
        {"vector art and colour", art, {}},
        {"crop box inside the media box", cropped, {}},
        {"encrypted, unlocked by password", locked, QStringLiteral("user pw")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto local = PdfDocument::openInProcess(c.path);
        PdfError error = PdfError::Unreadable;
        const auto helper = PdfDocument::open(c.path, worker, &error);
        ASSERT_TRUE(local);
        ASSERT_TRUE(helper);
        EXPECT_EQ(error, PdfError::None);
        EXPECT_EQ(helper->path(), c.path);
        // An encrypted file opens, but locked. The two documents are compared in that state first,
        // then a wrong password must leave the helper's document locked and still able to take the
        // right one. Both have to be unlocked before the last comparison, or it would set a locked
        // document against an open one.
        if (!c.password.isEmpty()) {
            expectSameDocument(*local, *helper);
            EXPECT_FALSE(helper->unlock(QStringLiteral("wrong")));
            EXPECT_TRUE(helper->isLocked());
            ASSERT_TRUE(local->unlock(c.password));
            ASSERT_TRUE(helper->unlock(c.password));
        }
        expectSameDocument(*local, *helper);
    }
}

TEST_F(WorkerPdfDocument, RefusalsMatchThisProcess)
{
    const QString good = test::makePdf(dir.file(QStringLiteral("good.pdf")), 2);
    const QString empty = test::writeFile(dir.file(QStringLiteral("empty.pdf")), {});
    const QString text = test::writeFile(dir.file(QStringLiteral("text.pdf")), "just text\n");
    const QString missing = dir.file(QStringLiteral("missing.pdf"));
    for (const QString& path : {missing, empty, text}) {
        SCOPED_TRACE(path.toStdString());
        PdfError ours = PdfError::None, theirs = PdfError::None;
        EXPECT_EQ(PdfDocument::openInProcess(path, &ours), nullptr);
        EXPECT_EQ(PdfDocument::open(path, worker, &theirs), nullptr);
        EXPECT_EQ(theirs, ours);
    }

    const auto local = PdfDocument::openInProcess(good);
    const auto helper = PdfDocument::open(good, worker);
    ASSERT_TRUE(local);
    ASSERT_TRUE(helper);
    struct Case
    {
        const char* name;
        int page;
        double dpi;
        qint64 maxPixels;
    };
    // Pages count from 0, so 2 is the first number past the end of this two-page file. At 72 dpi a
    // point is one pixel: even a page 100 points square would come to 10000 pixels, ten times the
    // limit of 1000 in the last row.
    const Case cases[] = {
        {"page past the end", 2, 72, PdfDocument::kDefaultMaxRenderPixels},
        {"no resolution", 0, 0, PdfDocument::kDefaultMaxRenderPixels},
        {"over the pixel limit", 1, 72, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit stays with the document, so every row sets its own on both sides; otherwise a
        // row placed after the 1000 would inherit it.
        local->setMaxRenderPixels(c.maxPixels);
        helper->setMaxRenderPixels(c.maxPixels);
        PdfError ours = PdfError::None, theirs = PdfError::None;
        EXPECT_TRUE(local->render(c.page, c.dpi, {}, &ours).isNull());
        EXPECT_TRUE(helper->render(c.page, c.dpi, {}, &theirs).isNull());
        EXPECT_EQ(theirs, ours);
        // ReaderFailed is what a request reports when its helper dies or hangs. Ruling it out
        // shows that the helper answered with a refusal and lived on.
        EXPECT_NE(theirs, PdfError::ReaderFailed);
    }
}

// Page sides far beyond anything drawable (1e20 points) are refused as too large, by the
// helper as in this process, before any size in pixels is worked out from them.
TEST_F(WorkerPdfDocument, PagesOfAbsurdSizeAreRefusedAsTooLarge)
{
    // 1e20 is beyond even a 64-bit integer, which ends near 9.2e18, so a size in pixels converted
    // from it would be meaningless. In the last row the left edge is at -1e20 and the right one at
    // 300, which makes the width just as large.
    const struct
    {
        const char* name;
        QByteArray mediaBox;
    } cases[] = {
        {"both sides", "[0 0 100000000000000000000 100000000000000000000]"},
        {"one side", "[0 0 100000000000000000000 300]"},
        {"below zero", "[-100000000000000000000 0 300 300]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The objects refer to each other by their place in this list: 2 is the page tree and 3
        // the page, so their order matters.
        const QString path = test::makeRawPdf(
            dir.file(QStringLiteral("huge.pdf")),
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox " + c.mediaBox + " /Resources << >> >>"});
        const auto local = PdfDocument::openInProcess(path);
        const auto helper = PdfDocument::open(path, worker);
        // Opening has to succeed, because the size is refused only when a rendering is asked for.
        ASSERT_TRUE(local);
        ASSERT_TRUE(helper);
        for (const double dpi : {72.0, 600.0}) {
            PdfError ours = PdfError::None, theirs = PdfError::None;
            EXPECT_TRUE(local->render(0, dpi, {}, &ours).isNull());
            EXPECT_TRUE(helper->render(0, dpi, {}, &theirs).isNull());
            EXPECT_EQ(ours, PdfError::TooLarge);
            EXPECT_EQ(theirs, PdfError::TooLarge);
            EXPECT_TRUE(helper->renderSize(0, dpi).isEmpty());
        }
    }
}

// A picture that text recognition reads, in the formats pages reach it in.
QImage printedWords(QImage::Format format)
{
    QImage image(1000, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(90);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 1000, 240), Qt::AlignCenter, QStringLiteral("Quick brown fox"));
    painter.end();
    // A plain threshold keeps the smoothed edges of the letters clean; the default dithering would
    // scatter dots around them.
    return format == QImage::Format_Mono ? image.convertToFormat(format, Qt::ThresholdDither)
                                         : image.convertToFormat(format);
}

TEST_F(WorkerPdfDocument, TextRecognitionMatchesThisProcess)
{
    TextRecognizer local;
    TextRecognizer helper(worker);
    // Compared before the skip, so a helper that disagrees about the language data fails the test
    // instead of being skipped.
    ASSERT_EQ(helper.available(), local.available());
    if (!local.available())
        GTEST_SKIP() << "tesseract has no English data here";
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32,
                                        QImage::Format_Grayscale8, QImage::Format_Mono}) {
        SCOPED_TRACE(int(format));
        const QImage picture = printedWords(format);
        bool failed = true;
        const QString text = helper.recognise(picture, 300, &failed);
        EXPECT_FALSE(failed);
        EXPECT_EQ(text, local.recognise(picture, 300));
        // The fixed text catches what the comparison above cannot: both sides misreading the
        // picture in the same way.
        EXPECT_EQ(text, QStringLiteral("Quick brown fox"));
    }
    EXPECT_EQ(helper.recognise(QImage(), 300), QString());
}

// A page the helper drew is recognised in the block it was drawn into, with the text the
// same picture gives in this process.
TEST_F(WorkerPdfDocument, APageTheHelperDrewIsRecognisedAsItsCopy)
{
    TextRecognizer local;
    if (!local.available())
        GTEST_SKIP() << "tesseract has no English data here";
    const QString path =
        test::makePdf(dir.file(QStringLiteral("words.pdf")), 1, [](QPainter& painter, int) {
            painter.setFont(QFont(QStringLiteral("Helvetica"), 28));
            painter.drawText(QPointF(72, 144), QStringLiteral("Quick brown fox"));
        });
    const std::unique_ptr<PdfDocument> document = PdfDocument::open(path, worker);
    ASSERT_TRUE(document);
    PdfRenderOptions options;
    options.rgb32 = true;
    options.forRecognition = true;
    const QImage page = document->render(0, 150, options);
    ASSERT_FALSE(page.isNull());
    // A number other than 0 means the picture's bits are the start of a block in the worker's
    // pool. Without that the recognition below would not be reading the page in place, and the
    // test would prove nothing. `page` must stay alive until then, as the pool finds a block only
    // while its picture lives.
    ASSERT_NE(worker.blocks().holding(page.constBits()).first, 0u);
    TextRecognizer helper(worker);
    bool failed = true;
    const QString text = helper.recognise(page, 150, &failed);
    EXPECT_FALSE(failed);
    // copy() is deep, so this process reads pixels of its own and not the shared block.
    EXPECT_EQ(text, local.recognise(page.copy(), 150));
    EXPECT_EQ(text, QStringLiteral("Quick brown fox"));
}

}  // namespace
}  // namespace qrvn::platform
