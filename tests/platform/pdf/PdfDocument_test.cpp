#include "platform/pdf/PdfDocument.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qrvn::platform {
namespace {

using test::TempDir;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Media box 200 x 200 pt with a 100 x 100 pt crop box in the middle; a red square outside
// the crop box (lower left) and a blue one inside it (centre).
constexpr char kCroppedContent[] = "1 0 0 rg 10 10 20 20 re f 0 0 1 rg 90 90 20 20 re f";
const QRectF kMediaBox(0, 0, 200, 200);
const QRectF kCropBox(50, 50, 100, 100);

QString makeCropped(const TempDir& dir, bool inherited = false)
{
    return test::makeCroppedPdf(dir.file(QStringLiteral("cropped.pdf")), kMediaBox, kCropBox,
                                kCroppedContent, inherited);
}

std::unique_ptr<PdfDocument> openOrFail(const QString& path)
{
    PdfError error = PdfError::None;
    std::unique_ptr<PdfDocument> document = PdfDocument::openInProcess(path, &error);
    EXPECT_TRUE(document) << "error " << int(error);
    EXPECT_EQ(error, PdfError::None);
    return document;
}

TEST(PdfDocumentOpen, BrokenInputsGiveAnErrorResult)
{
    TempDir dir;
    const QByteArray good = readAll(test::makePdf(dir.file(QStringLiteral("good.pdf")), 2));
    struct Case
    {
        const char* name;
        QByteArray bytes;  // written unless `missing`
        bool missing;
        PdfError expected;
    };
    const Case cases[] = {
        {"missing file", {}, true, PdfError::NotFound},
        {"zero bytes", {}, false, PdfError::Unreadable},
        {"first half of a PDF", good.left(good.size() / 2), false, PdfError::Unreadable},
        {"all but the trailer", good.left(good.lastIndexOf("trailer")), false,
         PdfError::Unreadable},
        {"not a PDF", "just some text\n", false, PdfError::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("broken.pdf"));
        QFile::remove(path);
        if (!c.missing)
            test::writeFile(path, c.bytes);
        PdfError error = PdfError::None;
        EXPECT_EQ(PdfDocument::openInProcess(path, &error), nullptr);
        EXPECT_EQ(error, c.expected);
    }
}

TEST(PdfDocumentOpen, ACroppedPageDeepInThePageTreeIsShownAsPopplerReadsIt)
{
    TempDir dir;
    // A chain of nodes too deep for qpdf to look for crop boxes in, the page cropped (the
    // same bytes, so the cross-reference table stays right).
    QByteArray bytes = readAll(test::makePageTreePdf(dir.file(QStringLiteral("chain.pdf")), 50000));
    bytes.replace("/MediaBox [0 0 200 100] /Resources << >>",
                  "/MediaBox[0 0 200 100]/CropBox[0 0 99 9]");
    const QString path = test::writeFile(dir.file(QStringLiteral("cropped.pdf")), bytes);
    const auto document = openOrFail(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount(), 1);
    // Without qpdf's copy, the page falls back to its crop box.
    EXPECT_EQ(document->pageSize(0), QSizeF(99, 9));
    PdfError error = PdfError::Unreadable;
    EXPECT_EQ(document->render(0, 72, {}, &error).size(), QSize(99, 9));
    EXPECT_EQ(error, PdfError::None);
}

TEST(PdfDocumentOpen, BrokenCrossReferenceIsRepaired)
{
    TempDir dir;
    QByteArray bytes = readAll(test::makePdf(dir.file(QStringLiteral("good.pdf")), 2));
    const qsizetype at = bytes.lastIndexOf("startxref\n");
    ASSERT_GT(at, 0);
    const qsizetype end = bytes.indexOf('\n', at + 10);
    bytes.replace(at + 10, end - at - 10, "17");
    const QString path = test::writeFile(dir.file(QStringLiteral("xref.pdf")), bytes);

    const auto document = openOrFail(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount(), 2);
    EXPECT_EQ(document->text(1).trimmed(), QStringLiteral("Page 2"));
    EXPECT_FALSE(document->render(1, 72).isNull());
}

TEST(PdfDocumentLocked, PasswordUnlocksWrongPasswordDoesNot)
{
    TempDir dir;
    const QString plain = test::makePdf(dir.file(QStringLiteral("plain.pdf")), 3);
    const QString locked =
        test::makeLockedPdf(plain, dir.file(QStringLiteral("locked.pdf")),
                            QStringLiteral("user pw"), QStringLiteral("owner pw"));
    for (const char* password : {"user pw", "owner pw"}) {
        SCOPED_TRACE(password);
        const auto document = openOrFail(locked);
        ASSERT_TRUE(document);
        EXPECT_TRUE(document->isLocked());
        EXPECT_EQ(document->pageCount(), 0);
        PdfError error = PdfError::None;
        EXPECT_TRUE(document->render(0, 72, {}, &error).isNull());
        EXPECT_EQ(error, PdfError::Locked);
        EXPECT_FALSE(document->pageSize(0).isValid());

        EXPECT_FALSE(document->unlock(QStringLiteral("wrong")));
        EXPECT_TRUE(document->isLocked());
        EXPECT_FALSE(document->unlock({}));
        EXPECT_TRUE(document->isLocked());

        EXPECT_TRUE(document->unlock(QString::fromLatin1(password)));
        EXPECT_FALSE(document->isLocked());
        EXPECT_EQ(document->pageCount(), 3);
        EXPECT_EQ(document->render(2, 72).size(), QSize(612, 792));
        EXPECT_EQ(document->text(2).trimmed(), QStringLiteral("Page 3"));
    }
}

TEST(PdfDocumentLocked, OwnerPasswordOnlyOpensUnlocked)
{
    TempDir dir;
    const QString plain = test::makePdf(dir.file(QStringLiteral("plain.pdf")), 1);
    const QString path = test::makeLockedPdf(plain, dir.file(QStringLiteral("owner.pdf")), {},
                                             QStringLiteral("owner pw"));
    const auto document = openOrFail(path);
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->isLocked());
    EXPECT_EQ(document->pageCount(), 1);
}

