#pragma once

#include <QColor>
#include <QWidget>

namespace qrvn {

// A colour swatch: a rounded rectangle filled with a colour, with a thin black border.
// A press on it emits `pressed` (the page opens its colour picker from there).
class ColorSwatch : public QWidget
{
    Q_OBJECT
public:
    explicit ColorSwatch(const QColor& fill, QWidget* parent = nullptr);

    QColor fill() const { return m_fill; }
    void setFill(const QColor& fill);

Q_SIGNALS:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_fill;
};

}  // namespace qrvn
