/*
 * Renders known text into pictures and compares what TextRecognizer reads with the text that was
 * drawn, covering several sizes, resolutions and pixel formats. The fixture skips its tests where
 * the English data is missing, while a separate test takes that data away and expects empty text.
 */
#include "platform/ocr/TextRecognizer.h"

#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

// A strip of a page at `dpi` with `lines` in Helvetica of `points` size, one under the other.
QImage printed(const QStringList& lines, int dpi, double points,
               QImage::Format format = QImage::Format_RGB32, QColor paper = Qt::white)
{
    // A point is 1/72 inch, so at 300 dpi one point is about 4.17 pixels.
    const double scale = dpi / 72.0;
    // The width is 8.5 inches, 2550 pixels at 300 dpi. One line of 48 points gives (72 + 96)
    // points, or 700 pixels of height; no lines still leave a blank strip of 300.
    QImage image(qRound(612 * scale), qRound((72 + lines.size() * points * 2) * scale), format);
    image.fill(paper);
    QPainter painter(&image);
    QFont font(QStringLiteral("Helvetica"));
    // Set in pixels so the size follows `dpi` and not the image's own resolution: 48 points at 300
    // dpi are 200 pixels.
    font.setPixelSize(qRound(points * scale));
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(54 * scale, (36 + points * (1 + 2 * i)) * scale), lines[i]);
    painter.end();
    return image;
}

class TextRecognizerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running.
        if (!m_recognizer.available())
            GTEST_SKIP() << "tesseract has no English data here";
    }

    TextRecognizer m_recognizer;
};

TEST_F(TextRecognizerTest, LinesInReadingOrder)
{
    struct Case
    {
        const char* name;
        QImage picture;
        // Zero stands for an unknown resolution.
        int dpi;
        QString expected;
    };
    const Case cases[] = {
        {"three words, 48 pt at 300 dpi", printed({QStringLiteral("Quick brown fox")}, 300, 48),
         300, QStringLiteral("Quick brown fox")},
        {"three lines",
         printed({QStringLiteral("Red apples"), QStringLiteral("Green pears"),
                  QStringLiteral("Blue plums")},
                 300, 36),
         300, QStringLiteral("Red apples\nGreen pears\nBlue plums")},
        {"blank page", printed({}, 300, 48), 300, QString()},
        {"black text on transparent paper",
         printed({QStringLiteral("Quick brown fox")}, 300, 48, QImage::Format_ARGB32,
                 Qt::transparent),
         300, QStringLiteral("Quick brown fox")},
        {"grayscale picture, resolution unknown",
         printed({QStringLiteral("Quick brown fox")}, 300, 48, QImage::Format_Grayscale8), 0,
         QStringLiteral("Quick brown fox")},
        {"small print at 72 dpi",
         printed({QStringLiteral("Please remit payment within thirty days.")}, 72, 11), 72,
         QStringLiteral("Please remit payment within thirty days.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_recognizer.recognise(c.picture, c.dpi), c.expected);
    }
    // A null image gives empty text, as a blank page does.
    EXPECT_EQ(m_recognizer.recognise(QImage(), 300), QString());
}

// Does without the fixture, which would skip this test on the very machines that lack the data.
TEST(TextRecognizer, WithoutEnglishDataNothingIsRecognised)
{
    test::TempDir empty;
    // Starts as true so that the false expected below has to come from the recognizer.
    bool available = true;
    QString text;
    {
        // Has to precede the recognizer, which looks for its data under this prefix. Destruction
        // runs in reverse, so the recognizer is gone before the variable is restored.
        const test::ScopedEnvironment prefix("TESSDATA_PREFIX",
                                             QFile::encodeName(empty.path() + QLatin1Char('/')));
        TextRecognizer recognizer;
        available = recognizer.available();
        text = recognizer.recognise(printed({QStringLiteral("Quick brown fox")}, 300, 48), 300);
    }
    EXPECT_FALSE(available);
    EXPECT_EQ(text, QString());
}

}  // namespace
}  // namespace qrvn::platform