TEST(PdfDocumentRender, SizeIsMediaBoxTimesResolution)
{
    TempDir dir;
    const QString letter = test::makePdf(dir.file(QStringLiteral("letter.pdf")), 1);
    const QString landscape = test::makePdf(
        dir.file(QStringLiteral("landscape.pdf")), 1, [](QPainter&, int) {},
        QPageSize(QSizeF(720, 360), QPageSize::Point));
    const QString cropped = makeCropped(dir);
    struct Case
    {
        const char* name;
        QString path;
        QSizeF points;
    };
    const Case cases[] = {
        {"Letter", letter, QSizeF(612, 792)},
        {"wide page", landscape, QSizeF(720, 360)},
        {"crop box inside the media box", cropped, QSizeF(200, 200)},
    };
    for (const Case& c : cases) {
        const auto document = openOrFail(c.path);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->pageSize(0), c.points) << c.name;
        for (int dpi : {72, 150, 300}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
            PdfError error = PdfError::Unreadable;
            const QImage image = document->render(0, dpi, {}, &error);
            EXPECT_EQ(error, PdfError::None);
            EXPECT_EQ(image.size(), (c.points * dpi / 72.0).toSize());
            EXPECT_EQ(image.dotsPerMeterX(), qRound(dpi / 0.0254));
            EXPECT_EQ(image.pixel(image.width() / 2, 2), qRgb(255, 255, 255));
        }
    }
}

