/*
 * Paints one of three states held in m_image and m_black: a picture, solid black, or just the
 * frame. Each setter writes both fields and schedules a repaint.
 */
#include "mainwindow/ui/PictureView.h"

#include <QPainter>

namespace qrvn {

PictureView::PictureView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void PictureView::setImage(const QImage& image)
{
    m_image = image;
    m_black = false;
    update();
}

void PictureView::setBlack()
{
    m_image = QImage();
    m_black = true;
    update();
}

void PictureView::clear()
{
    m_image = QImage();
    m_black = false;
    update();
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_black) {
        // Black covers the whole widget, so neither frame nor focus highlight is drawn over it.
        p.fillRect(rect(), Qt::black);
        return;
    }
    if (!m_image.isNull()) {
        QSize size = m_image.size();
        // A 400x200 picture in a 100x100 viewer becomes 100x50, drawn at (0, 25).
        if (size.width() > width() || size.height() > height())
            size.scale(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                           size);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_image);
    }
    // The viewer's frame; the focus shows as a highlighted one.
    if (hasFocus())
        p.setPen(QPen(palette().highlight(), 2));
    else
        p.setPen(QPen(palette().mid(), 1));
    // The half-pixel inset puts the middle of the 1-pixel pen on the outermost pixels, so no side
    // is clipped.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace qrvn
