/*
 * Encodes 1-bit noise as CCITT G4, places it in a PDF page, renders that page and compares it
 * pixel by pixel with the source, so the encoder is judged by what a PDF renderer shows rather
 * than by its bytes. Both bit orders and both palette polarities go through the same path. A
 * second test covers pictures that encode turns down.
 */
#include "platform/image/CcittG4Encoder.h"

#include "platform/pdf/QpdfDocument.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

// Random pixels of an odd width, so rows end inside a byte.
QImage noise(QImage::Format format, bool indexOneIsBlack)
{
    QImage picture(37, 23, format);
    picture.setColor(indexOneIsBlack ? 0 : 1, qRgb(255, 255, 255));
    picture.setColor(indexOneIsBlack ? 1 : 0, qRgb(0, 0, 0));
    // The fixed seed gives the same picture on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, random.bounded(2));
    return picture;
}

TEST(CcittG4Encoder, ShowsThePictureAsItIsThroughPdfsFilter)
{
    for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
        for (const bool oneIsBlack : {true, false}) {
            SCOPED_TRACE(format);
            SCOPED_TRACE(oneIsBlack);
            const QImage picture = noise(format, oneIsBlack);
            QString error;
            const std::optional<QByteArray> g4 = CcittG4Encoder::encode(picture, &error);
            ASSERT_TRUE(g4) << error.toStdString();
            PdfPageDrawing drawing;
            drawing.size = QSizeF(picture.size());
            PdfPlacedImage placed;
            placed.image.width = picture.width();
            placed.image.height = picture.height();
            placed.image.bitsPerComponent = 1;
            placed.image.colourSpace = PdfImage::ColourSpace::Gray;
            placed.image.filter = PdfImage::Filter::CcittG4;
            placed.image.data = *g4;
            // A PDF image fills a unit square, so this scale spreads it over the page of 37 x 23
            // points, one point a pixel.
            placed.transform = QTransform::fromScale(picture.width(), picture.height());
            drawing.images.push_back(placed);
            auto document = QpdfDocument::create();
            ASSERT_EQ(document->appendPage(drawing), QpdfError::None);
            test::TempDir dir;
            const QString path = dir.file(QStringLiteral("g4.pdf"));
            ASSERT_EQ(document->write(path), QpdfError::None);
            // Four pixels a pixel, read at their centres: the renderer smooths edges.
            const QImage shown = test::renderPdfPage(path, 1, 288);
            // At 288 dots an inch a point of 1/72 inch is 4 dots, so the page comes out as 148 x
            // 92.
            ASSERT_EQ(shown.size(), picture.size() * 4);
            // The loop compares colours looked up through the palette, not raw bits, so an encoder
            // that ignored which index is black would show a negative for one of the two
            // polarities.
            int wrong = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    wrong += shown.pixel(4 * x + 2, 4 * y + 2) != picture.pixel(x, y);
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(CcittG4Encoder, RefusesOtherPictures)
{
    QString error;
    EXPECT_FALSE(CcittG4Encoder::encode(QImage(4, 4, QImage::Format_Grayscale8), &error));
    EXPECT_EQ(error, QStringLiteral("not a 1-bit picture"));
    EXPECT_FALSE(CcittG4Encoder::encode(QImage()));
}

}  // namespace
}  // namespace qrvn::platform
