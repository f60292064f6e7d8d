#include "engine/stages/PageStages.h"

#include "engine/stages/AppearanceRule.h"
#include "engine/stages/StampCanvas.h"
#include "picture/CaptionFont.h"
#include "picture/CaptionLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qrvn {

void stampCaption(const RunContext& run, PageState& page)
{
    const ConversionSnapshot& s = run.snapshot;
    const QString caption = s.mtextcaption.trimmed();
    if (s.captionPosition == StampPosition::None || caption.isEmpty() || page.image.isNull() ||
        !appearsOn(s.captionAppearOn, page.position, page.listedCount, page.ordinal))
        return;

    QImage canvas = stampCanvas(page.image);
    if (canvas.isNull())
        return;
    const QFont font = captionFont(s.captionFamily, s.mtextsize);
    const QString text = captionLayoutText(caption);
    const bool diagonal = s.captionPosition == StampPosition::Diagonal;
    const qreal wp = canvas.width();
    const qreal hp = canvas.height();
    const qreal wrapWidth = wp - 20;

    // The diagonal is drawn unwrapped, the other positions wrapped at the page width less
    // 20 and placed by the width they are drawn at. W: that width; H: the wrapped height;
    // A: ascent; F: the font size in pixels.
    QTextLayout unwrapped(text, font);
    const qreal unwrappedHeight = layOutCaption(unwrapped, std::nullopt);
    const qreal unwrappedWidth = std::trunc(widestCaptionLine(unwrapped));
    QTextLayout wrapped(text, font);
    const qreal textHeight = std::trunc(layOutCaption(wrapped, wrapWidth));
    const qreal textWidth = diagonal ? unwrappedWidth : std::trunc(widestCaptionLine(wrapped));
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
        drawDiagonalCaption(painter, unwrapped, textWidth, unwrappedHeight,
                            QPointF(std::trunc(x), std::trunc(y)));
    } else {
        // (x, y) is the left end of the first line's baseline.
        const qreal firstAscent = wrapped.lineCount() > 0 ? wrapped.lineAt(0).ascent() : ascent;
        wrapped.draw(&painter, QPointF(x, y - firstAscent));
    }
    painter.end();
    page.image = canvas;
}

}  // namespace qrvn
