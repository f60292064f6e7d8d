#include "platform/pdf/PopplerPdfBackend.h"

#include "platform/pdf/SplashPageRenderer.h"
#include "support/MixedPdf.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace qrvn::platform {
namespace {

using test::TempDir;

std::unique_ptr<PopplerPdfBackend> openWith(const QString& path,
                                            PopplerPdfBackend::Renderer renderer)
{
    PdfError error = PdfError::None;
    auto backend = PopplerPdfBackend::open(path, &error, renderer);
    EXPECT_TRUE(backend) << "error " << int(error);
    return backend;
}

qint64 differingPixels(const QImage& a, const QImage& b)
{
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixelIndex(x, y) != b.pixelIndex(x, y);
    return count;
}

class PopplerRenderers : public ::testing::Test
{
protected:
    void SetUp() override { open(true); }

    void open(bool colour)
    {
        if (!SplashPageRenderer::available())
            GTEST_SKIP() << "this build renders through poppler-qt6 only";
        m_path = test::makeMixedPdf(m_dir, colour);
        m_core = openWith(m_path, PopplerPdfBackend::Renderer::Core);
        m_qt = openWith(m_path, PopplerPdfBackend::Renderer::QtInterface);
        ASSERT_TRUE(m_core && m_qt);
        ASSERT_EQ(m_core->pageCount(), 4);
    }

    TempDir m_dir;
    QString m_path;
    std::unique_ptr<PopplerPdfBackend> m_core;
    std::unique_ptr<PopplerPdfBackend> m_qt;
};

TEST_F(PopplerRenderers, ColourPagesArePixelIdentical)
{
    const qint64 noLimit = qint64(1) << 40;
    // Pages in an order that goes back to each rasteriser's earlier documents.
    for (const double dpi : {72.0, 150.0, 300.0}) {
        for (const int page : {0, 2, 1, 3, 0}) {
            // Smooth and hard edges, in 24- and 32-bit pixels.
            for (const int kind : {0, 1, 2, 3}) {
                PdfRenderOptions options;
                options.antialias = kind % 2 == 0;
                options.rgb32 = kind >= 2;
                SCOPED_TRACE("page " + std::to_string(page + 1) + " at " + std::to_string(dpi) +
                             " dpi" + (options.antialias ? "" : ", hard edges") +
                             (options.rgb32 ? ", 32-bit" : ""));
                PdfError error = PdfError::Unreadable;
                const QImage core = m_core->render(page, dpi, options, noLimit, &error);
                EXPECT_EQ(error, PdfError::None);
                const QImage qt = m_qt->render(page, dpi, options, noLimit, nullptr);
                EXPECT_EQ(core.format(),
                          options.rgb32 ? QImage::Format_RGB32 : QImage::Format_RGB888);
                EXPECT_EQ(qt.format(), QImage::Format_RGB32);
                ASSERT_EQ(core.size(), qt.size());
                EXPECT_EQ(core.size(), (m_core->pageSize(page) * dpi / 72.0).toSize());
                EXPECT_EQ(core.dotsPerMeterX(), qt.dotsPerMeterX());
                EXPECT_TRUE(core.convertToFormat(QImage::Format_RGB32) == qt);
            }
        }
    }
}

// Pages of running text: every printable character of three fonts at several sizes and at
// fractions of a pixel apart, far more glyphs than poppler keeps of a font, so that the
// core renderer's fonts keep them over pages and documents. The same pixels as poppler-qt6's
// in both edges, on every pass.
TEST_F(PopplerRenderers, RunningTextIsPixelIdenticalOverPages)
{
    QByteArray text;
    for (char c = 33; c < 127; ++c) {
        if (c == '(' || c == ')' || c == '\\')
            text += '\\';
        text += c;
    }
    const auto page = [](int number) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
               "/F1 4 0 R /F2 5 0 R /F3 6 0 R >> >> /Contents " +
               QByteArray::number(number) + " 0 R >>";
    };
    const auto content = [&](double shift) {
        QByteArray lines = "BT";
        int line = 0;
        for (const char* font : {"/F1", "/F2", "/F3"})
            for (const int size : {7, 9, 11, 14})
                for (int repeat = 0; repeat < 3; ++repeat, ++line)
                    lines += QByteArray(" ") + font + " " + QByteArray::number(size) +
                             " Tf 1 0 0 1 " + QByteArray::number(10 + 0.37 * line + shift) + " " +
                             QByteArray::number(770 - 21 * line) + " Tm (" + text + ") Tj";
        lines += " ET";
        return "<< /Length " + QByteArray::number(lines.size()) + " >>\nstream\n" + lines +
               "\nendstream";
    };
    const QString path = test::makeRawPdf(
        m_dir.file(QStringLiteral("text.pdf")),
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>",
         page(8), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>", page(9), content(0),
         content(0.61)});
    const auto core = openWith(path, PopplerPdfBackend::Renderer::Core);
    const auto qt = openWith(path, PopplerPdfBackend::Renderer::QtInterface);
    ASSERT_TRUE(core && qt);
    const qint64 noLimit = qint64(1) << 40;
    for (const double dpi : {150.0, 300.0}) {
        for (const int number : {0, 1, 0}) {
            for (const bool smooth : {true, false}) {
                SCOPED_TRACE("page " + std::to_string(number + 1) + " at " + std::to_string(dpi) +
                             " dpi" + (smooth ? "" : ", hard edges"));
                PdfRenderOptions options;
                options.antialias = smooth;
                const QImage ours = core->render(number, dpi, options, noLimit, nullptr);
                const QImage theirs = qt->render(number, dpi, options, noLimit, nullptr);
                ASSERT_FALSE(ours.isNull());
                EXPECT_TRUE(ours.convertToFormat(QImage::Format_RGB32) == theirs);
            }
        }
    }
}

