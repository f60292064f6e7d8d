#pragma once

#include <QImage>
#include <QWidget>

namespace qrvn {

// An image viewer: shows its picture centred, scaled down with its proportions kept when
// it is larger than the viewer and at its own size otherwise. "Black" fills the viewer
// with black, which looks the same as a black picture of any size scaled to fit, and
// costs no picture at all.
class PictureView : public QWidget
{
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    void setBlack();
    void clear();
    const QImage& image() const { return m_image; }
    bool isBlack() const { return m_black; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_black = false;
};

}  // namespace qrvn
