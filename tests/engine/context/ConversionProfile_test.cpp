#include "engine/context/ConversionProfile.h"

#include "engine/stages/PageStages.h"
#include "engine/stages/WatermarkStamp.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::StageHarness;

const ConversionProfile& live = ConversionProfile::live();
const ConversionProfile& alternative = ConversionProfile::alternative();

// A limited watermark is fitted within both sides of the page in the live form, by the
// page's height alone in the alternative one.
TEST(ConversionProfile, WatermarkFitByProfile)
{
    const struct
    {
        const char* name;
        qint64 index;
        QSize own;
        QSize page;
        QSize live;
        QSize alternative;
    } rows[] = {
        {"wider than its limit", 1, {400, 200}, {1000, 1000}, {100, 50}, {200, 100}},
        {"within its limit", 5, {400, 200}, {1000, 1000}, {400, 200}, {400, 200}},
        {"a wide banner", 3, {900, 100}, {1000, 1000}, {300, 33}, {2700, 300}},
        {"a tall picture", 2, {100, 900}, {1000, 1000}, {22, 200}, {22, 200}},
        {"as is", 0, {400, 200}, {100, 100}, {400, 200}, {400, 200}},
        {"same size as the page", 10, {400, 200}, {640, 480}, {640, 480}, {640, 480}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(watermarkSize(row.index, row.own, row.page, live.watermarkFit), row.live);
        EXPECT_EQ(watermarkSize(row.index, row.own, row.page, alternative.watermarkFit),
                  row.alternative);
    }
}

// Resizing: the live form resizes every input's page and leaves the zoom to the
// rendering; the alternative one resizes PDF pages only, counts paper in points and
// multiplies the pixel limits' result by the zoom factor.
TEST(ConversionProfile, ResizingByProfile)
{
    const struct
    {
        const char* name;
        const char* fileName;
        const char* method;
        const char* paper;
        qint64 picWidth;
        qint64 zoom;
        qint64 dotperinch;
        QSize page;
        QSize live;  // the size after resizing; the page's own size: no "Resizing" line
        QSize alternative;
    } rows[] = {
        {"a picture halved",
         "photo.png",
         "1/2x",
         "As Is",
         0,
         1,
         150,
         {200, 100},
         {100, 50},
         {200, 100}},
        {"a PDF page halved",
         "doc.pdf",
         "1/2x",
         "As Is",
         0,
         1,
         150,
         {200, 100},
         {100, 50},
         {100, 50}},
        {"pixel limits and zoom",
         "doc.pdf",
         "Downsize by Pixels",
         "As Is",
         500,
         3,
         150,
         {612, 792},
         {500, 647},
         {1500, 1941}},
        {"a paper size",
         "doc.pdf",
         "By Paper Size",
         "A4",
         0,
         1,
         150,
         {612, 792},
         {1240, 1754},
         {595, 842}},
        {"a TIFF to paper",
         "scan.tif",
         "By Paper Size",
         "A4",
         0,
         1,
         150,
         {612, 792},
         {1240, 1754},
         {612, 792}},
    };
    for (const auto& row : rows) {
        for (const ConversionProfile* profile : {&live, &alternative}) {
            SCOPED_TRACE(std::string(row.name) + (profile == &live ? " live" : " alternative"));
            StageHarness h;
            h.snapshot.mresizingmethod = QString::fromLatin1(row.method);
            h.snapshot.mpapersize = QString::fromLatin1(row.paper);
            h.snapshot.mpicwidth = row.picWidth;
            h.snapshot.mzoomfactor = row.zoom;
            h.snapshot.mdotperinch = Resolution(row.dotperinch);
            InputState input;
            input.fileName = QString::fromLatin1(row.fileName);
            PageState page;
            page.image = test::solidPage(row.page.width(), row.page.height(), Qt::gray);
            page.dpi = profile == &live ? row.dotperinch : 72;
            resizePage(h.context(*profile), input, page);
            const QSize expected = profile == &live ? row.live : row.alternative;
            EXPECT_EQ(page.image.size(), expected);
            EXPECT_EQ(h.status.texttoadd().startsWith(QStringLiteral("Resizing ")),
                      expected != row.page)
                << qPrintable(h.status.texttoadd());
        }
    }
}

// The grayscale and inversion choices apply in the live form only.
TEST(ConversionProfile, ColourChoicesByProfile)
{
    const struct
    {
        const ConversionProfile* profile;
        QRgb pixel;  // blue made gray (39) and inverted, or left as it is
    } rows[] = {{&live, qRgb(216, 216, 216)}, {&alternative, qRgb(0, 0, 255)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.profile == &live ? "live" : "alternative");
        StageHarness h;
        h.snapshot.mgrayscale = true;
        h.snapshot.mcolorinversion = true;
        PageState page;
        page.image = test::solidPage(4, 4, QColor(0, 0, 255));
        convertColour(h.context(*row.profile), page);
        EXPECT_EQ(page.image.pixel(1, 1) & 0xffffff, row.pixel & 0xffffff);
    }
}

// A PDF page is rendered at the run's resolution in the live form, one pixel per point
// in the alternative one, whose pages then have 72 dpi and leave the zoom to resizing.
TEST(ConversionProfile, PdfRenderingByProfile)
{
    test::TempDir dir;
    const QString pdf = test::makePdf(dir.file(QStringLiteral("doc.pdf")), 2);
    const struct
    {
        const ConversionProfile* profile;
        QSize size;
        qint64 dpi;
    } rows[] = {{&live, {2550, 3300}, 150}, {&alternative, {612, 792}, 72}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.profile == &live ? "live" : "alternative");
        StageHarness h;
        h.snapshot.mdotperinch = Resolution(150);
        h.snapshot.mzoomfactor = 2;
        h.snapshot.mresizingmethod = QStringLiteral("As Is");
        h.table.appendRow(test::jobRow(QStringLiteral("doc.pdf"), 2, dir.path()));
        const InputState input = test::inputFor(h.table, 0);
        PageState page;
        page.pageNumber = 2;
        ASSERT_EQ(acquirePage(h.context(*row.profile), input, page), Acquisition::Ok);
        EXPECT_EQ(page.image.size(), row.size);
        EXPECT_EQ(page.dpi, row.dpi);
    }
}

}  // namespace
}  // namespace qrvn
