/*
 * Checks that recognising a rendered PDF page gives back its words, and an empty text for a blank
 * page. Each test writes the same two-page PDF, renders its pages and passes each picture with its
 * dpi to ocrpage, first without worker resources, then from two threads that share one run.
 */
#include "engine/stages/TextRecognition.h"

#include "engine/context/WorkerResources.h"
#include "platform/pdf/PdfDocument.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <thread>

namespace qrvn {
namespace {

using platform::PdfDocument;

// Page 1 shows three words in 48 pt Helvetica, page 2 is blank.
QString makeWordsPdf(const test::TempDir& dir)
{
    // The callback gets page numbers from 1, while PdfDocument::render takes an index from 0: page
    // 1 here is page 0 in the tests.
    return test::makePdf(dir.file(QStringLiteral("words.pdf")), 2, [](QPainter& painter, int page) {
        if (page != 1)
            return;
        QFont font(QStringLiteral("Helvetica"));
        font.setPointSize(48);
        painter.setFont(font);
        painter.drawText(72, 200, QStringLiteral("Quick brown fox"));
    });
}

class TextRecognitionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!textRecognitionAvailable(h.context()))
            GTEST_SKIP() << "text recognition is not available here";
    }

    test::StageHarness h;  // a context outside a run: no worker resources
};

TEST_F(TextRecognitionTest, RenderedPdfPages)
{
    test::TempDir dir;
    const auto document = PdfDocument::openInProcess(makeWordsPdf(dir));
    ASSERT_TRUE(document);
    struct Case
    {
        const char* name;
        int page;
        int dpi;
        QString expected;
    };
    const Case cases[] = {
        {"three words at 300 dpi", 0, 300, QStringLiteral("Quick brown fox")},
        {"three words at 72 dpi", 0, 72, QStringLiteral("Quick brown fox")},
        {"blank page", 1, 300, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ocrpage(h.context(), document->render(c.page, c.dpi), c.dpi), c.expected);
    }
}

// Two workers of one run recognise pages at once, each with its own engine from the run.
TEST_F(TextRecognitionTest, EveryWorkerOfARunHasItsOwnEngine)
{
    test::TempDir dir;
    const QString path = makeWordsPdf(dir);
    WorkerResources resources;
    RunContext run = h.context();
    run.resources = &resources;
    QString results[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t) {
        // Captures t by value, as the loop goes on changing it. Each thread writes only its own
        // element of results, which is read after both joins, so no lock is needed.
        threads[t] = std::thread([&, t] {
            const auto document = PdfDocument::openInProcess(path);
            if (!document)
                return;
            // The blank page between the two readings adds only its bar, hence the two bars in a
            // row in the expected text.
            for (int page : {0, 1, 0})
                results[t] += ocrpage(run, document->render(page, 150), 150) + QLatin1Char('|');
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const QString& result : results)
        EXPECT_EQ(result, QStringLiteral("Quick brown fox||Quick brown fox|"));
}

}  // namespace
}  // namespace qrvn
