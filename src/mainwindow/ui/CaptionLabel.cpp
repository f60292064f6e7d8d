/*
 * Paints through QLabel while the text fits; otherwise paintEvent draws a shortened copy itself,
 * with the label's own alignment, palette and enabled state.
 */
#include "mainwindow/ui/CaptionLabel.h"

#include <QPainter>
#include <QStyle>

namespace qrvn {

CaptionLabel::CaptionLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

bool CaptionLabel::isElided() const
{
    // Measures the whole text in the current font; a label that wraps never counts as elided.
    return !wordWrap() && fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void CaptionLabel::paintEvent(QPaintEvent* event)
{
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&p, area, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

}  // namespace qrvn
