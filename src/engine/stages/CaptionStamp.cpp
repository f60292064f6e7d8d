#include "engine/stages/PageStages.h"

#include "engine/stages/AppearanceRule.h"
#include "engine/stages/CaptionFont.h"
#include "engine/stages/StampCanvas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qrvn {

namespace {

// Line ends of a pasted paragraph become line breaks of the layout.
QString layoutText(QString text)
{
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Lays the text out in lines one below the other, each line's top at the previous line's
// bottom; when `wrapWidth` is given, wraps at word boundaries, or inside a word too long
// for a line, so that no line is wider. Returns the block's height.
qreal layOut(QTextLayout& layout, std::optional<qreal> wrapWidth)
{
    QTextOption option;
    option.setWrapMode(wrapWidth ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                 : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (wrapWidth)
            line.setLineWidth(std::max<qreal>(*wrapWidth, 1.0));
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

qreal widestLine(const QTextLayout& layout)
{
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    return widest;
}

qreal opacityOfPercent(qint64 percent)
{
    return 1.0 - static_cast<qreal>(std::clamp<qint64>(percent, 0, 100)) / 100.0;
}

}  // namespace

void stampCaption(const RunContext& run, PageState& page)
{
    const ConversionSnapshot& s = run.snapshot;
    const QString caption = s.mtextcaption.trimmed();
    if (s.captionPosition == StampPosition::None || caption.isEmpty() || page.image.isNull()
        || !appearsOn(s.captionAppearOn, page.position, page.listedCount, page.ordinal))
        return;

    QImage canvas = stampCanvas(page.image);
    if (canvas.isNull())
        return;
    const QFont font = captionFont(s.mtextfonttype, s.mtextsize);
    const QString text = layoutText(caption);
    const bool diagonal = s.captionPosition == StampPosition::Diagonal;
    const qreal wp = canvas.width();
    const qreal hp = canvas.height();
    const qreal wrapWidth = wp - 20;

    // The diagonal is drawn unwrapped, the other positions wrapped at the page width less
    // 20 and placed by the width they are drawn at. W: that width; H: the wrapped height;
    // A: ascent; F: the font size in pixels.
    QTextLayout unwrapped(text, font);
    const qreal unwrappedHeight = layOut(unwrapped, std::nullopt);
    const qreal unwrappedWidth = std::trunc(widestLine(unwrapped));
    QTextLayout wrapped(text, font);
    const qreal textHeight = std::trunc(layOut(wrapped, wrapWidth));
    const qreal textWidth = diagonal ? unwrappedWidth : std::trunc(widestLine(wrapped));
    const qreal ascent = QFontMetricsF(font).ascent();
    const qreal fontSize = font.pixelSize();

    const qreal left = 1;
    const qreal centre = (wp - textWidth) * 0.5;
    const qreal right = wp - 5 - textWidth;
    const qreal top = ascent;
    const qreal middle = (hp - ascent) * 0.5;
    const qreal bottom = hp - (textHeight - ascent) - 5;
    QPointF at(0, 0);
    if (diagonal) {
        at = QPointF((wp - fontSize) * 0.5, (hp - ascent) * 0.5);
    } else if (const std::optional<GridCell> cell = gridCellOf(s.captionPosition)) {
        const qreal xs[] = {left, centre, right};
        const qreal ys[] = {top, middle, bottom};
        // Every line on the page: the block starts right of the left edge, and lies between
        // the top and the bottom place; a block taller than the page starts at the top.
        at = QPointF(std::max(xs[cell->column], left),
                     std::clamp(ys[cell->row], top, std::max(top, bottom)));
    }

    const bool opaque = stampsOpaque(s.outputMode, s.mtiffcompression);
    const qreal opacity = opaque     ? 1.0
                          : diagonal ? std::clamp(s.mtexttransparency, 0.0, 1.0)
                                     : opacityOfPercent(s.mtexttransparencyp);
    const qreal x = at.x() + static_cast<qreal>(s.mtextxpad);
    const qreal y = at.y() + static_cast<qreal>(s.mtextypad);

    const EngineEnvironment& env = run.env;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity);
    painter.setPen(QColor(std::clamp(env.textRed, 0, 255), std::clamp(env.textGreen, 0, 255),
                          std::clamp(env.textBlue, 0, 255)));
    if (diagonal) {
        // Turned 45 degrees, rising to the right, the block centred on (x, y).
        for (int i = 0; i < unwrapped.lineCount(); ++i) {
            QTextLine line = unwrapped.lineAt(i);
            line.setPosition(QPointF((textWidth - line.naturalTextWidth()) * 0.5, line.y()));
        }
        painter.translate(std::trunc(x), std::trunc(y));
        painter.rotate(-45);
        unwrapped.draw(&painter, QPointF(-textWidth * 0.5, -unwrappedHeight * 0.5));
    } else {
        // (x, y) is the left end of the first line's baseline.
        const qreal firstAscent = wrapped.lineCount() > 0 ? wrapped.lineAt(0).ascent() : ascent;
        wrapped.draw(&painter, QPointF(x, y - firstAscent));
    }
    painter.end();
    page.image = canvas;
}

}  // namespace qrvn
