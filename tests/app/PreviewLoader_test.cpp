#include "app/PreviewLoader.h"

#include "platform/worker/LentHelpers.h"
#include "platform/worker/WorkerProgram.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

// A PDF page is drawn in a helper: a file that crashes or hangs poppler costs the preview
// of that file, never the window, and the next preview draws again.
TEST(PreviewLoader, APdfThatKillsItsReaderCostsOnlyItsPreview)
{
    if (platform::workerProgram().isEmpty())
        GTEST_SKIP() << "no qrvn-worker helper";
    const test::TempDir dir;
    const QString good = test::makePdf(dir.file(QStringLiteral("good.pdf")), 2);
    const QString bad = test::makePdf(dir.file(QStringLiteral("bad.pdf")), 2);
    const PreviewLoader::Sizes sizes = PreviewLoader::pane(200);

    platform::LentHelpers::instance().end();
    {
        const test::ScopedEnvironment fault("QRVN_WORKER_FAULT", "segv:render:bad.pdf");
        const PreviewLoader::Page crashed = PreviewLoader::load(bad, 1, {}, sizes);
        EXPECT_EQ(crashed.result, PreviewLoader::Result::Failed);
        EXPECT_TRUE(crashed.image.isNull());

        const PreviewLoader::Page page = PreviewLoader::load(good, 2, {}, sizes);
        ASSERT_EQ(page.result, PreviewLoader::Result::Ok);
        // A Letter page at the pane's 288 dpi.
        EXPECT_EQ(page.image.size(), QSize(2448, 3168));
    }
    platform::LentHelpers::instance().end();
}

}  // namespace
}  // namespace qrvn
