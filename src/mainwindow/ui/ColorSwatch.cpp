#include "mainwindow/ui/ColorSwatch.h"

#include <QMouseEvent>
#include <QPainter>

namespace qrvn {

ColorSwatch::ColorSwatch(const QColor& fill, QWidget* parent) : QWidget(parent), m_fill(fill)
{
    setFocusPolicy(Qt::NoFocus);
}

void ColorSwatch::setFill(const QColor& fill)
{
    m_fill = fill;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(m_fill);
    // A corner size of 16 is a radius of 8, less where the swatch is lower than that.
    const qreal radius = std::min(8.0, height() / 2.0 - 1);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void ColorSwatch::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT pressed();
}

}  // namespace qrvn