// Fax pages of colour art (pictures, vector art, text) and of gray art: both renderers
// threshold the same hard-edged colour pixels by the one luminance rule.
class PopplerBilevelRenderers : public PopplerRenderers, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override { open(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Art, PopplerBilevelRenderers, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Colour" : "Gray");
                         });

TEST_P(PopplerBilevelRenderers, PagesAreIdentical)
{
    const qint64 noLimit = qint64(1) << 40;
    PdfRenderOptions bilevel;
    bilevel.bilevel = true;
    for (const double dpi : {200.0, 300.0}) {
        for (int page = 0; page < 4; ++page) {
            SCOPED_TRACE("page " + std::to_string(page + 1) + " at " + std::to_string(dpi));
            const QImage core = m_core->render(page, dpi, bilevel, noLimit, nullptr);
            const QImage qt = m_qt->render(page, dpi, bilevel, noLimit, nullptr);
            ASSERT_EQ(core.format(), QImage::Format_Mono);
            ASSERT_EQ(qt.format(), QImage::Format_Mono);
            EXPECT_EQ(core.colorTable(), qt.colorTable());
            ASSERT_EQ(core.size(), qt.size());
            const qint64 pixels = qint64(core.width()) * core.height();
            qint64 black = 0;
            for (int y = 0; y < core.height(); ++y)
                for (int x = 0; x < core.width(); ++x)
                    black += core.pixelIndex(x, y);
            EXPECT_GT(black, pixels / 200) << "the page has something on it";
            EXPECT_EQ(differingPixels(core, qt), 0);
        }
    }
}

TEST_P(PopplerBilevelRenderers, PagesAreTheSameInEveryThread)
{
    const qint64 noLimit = qint64(1) << 40;
    PdfRenderOptions bilevel;
    bilevel.bilevel = true;
    std::vector<QImage> expected;
    for (int page = 0; page < 4; ++page)
        expected.push_back(m_core->render(page, 150, bilevel, noLimit, nullptr));
    // Each thread its own document, starting at another page.
    std::vector<std::future<int>> mismatches;
    for (int t = 0; t < 3; ++t) {
        mismatches.push_back(std::async(std::launch::async, [&, t] {
            const auto backend =
                PopplerPdfBackend::open(m_path, nullptr, PopplerPdfBackend::Renderer::Core);
            int wrong = 0;
            for (int n = 0; n < 8; ++n) {
                const int page = (n + t) % 4;
                wrong += !backend || backend->render(page, 150, bilevel, noLimit, nullptr) !=
                                         expected[size_t(page)];
            }
            return wrong;
        }));
    }
    for (size_t t = 0; t < mismatches.size(); ++t)
        EXPECT_EQ(mismatches[t].get(), 0) << "thread " << t;
}

// Which pages the core renderer settles as shown uncropped: only those that state no crop
// box, on the page or on the page tree, not even one that equals the media box.
TEST(SplashPageRendererCropBoxes, OnlyPagesWithoutAStatedCropBoxAreSettled)
{
    if (!SplashPageRenderer::available())
        GTEST_SKIP() << "this build renders through poppler-qt6 only";
    TempDir dir;
    const QRectF media(0, 0, 200, 200);
    const QByteArray content = "0 0 1 rg 90 90 20 20 re f";
    struct Case
    {
        const char* what;
        QString path;
        bool states;
    };
    const Case cases[] = {
        {"Letter pages", test::makePdf(dir.file(QStringLiteral("plain.pdf")), 3), false},
        {"a crop box on the page",
         test::makeCroppedPdf(dir.file(QStringLiteral("own.pdf")), media, QRectF(50, 50, 100, 100),
                              content),
         true},
        {"a crop box on the page tree",
         test::makeCroppedPdf(dir.file(QStringLiteral("tree.pdf")), media, QRectF(50, 50, 100, 100),
                              content, true),
         true},
        {"a crop box equal to the media box",
         test::makeCroppedPdf(dir.file(QStringLiteral("same.pdf")), media, media, content), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<SplashPageRenderer> renderer = SplashPageRenderer::open(c.path, {});
        ASSERT_TRUE(renderer);
        EXPECT_EQ(renderer->pageStatesCropBox(0), c.states);
        EXPECT_TRUE(renderer->pageStatesCropBox(99)) << "a page that is not there";
    }
}

}  // namespace
}  // namespace qrvn::platform
