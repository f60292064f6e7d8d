/*
 * Paints tick marks over a horizontal slider at pixel positions worked out from the style's handle
 * width, so their places depend on the count and the widget's size and not on the slider's values.
 */
#include "mainwindow/ui/TickSlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace qrvn {

TickSlider::TickSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TickSlider::setTickMarkCount(int count)
{
    m_tickMarks = count;
    update();
}

void TickSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (m_tickMarks < 2)
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's centre at the minimum and at the maximum.
    const qreal first = handle.width() / 2.0;
    const qreal span = width() - handle.width();
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const int bottom = height() - 1;
    for (int i = 0; i < m_tickMarks; ++i) {
        // With a width of 210, a handle of 10 and 5 marks, first is 5 and span 200, so x runs 5,
        // 55, 105, 155, 205. The return for counts below 2 keeps the divisor at 1 or more.
        const int x = qRound(first + span * i / (m_tickMarks - 1));
        p.drawLine(x, bottom - 3, x, bottom);
    }
}

}  // namespace qrvn
