/*
 * Places a source page on a new page and writes a number in one of its corners. pageSize gives the
 * new page's size as displayed, after rotation, and appendTo builds on it: it moves or shrinks the
 * source to make room, adds the text and appends the result to the target document. Coordinates
 * have y growing upwards from the bottom edge.
 */
#include "pdf/pages/BatesPDFPage.h"

#include "pdf/pages/PageGeometry.h"
#include "pdf/pages/StandardFont.h"
#include "platform/pdf/QpdfDocument.h"

#include <cmath>

namespace qrvn {

using platform::QpdfDocument;

BatesCorner batesCornerOf(const QString& alignment)
{
    const QStringList corners{QStringLiteral("Top Left"), QStringLiteral("Top Right"),
                              QStringLiteral("Bottom Left"), QStringLiteral("Bottom Right")};
    BatesCorner corner;
    // Only the four exact names draw a number, but the two flags below match on part of the text.
    // "Bottom Center" therefore draws nothing yet still makes its room at the bottom.
    corner.drawn = corners.contains(alignment.trimmed(), Qt::CaseInsensitive);
    corner.bottom = alignment.contains(QLatin1String("Bottom"), Qt::CaseInsensitive);
    corner.right = alignment.contains(QLatin1String("Right"), Qt::CaseInsensitive);
    return corner;
}

qint64 BatesPDFPage::padHeight(const QString& fontname, qint64 fontsize)
{
    return qint64(std::trunc(StandardFont::of(fontname, fontsize).lineHeight()));
}

QSizeF BatesPDFPage::pageSize() const
{
    if (!document)
        return {};
    const QRectF box = document->mediaBox(pageIndex);
    if (!box.isValid())
        return {};
    QSizeF size = displayedSize(box.size(), document->rotation(pageIndex));
    if (manipulation == 1)
        size.rheight() += qreal(pad);
    return size;
}

PageResult BatesPDFPage::appendTo(QpdfDocument& into) const
{
    const QSizeF size = pageSize();
    // This also covers a null document, for which pageSize returns an invalid size, so the
    // document is not used below without one.
    if (!size.isValid())
        return {QStringLiteral("page %1: no such page or no media box").arg(pageIndex + 1)};
    const QRectF box = document->mediaBox(pageIndex);
    const int rotation = document->rotation(pageIndex);
    const QSizeF shown = displayedSize(box.size(), rotation);
    const bool bottom = corner.bottom;
    const qreal p = qreal(pad);

    // Where the shown source page goes on the new one.
    QTransform place;
    if (manipulation == 1 && bottom) {
        // The page has grown by pad at its top edge, so the source moves up to leave the free
        // strip at the bottom.
        place.translate(0, p);
    } else if (manipulation == 2 && shown.height() > 0) {
        // For a height of 800 and a pad of 20, s is 770/800 = 0.9625. A bottom corner then shifts
        // the source up by 30, a top corner leaves it at 0. The width shrinks by the same factor,
        // towards the left edge.
        const qreal s = (shown.height() - 1.5 * p) / shown.height();
        // Towards the edge away from the number: down for a top corner, up for a bottom one.
        place.translate(0, bottom ? shown.height() * (1 - s) : 0);
        place.scale(s, s);
    }

    platform::PdfPageDrawing drawing;
    drawing.size = size;
    drawing.source = document;
    drawing.sourceIndex = pageIndex;
    // Qt applies the left factor first: the source is turned upright, then placed.
    drawing.sourceTransform = displayedTransform(box.size(), rotation) * place;
    if (corner.drawn && !text1.isEmpty()) {
        const StandardFont font = StandardFont::of(fontname, fontsize);
        const qreal tw = font.width(text1);
        const qreal th = font.lineHeight();
        const qreal x = corner.right ? size.width() - tw - 4 : 0;
        const qreal y = bottom ? 0 : size.height() - th;
        // y is the bottom of the text line, so the descent is added to reach the baseline.
        drawing.texts.push_back({text1, font.baseFont, qreal(font.font.pixelSize()), fontcolor,
                                 QPointF(x, y + font.descent())});
    }
    if (into.appendPage(drawing) != platform::QpdfError::None)
        return {into.errorString()};
    return {};
}

}  // namespace qrvn
