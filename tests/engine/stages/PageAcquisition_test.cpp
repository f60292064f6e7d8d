#include "engine/context/WorkerResources.h"
#include "engine/stages/InputLoader.h"
#include "engine/stages/PageStages.h"
#include "mainwindow/OutputModes.h"
#include "platform/worker/WorkerLimits.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

#include <tiffio.h>

namespace qrvn {
namespace {

using test::TempDir;

class PageAcquisition : public ::testing::Test
{
protected:
    void open(const QString& path)
    {
        input = InputState();
        input.fileName = QFileInfo(path).fileName();
        input.folderPath = QFileInfo(path).absolutePath();
        input.tiledFlag = QStringLiteral("tiled~no");
        const RunContext run = h.context();
        loadpicture(run, input);
        ASSERT_FALSE(input.image.isNull());
    }

    Acquisition acquire(qint64 pageNumber)
    {
        page = PageState();
        page.pageNumber = pageNumber;
        page.image = input.image;
        page.dpi = input.dpi;
        const RunContext run = h.context();
        const Acquisition result = acquirePage(run, input, page);
        input.documentText += page.text;
        return result;
    }

    // The first page, in a run whose workers hold `resources`.
    Acquisition acquireFirst(WorkerResources& resources)
    {
        page = PageState();
        page.pageNumber = 1;
        page.image = input.image;
        page.dpi = input.dpi;
        RunContext run = h.context();
        run.resources = &resources;
        return acquirePage(run, input, page);
    }

