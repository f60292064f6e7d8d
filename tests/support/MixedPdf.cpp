#include "support/MixedPdf.h"

#include "support/TestSupport.h"

#include <QPainter>
#include <QPainterPath>

namespace qrvn::test {

namespace {

// Text, vector art (curves, a gradient, translucent fills) and a picture, in colour or,
// as a page meant for fax, in shades of gray.
void drawMixedPage(QPainter& painter, int page, bool colour)
{
    auto shade = [colour](QColor c) {
        return colour ? c : QColor(qGray(c.rgb()), qGray(c.rgb()), qGray(c.rgb()), c.alpha());
    };
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(11);
    painter.setFont(font);
    for (int line = 0; line < 20; ++line)
        painter.drawText(
            54, 60 + line * 14,
            QStringLiteral("Line %1 of page %2: the quick brown fox").arg(line).arg(page));
    QLinearGradient gradient(54, 400, 400, 560);
    gradient.setColorAt(0, shade(QColor(30, 90, 200)));
    gradient.setColorAt(1, shade(QColor(240, 200, 40)));
    painter.fillRect(QRectF(54, 400, 346, 160), gradient);
    for (int i = 0; i < 12; ++i) {
        QPainterPath curve;
        curve.moveTo(60 + i * 20, 700);
        curve.cubicTo(120 + i * 9, 560, 300, 740 - i * 7, 540 - i * 5, 600);
        painter.setPen(QPen(shade(QColor::fromHsv(i * 30, 200, 180)), 0.7 + i * 0.3));
        painter.drawPath(curve);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade(QColor(200, 30, 60, 120)));
    painter.drawEllipse(QPointF(470, 470), 60, 40);
    QImage picture(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, shade(QColor(x * 5, y * 7, (x * y) % 256)).rgb());
    painter.drawImage(QRectF(420, 120, 144, 96), picture);
}

}  // namespace

// Four pages: two painted ones (the second turned by 90 degrees) and two with a crop box
// inside the media box (the first turned by 270 degrees), drawn with vector art and an
// inline picture; in colour or in gray.
QString makeMixedPdf(const TempDir& dir, bool colour)
{
    const QString painted =
        makePdf(dir.file(QStringLiteral("painted.pdf")), 2,
                [colour](QPainter& painter, int page) { drawMixedPage(painter, page, colour); });
    const QByteArray content =
        colour ? "1 0 0 rg 10 10 20 20 re f 0 0 1 rg 90 90 20 20 re f "
                 "0.2 0.6 0.3 RG 2 w 20 180 m 180 20 l S "
                 "0 0 0 RG 1.3 w 55 60 m 80 140 120 40 145 130 c S "
                 "q 60 0 0 40 70 105 cm BI /W 4 /H 2 /CS /RGB /BPC 8 /F /AHx ID "
                 "ff000000ff000000ff808080 ffff0000ffff20406080a0c0 > EI Q"
               : "0.3 g 10 10 20 20 re f 0.6 g 90 90 20 20 re f "
                 "0.45 G 2 w 20 180 m 180 20 l S "
                 "0 G 1.3 w 55 60 m 80 140 120 40 145 130 c S "
                 "q 60 0 0 40 70 105 cm BI /W 4 /H 2 /CS /G /BPC 8 /F /AHx ID "
                 "ff0080407f81c020 > EI Q";
    const QString cropped =
        makeCroppedPdf(dir.file(QStringLiteral("cropped.pdf")), QRectF(0, 0, 200, 200),
                       QRectF(50, 40, 110, 120), content);
    const QString merged = dir.file(QStringLiteral("merged.pdf"));
    runQpdf({QStringLiteral("--empty"), QStringLiteral("--pages"), painted, QStringLiteral("1-2"),
             cropped, cropped, QStringLiteral("--"), merged});
    const QString mixed = dir.file(QStringLiteral("mixed.pdf"));
    runQpdf({QStringLiteral("--rotate=+90:2"), QStringLiteral("--rotate=+270:3"), merged, mixed});
    return mixed;
}

}  // namespace qrvn::test
