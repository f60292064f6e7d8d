/*
 * Draws PDF files through QPainter on a QPdfWriter, one with text and vector art, one with text
 * alone. Both generators set up the page first, then open the painter and walk the pages with
 * fixed coordinates, so the same arguments draw the same content. Coordinates assume a 612 x 792
 * point page with its origin at the top left.
 */
#pragma once

// Test documents the PDF benchmarks render.

#include <QFont>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QString>

#include <cmath>

namespace qrvn::bench {

// Letter pages without margins, in points.
inline void asLetterPages(QPdfWriter& writer)
{
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dpi one painter unit is one point, which the coordinates below rely on.
    writer.setResolution(72);
}

inline QFont bodyFont()
{
    QFont body(QStringLiteral("Helvetica"));
    body.setPointSize(10);
    return body;
}

// Letter pages, each with a column of body text and a band of vector art: curves,
// filled polygons, a gradient and a line grid.
inline void makeTextAndArtPdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    asLetterPages(writer);
    QPainter painter(&writer);
    // Opening the painter starts page 1, so the page setup has to come before it.
    const QFont body = bodyFont();
    const QString sentence = QStringLiteral(
        "The quick brown fox jumps over the lazy dog while invoices wait for payment. ");
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        // Painter state outlives newPage(): the stars leave Qt::NoPen set, and without a new pen
        // the text of later pages would not appear.
        painter.setFont(body);
        painter.setPen(Qt::black);
        // The last baseline is 60 + 37 * 13 = 541, just above the art band at 560.
        for (int line = 0; line < 38; ++line)
            painter.drawText(54, 60 + line * 13, sentence.repeated(2).mid(line % 7, 95));

        QLinearGradient gradient(54, 560, 558, 740);
        gradient.setColorAt(0, QColor(30, 90, 200));
        gradient.setColorAt(1, QColor(240, 200, 40));
        painter.fillRect(QRectF(54, 560, 504, 180), gradient);
        painter.setPen(QPen(QColor(0, 0, 0, 160), 0.5));
        for (int x = 54; x <= 558; x += 12)
            painter.drawLine(QPointF(x, 560), QPointF(x, 740));
        for (int y = 560; y <= 740; y += 12)
            painter.drawLine(QPointF(54, y), QPointF(558, y));
        for (int i = 0; i < 40; ++i) {
            QPainterPath curve;
            curve.moveTo(60 + i * 12, 740);
            curve.cubicTo(100 + i * 9, 540 + (i * 37 + page * 11) % 120, 300 + i * 5, 760,
                          540 - i * 3, 600 + (i * 23) % 130);
            painter.setPen(QPen(QColor::fromHsv((i * 9 + page * 30) % 360, 200, 200), 1.2));
            // From page 2 on the last star's brush is still set and would fill the curves.
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(curve);
        }
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 12; ++i) {
            QPolygonF star;
            for (int k = 0; k < 10; ++k) {
                // Alternating radii give five points: k = 0 is the tip, 20 above the centre, k = 1
                // a notch at 9.
                const double r = k % 2 ? 9 : 20;
                const double a = k * M_PI / 5;
                star << QPointF(90 + i * 40 + r * std::sin(a), 765 - r * std::cos(a));
            }
            painter.setBrush(QColor::fromHsv((i * 30) % 360, 180, 230, 200));
            painter.drawPolygon(star);
        }
    }
    painter.end();
}

// Letter pages of body text only: little to draw, so a page renders fast and whatever a
// rendering costs besides the drawing shows most.
inline void makeTextPdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    asLetterPages(writer);
    QPainter painter(&writer);
    const QFont body = bodyFont();
    painter.setFont(body);
    const QString sentence = QStringLiteral(
        "Invoices wait for payment while the quick brown fox jumps over the lazy dog. ");
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        // The start shifts with the page too, and even offset 8 leaves 95 of the 154 characters.
        for (int line = 0; line < 52; ++line)
            painter.drawText(54, 60 + line * 13, sentence.repeated(2).mid((line + page) % 9, 95));
    }
    painter.end();
}

}  // namespace qrvn::bench