    TempDir dir;
    test::StageHarness h;
    InputState input;
    PageState page;
};

// Page n of makeTiff's fixtures has its dark band at rows 8n .. 8n+3.
bool bandAt(const QImage& image, int page)
{
    return qGray(image.pixel(0, 8 * page)) < 100 && qGray(image.pixel(0, 8 * page + 4)) > 200;
}

TEST_F(PageAcquisition, TiffPagesComeFromTheirOwnDirectory)
{
    test::TiffOptions o;
    o.pages = 3;
    o.width = 64;
    o.height = 64;
    open(test::makeTiff(dir.file(QStringLiteral("three.tif")), o));
    for (const qint64 number : {3, 1, 2}) {
        SCOPED_TRACE(number);
        ASSERT_EQ(acquire(number), Acquisition::Ok);
        EXPECT_TRUE(bandAt(page.image, int(number - 1)));
    }
    EXPECT_TRUE(h.status.texttoadd().isEmpty());
}

TEST_F(PageAcquisition, TiffPageBeyondTheFileIsNotExtracted)
{
    open(test::makeTiff(dir.file(QStringLiteral("one.tif"))));
    EXPECT_EQ(acquire(5), Acquisition::SkipPage);
    EXPECT_EQ(h.status.texttoadd(), QStringLiteral("Unable to Extract Page 5\n"));
    EXPECT_TRUE(h.status.errorlist().isEmpty());
}

TEST_F(PageAcquisition, UnreadableTiffPageEndsTheInputWithAnErrorListLine)
{
    test::TiffOptions o;
    o.pages = 3;
    o.width = 64;
    o.height = 64;
    o.compression = COMPRESSION_LZW;
    const QString path = test::makeTiff(dir.file(QStringLiteral("damaged.tif")), o);
    // Overwrite the compressed data of the second page with bytes LZW cannot decode.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    ASSERT_TRUE(tif);
    ASSERT_TRUE(TIFFSetDirectory(tif, 1));
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
    const uint64_t offset = offsets[0];
    const uint64_t count = counts[0];
    TIFFClose(tif);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(qint64(offset));
    file.write(QByteArray(qsizetype(count), '\xff'));
    file.close();

    open(path);
    EXPECT_EQ(acquire(1), Acquisition::Ok);
    EXPECT_EQ(acquire(2), Acquisition::EndInput);
    EXPECT_EQ(h.status.errorlist(),
              QLatin1Char('\n') + dir.path() + QStringLiteral("/damaged.tif"));
    EXPECT_TRUE(h.status.texttoadd().isEmpty());
}

TEST_F(PageAcquisition, PdfPagesRenderAtTheRunResolutionTimesZoom)
{
    open(test::makePdf(dir.file(QStringLiteral("doc.pdf")), 3));
    struct Case
    {
        qint64 dpi;
        qint64 zoom;
        int width;
        qint64 outputDpi;
    };
    for (const Case& c :
         {Case{100, 2, 1700, 100}, Case{0, 1, 5100, 600}, Case{150, 1, 1275, 150}}) {
        SCOPED_TRACE(c.dpi);
        h.snapshot.mdotperinch = Resolution(c.dpi);
        h.snapshot.mzoomfactor = c.zoom;
        ASSERT_EQ(acquire(2), Acquisition::Ok);
        EXPECT_EQ(page.image.width(), c.width);
        EXPECT_EQ(page.dpi, c.outputDpi);
    }
    // "As Is" made this input's pages 600 dpi; the run's setting itself is untouched.
    EXPECT_EQ(h.snapshot.mdotperinch, Resolution(150));
    EXPECT_EQ(acquire(4), Acquisition::SkipPage);
    EXPECT_EQ(h.status.texttoadd(), QStringLiteral("Unable to Extract Page 4\n"));
}

// A page of 14400 x 144 points is 60000 pixels wide at 300 dpi: it is rendered at 100 dpi,
// 20000 pixels wide, and keeps the run's resolution. Its red left half stays its left half.
TEST_F(PageAcquisition, PdfPagesBeyondThePageLimitRenderAtAResolutionThatFits)
{
    open(test::makeCroppedPdf(dir.file(QStringLiteral("banner.pdf")), QRectF(0, 0, 14400, 144),
                              QRectF(0, 0, 14400, 144), "1 0 0 rg 0 0 7200 144 re f"));
    h.snapshot.mdotperinch = Resolution(300);
    h.snapshot.mtiffcompression = TiffCompression::CcittG4;
    const struct
    {
        const QString& mode;
        QRgb red;  // as the mode's page holds it: a fax-coded page is black and white
    } cases[] = {{outputmode::SinglePageJpeg, qRgb(255, 0, 0)},
                 {outputmode::SinglePageTiff, qRgb(0, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        h.snapshot.mimageformat = c.mode;
        ASSERT_EQ(acquire(1), Acquisition::Ok);
        EXPECT_EQ(page.image.size(), QSize(20000, 200));
        EXPECT_EQ(page.dpi, 300);
        EXPECT_EQ(page.image.pixel(9990, 100), c.red);
        EXPECT_EQ(page.image.pixel(10010, 100), qRgb(255, 255, 255));
    }
    EXPECT_TRUE(h.status.texttoadd().isEmpty());
}

TEST_F(PageAcquisition, TextModeTakesEachPagesOwnText)
{
    h.snapshot.mimageformat = outputmode::TextFiles;
    h.snapshot.mdotperinch = Resolution(72);
    h.snapshot.mzoomfactor = 1;
    open(test::makePdf(dir.file(QStringLiteral("text.pdf")), 3));
    ASSERT_EQ(acquire(2), Acquisition::Ok);
    ASSERT_EQ(acquire(3), Acquisition::Ok);
    EXPECT_EQ(input.documentText.count(QStringLiteral("Page")), 2);
    EXPECT_TRUE(input.documentText.indexOf(QStringLiteral("Page 2")) <
                input.documentText.indexOf(QStringLiteral("Page 3")));
    EXPECT_FALSE(input.documentText.contains(QStringLiteral("Page 1")));
    EXPECT_EQ(h.status.texttoadd(),
              QStringLiteral("Trying to Extract Text .... \nTrying to Extract Text .... \n"));
}

TEST_F(PageAcquisition, TextModeRecognisesAScannedPage)
{
    h.snapshot.mimageformat = outputmode::TextFiles;
    h.snapshot.mdotperinch = Resolution(72);
    h.snapshot.mzoomfactor = 1;
    // A page that holds its words only as a picture.
    QImage scan(1700, 600, QImage::Format_RGB32);
    scan.fill(Qt::white);
    {
        QPainter p(&scan);
        QFont font(QStringLiteral("Nimbus Sans"));
        font.setPixelSize(90);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(60, 150, 1600, 300), Qt::AlignLeft,
                   QStringLiteral("Quiet harbour lights"));
    }
    open(test::makePdf(dir.file(QStringLiteral("scan.pdf")), 1,
                       [&](QPainter& p, int) { p.drawImage(QRectF(36, 36, 540, 190), scan); }));
    ASSERT_EQ(acquire(1), Acquisition::Ok);
    EXPECT_EQ(h.status.texttoadd(),
              QStringLiteral("Starting OCR .... \nTrying to Extract Text .... \n"));
    const QString text = input.documentText.simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Quiet harbour lights"), Qt::CaseInsensitive))
        << qPrintable(text);
}

// Words as a scanner gives them: a picture of `size` pixels at `dpi`, the text in letters a
// eighth of the picture's height.
QImage scannedWords(QSize size, int dpi, const QString& words)
{
    QImage scan(size, QImage::Format_RGB32);
    scan.fill(Qt::white);
    scan.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    scan.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    QPainter p(&scan);
    QFont font(QStringLiteral("Nimbus Sans"));
    font.setPixelSize(size.height() / 8);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(size.width() / 30, size.height() / 4, size.width(), size.height() / 2),
               Qt::AlignLeft, words);
    return scan;
}

// A 6 x 4 inch PDF page holding `words` scanned at 240 dpi.
QString makeScannedPdf(const QString& path, const QString& words)
{
    return test::makePdf(
        path, 1,
        [&](QPainter& p, int) {
            p.drawImage(QRectF(20, 20, 390, 130), scannedWords(QSize(1300, 433), 240, words));
        },
        QPageSize(QSizeF(432, 288), QPageSize::Point));
}

// A large scanned page is recognised at a resolution whose picture the helper's memory
// holds, not at a finer rendering of its own (a PDF page at "As Is" is drawn at 600 dpi),
// which ends the recogniser: its text is read and the page is not lost. The helpers' memory
// is made small, so that small pages show it.
TEST_F(PageAcquisition, TextModeRecognisesALargeScanWithinTheHelpersMemory)
{
    h.snapshot.mimageformat = outputmode::TextFiles;
    h.snapshot.mdotperinch = Resolution(0);
    h.snapshot.mzoomfactor = 1;
    const QString words = QStringLiteral("Quiet harbour lights");
    // A 6 x 4 inch page: 8.6 million pixels at 600 dpi, which a helper of this memory cannot
    // recognise; 2.2 million at 300 dpi.
    const QString pdf = makeScannedPdf(dir.file(QStringLiteral("scan.pdf")), words);
    // Words scanned at 1000 dpi: 24 million pixels.
    const QString jpeg = dir.file(QStringLiteral("scan.jpg"));
    ASSERT_TRUE(scannedWords(QSize(6000, 4000), 1000, words).save(jpeg, "JPEG", 90));
    platform::WorkerLimits limits = platform::WorkerLimits::fromEnvironment();
    limits.libraryBytes = qint64(144) << 20;
    limits.memoryBytes = qint64(192) << 20;
    ASSERT_LT(limits.recognitionPixels(), 3600 * 2400);
    for (const QString& path : {pdf, jpeg}) {
        SCOPED_TRACE(path.toStdString());
        h.status.setTexttoadd(QString());
        open(path);
        WorkerResources resources(limits);
        EXPECT_EQ(acquireFirst(resources), Acquisition::Ok);
        EXPECT_FALSE(h.status.texttoadd().contains(QStringLiteral("Unable to Extract Page")))
            << qPrintable(h.status.texttoadd());
        EXPECT_TRUE(h.status.texttoadd().contains(QStringLiteral("Starting OCR .... ")));
        EXPECT_TRUE(page.text.simplified().contains(words, Qt::CaseInsensitive))
            << qPrintable(page.text);
    }
}

// In the text mode a scanned PDF page is drawn once, at the resolution its text is read
// at: the run's own when it suits recognition (200 to 400 dpi), else 300 dpi; a finer or
// coarser rendering is not drawn first and then again.
TEST_F(PageAcquisition, TextModeDrawsAScannedPageOnceAtTheResolutionItIsRead)
{
    h.snapshot.mimageformat = outputmode::TextFiles;
    h.snapshot.mzoomfactor = 1;
    const QString words = QStringLiteral("Quiet harbour lights");
    const QString pdf = makeScannedPdf(dir.file(QStringLiteral("scan.pdf")), words);
    const struct
    {
        int runDpi;  // 0: "As Is", which draws PDF pages at 600 dpi
        int drawnDpi;
    } cases[] = {{0, 300}, {150, 300}, {300, 300}, {400, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runDpi);
        h.snapshot.mdotperinch = Resolution(c.runDpi);
        h.status.setTexttoadd(QString());
        open(pdf);
        WorkerResources resources;
        ASSERT_EQ(acquireFirst(resources), Acquisition::Ok);
        EXPECT_EQ(page.image.size(), QSize(6 * c.drawnDpi, 4 * c.drawnDpi));
        EXPECT_TRUE(page.text.simplified().contains(words, Qt::CaseInsensitive))
            << qPrintable(page.text);
    }
}

TEST_F(PageAcquisition, LoadedPicturesKeepTheLoadersPicture)
{
    open(test::makeImage(dir.file(QStringLiteral("shot.png")), 80, 60, "PNG"));
    ASSERT_EQ(acquire(1), Acquisition::Ok);
    EXPECT_EQ(page.image, input.image);
    EXPECT_TRUE(h.status.texttoadd().isEmpty());
}

}  // namespace
}  // namespace qrvn
