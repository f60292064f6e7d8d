/*
 * Draws twelve spokes around the widget's centre and moves the darkest one on by a step at each
 * timer tick. Show and hide events start and stop the timer, and m_step keeps its value while
 * hidden.
 */
#include "mainwindow/ui/BusyWheel.h"

#include <QPainter>

#include <algorithm>

namespace qrvn {

namespace {
constexpr int spokes = 12;
}

BusyWheel::BusyWheel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Twelve ticks of 80 ms make one turn in 960 ms.
        m_step = (m_step + 1) % spokes;
        update();
    });
}

void BusyWheel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    QPen pen(Qt::black, std::max(1.5, side / 10));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is darkest, the ones behind it fade.
        const int age = (m_step - i + spokes) % spokes;
        QColor colour(Qt::black);
        // Age 0 gives full opacity and age 11 about 0.22, so the oldest spoke stays visible.
        colour.setAlphaF(1.0 - age / qreal(spokes) * 0.85);
        pen.setColor(colour);
        p.setPen(pen);
        p.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.45));
        p.rotate(360.0 / spokes);
    }
}

void BusyWheel::showEvent(QShowEvent*)
{
    m_timer.start();
}

void BusyWheel::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

}  // namespace qrvn
