#pragma once

#include <QPointF>
#include <QString>

#include <optional>

class QPainter;
class QTextLayout;

namespace qrvn {

// The text layout rules that captions drawn on pictures and on PDF pages share. Pure
// functions of their arguments; any thread, each with its own layout and painter.

// The caption with the line ends of a pasted paragraph (CR LF, CR, LF) as line breaks.
QString captionLayoutText(QString text);

// Lays the text out in lines one below the other, each line's top at the previous line's
// bottom; when `wrapWidth` is given, wraps at word boundaries, or inside a word too long
// for a line, so that no line is wider. Returns the block's height.
qreal layOutCaption(QTextLayout& layout, std::optional<qreal> wrapWidth);

// The natural width of the widest line of a laid-out text.
qreal widestCaptionLine(const QTextLayout& layout);

// Draws the laid-out `layout` (block `textWidth` wide and `height` high, each line centred
// in it) turned 45 degrees, rising to the right, the block centred on `centre`.
void drawDiagonalCaption(QPainter& painter, QTextLayout& layout, qreal textWidth, qreal height,
                         QPointF centre);

// The opacity of a transparency percentage (0 opaque, 100 invisible; clamped).
qreal opacityOfPercent(qint64 percent);

}  // namespace qrvn
