/*
 * Lays out, measures and draws multi-line captions. Text goes through captionLayoutText before it
 * is given to a QTextLayout; layOutCaption then creates the lines that the measuring and diagonal
 * drawing functions read.
 */
#include "picture/CaptionLayout.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace qrvn {

QString captionLayoutText(QString text)
{
    // CR LF must go first; otherwise its two characters would each become a break and add an empty
    // line.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

qreal layOutCaption(QTextLayout& layout, std::optional<qreal> wrapWidth)
{
    QTextOption option;
    option.setWrapMode(wrapWidth ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Without a wrap width no line width is set, so lines end only at separators. A given
        // width is raised to at least 1.
        if (wrapWidth)
            line.setLineWidth(std::max<qreal>(*wrapWidth, 1.0));
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

qreal widestCaptionLine(const QTextLayout& layout)
{
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    return widest;
}

void drawDiagonalCaption(QPainter& painter, QTextLayout& layout, qreal textWidth, qreal height,
                         QPointF centre)
{
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        // Only x changes; y keeps the stacking from layOutCaption. A 60-wide line in a 100-wide
        // block starts at 20.
        line.setPosition(QPointF((textWidth - line.naturalTextWidth()) * 0.5, line.y()));
    }
    // Moving the origin before rotating makes the block turn about its centre. The painter keeps
    // this transform afterwards, so a caller that draws more must save and restore it.
    painter.translate(centre);
    painter.rotate(-45);
    layout.draw(&painter, QPointF(-textWidth * 0.5, -height * 0.5));
}

qreal opacityOfPercent(qint64 percent)
{
    return 1.0 - static_cast<qreal>(std::clamp<qint64>(percent, 0, 100)) / 100.0;
}

}  // namespace qrvn