TEST(PdfDocumentRender, ContentOutsideTheCropBoxIsShown)
{
    TempDir dir;
    const QString perPage = makeCropped(dir);
    const QString inherited = test::makeCroppedPdf(dir.file(QStringLiteral("inherited.pdf")),
                                                   kMediaBox, kCropBox, kCroppedContent, true);
    const QString encrypted =
        test::makeLockedPdf(perPage, dir.file(QStringLiteral("encrypted.pdf")),
                            QStringLiteral("pw"), QStringLiteral("owner"));
    struct Case
    {
        const char* name;
        QString path;
        QString password;
    };
    const Case cases[] = {
        {"crop box on the page", perPage, {}},
        {"crop box inherited from the page tree", inherited, {}},
        {"encrypted", encrypted, QStringLiteral("pw")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = openOrFail(c.path);
        ASSERT_TRUE(document);
        if (!c.password.isEmpty()) {
            ASSERT_TRUE(document->unlock(c.password));
        }
        EXPECT_EQ(document->pageSize(0), QSizeF(200, 200));
        const QImage image = document->render(0, 72);
        ASSERT_EQ(image.size(), QSize(200, 200));
        // PDF y runs upwards: the red square at y 10..30 is near the bottom of the image.
        EXPECT_EQ(image.pixel(20, 180), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(100, 100), qRgb(0, 0, 255));
        EXPECT_EQ(image.pixel(180, 20), qRgb(255, 255, 255));
    }
}

TEST(PdfDocumentRender, CroppedAndUncroppedPagesOfOneFile)
{
    TempDir dir;
    const QString letter = test::makePdf(dir.file(QStringLiteral("letter.pdf")), 2);
    const QString cropped = makeCropped(dir);
    // Letter, cropped, Letter; once as written, once with every dictionary packed into
    // compressed object streams, where the crop box cannot be seen in the file's bytes.
    const QString mixed = dir.file(QStringLiteral("mixed.pdf"));
    test::runQpdf({QStringLiteral("--empty"), QStringLiteral("--pages"), letter,
                   QStringLiteral("1"), cropped, letter, QStringLiteral("2"), QStringLiteral("--"),
                   mixed});
    const QString packed = dir.file(QStringLiteral("packed.pdf"));
    test::runQpdf({QStringLiteral("--object-streams=generate"),
                   QStringLiteral("--compress-streams=y"), mixed, packed});
    ASSERT_FALSE(readAll(packed).contains("/CropBox"));

    for (const QString& path : {mixed, packed}) {
        SCOPED_TRACE(path.toStdString());
        const auto document = openOrFail(path);
        ASSERT_TRUE(document);
        ASSERT_EQ(document->pageCount(), 3);
        // Back and forth, so a page never comes from the copy made for another.
        for (int page : {1, 0, 1, 2, 1}) {
            SCOPED_TRACE(page);
            const QImage image = document->render(page, 72);
            if (page == 1) {
                EXPECT_EQ(document->pageSize(page), QSizeF(200, 200));
                ASSERT_EQ(image.size(), QSize(200, 200));
                EXPECT_EQ(image.pixel(20, 180), qRgb(255, 0, 0));
                EXPECT_TRUE(document->text(page).isEmpty());
            } else {
                EXPECT_EQ(document->pageSize(page), QSizeF(612, 792));
                EXPECT_EQ(image.size(), QSize(612, 792));
                EXPECT_EQ(document->text(page).trimmed(),
                          QStringLiteral("Page %1").arg(page == 0 ? 1 : 2));
            }
        }
    }
}

TEST(PdfDocumentRender, AntialiasingCanBeSwitchedOff)
{
    TempDir dir;
    const QString path =
        test::makePdf(dir.file(QStringLiteral("art.pdf")), 1, [](QPainter& painter, int) {
            painter.setPen(QPen(Qt::black, 3));
            painter.drawLine(QPointF(50, 50), QPointF(500, 300));
            QFont font(QStringLiteral("Helvetica"));
            font.setPointSize(24);
            painter.setFont(font);
            painter.drawText(72, 400, QStringLiteral("Smooth or sharp"));
        });
    const auto document = openOrFail(path);
    ASSERT_TRUE(document);
    auto halftones = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int gray = qGray(image.pixel(x, y));
                count += gray != 0 && gray != 255;
            }
        return count;
    };
    PdfRenderOptions sharp;
    sharp.antialias = false;
    EXPECT_EQ(halftones(document->render(0, 100, sharp)), 0);
    EXPECT_GT(halftones(document->render(0, 100)), 100);
    // The switch is per rendering, not sticky.
    EXPECT_EQ(halftones(document->render(0, 100, sharp)), 0);
}

