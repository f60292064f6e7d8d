#pragma once

#include "platform/pdf/PdfImage.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <vector>

namespace qrvn::platform {

class QpdfDocument;

// A picture placed on a page: `transform` maps the unit square (0, 0)-(1, 1), the picture's
// lower-left corner at the origin, into the page's space.
struct PdfPlacedImage
{
    PdfImage image;
    QTransform transform;
};

// One line of text set in a standard PDF font (Helvetica, Times-Roman, Courier and their
// bold and oblique faces, by their PDF base font names), which every PDF reader has, so
// nothing is embedded. The text is written in WinAnsi encoding; a character WinAnsi lacks
// becomes "?".
struct PdfTextLine
{
    QString text;
    QString baseFont = QStringLiteral("Helvetica");
    double size = 12;  // points
    QColor colour = Qt::black;
    QPointF baseline;  // the left end of the baseline, in the page's space
};

// What a new page shows, drawn in this order: a page of a document as a form XObject, then
// the pictures, then the text. The page's space has its origin at the lower-left corner of
// its media box (0, 0, size), y upwards, in points; the page has no rotation of its own.
struct PdfPageDrawing
{
    QSizeF size;
    // The page `sourceIndex` of `source` (its media box, content and resources, unrotated:
    // the media box's lower-left corner at the origin), drawn through `sourceTransform`.
    // No source when `source` is null.
    QpdfDocument* source = nullptr;
    int sourceIndex = -1;
    QTransform sourceTransform;
    std::vector<PdfPlacedImage> images;
    std::vector<PdfTextLine> texts;
};

}  // namespace qrvn::platform
