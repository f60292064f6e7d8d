// Regions of a page drawn alone hold the pixels of the same part of the whole page, in this
// process and through a helper.

#include "platform/pdf/PdfDocument.h"
#include "platform/system/ToolLocator.h"
#include "platform/worker/WorkerProcess.h"

#include "support/MixedPdf.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qrvn::platform {
namespace {

using test::TempDir;

enum class Reader { InProcess, Helper };

class PdfPageRegions : public testing::TestWithParam<Reader>
{
protected:
    std::unique_ptr<PdfDocument> open(bool colour)
    {
        const QString path = test::makeMixedPdf(m_dir, colour);
        PdfError error = PdfError::Unreadable;
        std::unique_ptr<PdfDocument> document;
        if (GetParam() == Reader::Helper) {
            EXPECT_FALSE(ToolLocator::worker().isEmpty());
            m_worker = std::make_unique<WorkerProcess>(ToolLocator::worker());
            document = PdfDocument::open(path, *m_worker, &error);
        } else {
            document = PdfDocument::openInProcess(path, &error);
        }
        EXPECT_EQ(error, PdfError::None);
        return document;
    }

    TempDir m_dir;
    std::unique_ptr<WorkerProcess> m_worker;
};

INSTANTIATE_TEST_SUITE_P(Readers, PdfPageRegions,
                         testing::Values(Reader::InProcess, Reader::Helper),
                         [](const testing::TestParamInfo<Reader>& info) {
                             return std::string(info.param == Reader::Helper ? "Helper"
                                                                             : "InProcess");
                         });

TEST_P(PdfPageRegions, BandsAndRectanglesHoldTheWholePagesPixels)
{
    const struct
    {
        const char* name;
        bool colourArt;
        PdfRenderOptions options;
    } kinds[] = {
        {"colour", true, {}},
        {"hard-edged colour", true, {false, false, false}},
        {"fax of colour art", true, {true, true, false}},
        {"fax of gray art", false, {true, true, false}},
    };
    // Pages turned by 0, 90 and 270 degrees, cropped and whole.
    for (const auto& kind : kinds) {
        const std::unique_ptr<PdfDocument> document = open(kind.colourArt);
        ASSERT_TRUE(document);
        for (int n = 0; n < 2 * document->pageCount(); ++n) {
            // Each page at a common resolution and at an odd one.
            const int page = n / 2;
            const double dpi = n % 2 ? 97 : 150;
            SCOPED_TRACE(std::string(kind.name) + ", page " + std::to_string(page + 1) + " at " +
                         std::to_string(int(dpi)) + " dpi");
            const QImage whole = document->render(page, dpi, kind.options);
            ASSERT_FALSE(whole.isNull());
            ASSERT_EQ(document->renderSize(page, dpi), whole.size());
            // Bands of 64 rows, the last one shorter, and rectangles inside the page.
            QList<QRect> regions;
            for (int y = 0; y < whole.height(); y += 64)
                regions << QRect(0, y, whole.width(), std::min(64, whole.height() - y));
            regions << QRect(13, 37, whole.width() / 2, whole.height() / 3)
                    << QRect(whole.width() - 9, whole.height() - 5, 9, 5);
            int differing = 0;
            for (const QRect& region : std::as_const(regions)) {
                PdfError error = PdfError::Unreadable;
                const QImage part = document->renderRegion(page, dpi, region, kind.options, &error);
                EXPECT_EQ(error, PdfError::None);
                ASSERT_EQ(part.size(), region.size());
                EXPECT_EQ(part.format(), whole.format());
                EXPECT_EQ(part.dotsPerMeterX(), whole.dotsPerMeterX());
                differing += part != whole.copy(region);
            }
            EXPECT_EQ(differing, 0) << "of " << regions.size() << " regions";
        }
    }
}

TEST_P(PdfPageRegions, RefusesRegionsOutsideThePageOrAboveTheLimit)
{
    const std::unique_ptr<PdfDocument> document = open(true);
    ASSERT_TRUE(document);
    const QSize size = document->renderSize(0, 100);
    document->setMaxRenderPixels(qint64(size.width()) * 10);
    const struct
    {
        const char* name;
        int page;
        QRect region;
        PdfError error;
    } cases[] = {
        {"below the page", 0, QRect(0, size.height() - 5, size.width(), 6), PdfError::NoSuchPage},
        {"left of the page", 0, QRect(-1, 0, 10, 10), PdfError::NoSuchPage},
        {"empty", 0, QRect(0, 0, 0, 10), PdfError::NoSuchPage},
        {"no such page", 4, QRect(0, 0, 10, 10), PdfError::NoSuchPage},
        {"above the limit", 0, QRect(0, 0, size.width(), 11), PdfError::TooLarge},
        {"at the limit", 0, QRect(0, 0, size.width(), 10), PdfError::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfError error = PdfError::Unreadable;
        const QImage part = document->renderRegion(c.page, 100, c.region, {}, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(part.isNull(), c.error != PdfError::None);
    }
}

}  // namespace
}  // namespace qrvn::platform