TEST(PdfDocumentRender, RefusesBadPagesResolutionsAndOversizedRenderings)
{
    TempDir dir;
    const auto document = openOrFail(test::makePdf(dir.file(QStringLiteral("p.pdf")), 2));
    ASSERT_TRUE(document);
    struct Case
    {
        const char* name;
        int page;
        double dpi;
        qint64 maxPixels;
        PdfError expected;
    };
    const Case cases[] = {
        {"page -1", -1, 72, PdfDocument::kDefaultMaxRenderPixels, PdfError::NoSuchPage},
        {"page past the end", 2, 72, PdfDocument::kDefaultMaxRenderPixels, PdfError::NoSuchPage},
        {"zero dpi", 0, 0, PdfDocument::kDefaultMaxRenderPixels, PdfError::RenderFailed},
        {"negative dpi", 0, -72, PdfDocument::kDefaultMaxRenderPixels, PdfError::RenderFailed},
        {"6000 dpi under the default limit", 0, 6000, PdfDocument::kDefaultMaxRenderPixels,
         PdfError::TooLarge},
        {"one pixel over a set limit", 0, 72, 612 * 792 - 1, PdfError::TooLarge},
        {"exactly at a set limit", 1, 72, 612 * 792, PdfError::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document->setMaxRenderPixels(c.maxPixels);
        PdfError error = PdfError::Unreadable;
        const QImage image = document->render(c.page, c.dpi, {}, &error);
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(image.isNull(), c.expected != PdfError::None);
    }
    EXPECT_TRUE(document->text(-1).isEmpty());
    EXPECT_TRUE(document->text(2).isEmpty());
    EXPECT_FALSE(document->pageSize(2).isValid());
}

// A Letter page (612 x 792 pt) asked for at 300 dpi, with the bounds of each case: the
// resolution stays when the page fits, else the rendering is as large as the bounds allow.
TEST(PdfDocumentRender, ResolutionWithinBoundsFitsThePageOrKeepsTheResolution)
{
    TempDir dir;
    const auto document = openOrFail(test::makePdf(dir.file(QStringLiteral("p.pdf")), 1));
    ASSERT_TRUE(document);
    constexpr qint64 anyCount = PdfDocument::kDefaultMaxRenderPixels;
    struct Case
    {
        const char* name;
        int page;
        qint64 maxSide;
        qint64 maxPixels;
        bool keeps;      // the resolution asked for comes back
        QSize size;      // of the rendering, when the side bound decides it
        qint64 atLeast;  // pixels of the rendering, when the pixel bound decides it
    };
    const Case cases[] = {
        {"fits", 0, 3300, anyCount, true, {}, 0},
        {"no such page", 5, 1000, 500000, true, {}, 0},
        {"longer side bound", 0, 1000, anyCount, false, QSize(773, 1000), 0},
        {"pixel bound", 0, 0, 500000, false, {}, 495000},
        {"both bounds, pixels tighter", 0, 1000, 500000, false, {}, 495000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document->setMaxRenderPixels(c.maxPixels);
        const double dpi = document->resolutionWithin(c.page, 300.0, c.maxSide);
        if (c.keeps) {
            EXPECT_EQ(dpi, 300.0);
            continue;
        }
        PdfError error = PdfError::Unreadable;
        const QImage image = document->render(c.page, dpi, {}, &error);
        ASSERT_EQ(error, PdfError::None);
        const qint64 pixels = qint64(image.width()) * image.height();
        EXPECT_LE(pixels, c.maxPixels);
        if (c.maxSide > 0) {
            EXPECT_LE(std::max(image.width(), image.height()), c.maxSide);
        }
        if (!c.size.isEmpty()) {
            EXPECT_EQ(image.size(), c.size);
        }
        EXPECT_GE(pixels, c.atLeast);
    }
}

TEST(PdfDocumentText, PageTextInReadingOrder)
{
    TempDir dir;
    const QString path =
        test::makePdf(dir.file(QStringLiteral("t.pdf")), 2, [](QPainter& painter, int page) {
            QFont font(QStringLiteral("Helvetica"));
            font.setPointSize(18);
            painter.setFont(font);
            if (page == 1) {
                // Drawn bottom line first: the text still comes top to bottom.
                painter.drawText(72, 200, QStringLiteral("Second line"));
                painter.drawText(72, 100, QStringLiteral("First line"));
            }
        });
    const auto document = openOrFail(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->text(0), QStringLiteral("First line\nSecond line\n"));
    EXPECT_TRUE(document->text(1).trimmed().isEmpty());
}

TEST(PdfDocumentThreads, DocumentsInSeveralThreadsRenderAlike)
{
    TempDir dir;
    const QString path = test::makePdf(dir.file(QStringLiteral("p.pdf")), 4);
    const auto reference = openOrFail(path);
    ASSERT_TRUE(reference);
    std::vector<QImage> expected;
    for (int page = 0; page < 4; ++page)
        expected.push_back(reference->render(page, 100));

    constexpr int kThreads = 4;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                const auto document = PdfDocument::openInProcess(path);
                for (int page = 0; page < 4; ++page)
                    mismatches[t] += !document || document->render(page, 100) != expected[page];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace qrvn::platform
