#pragma once

#include <QSlider>

namespace qrvn {

// A horizontal slider that draws a given number of tick marks below its groove, spread
// evenly from the handle's place at the minimum to its place at the maximum, so the first
// and the last mark stand at the two ends whatever the range (QSlider only spaces marks
// by a whole-number interval of values). No marks by default.
class TickSlider : public QSlider
{
    Q_OBJECT
public:
    explicit TickSlider(QWidget* parent = nullptr);

    int tickMarkCount() const { return m_tickMarks; }
    // A count below 2 draws none.
    void setTickMarkCount(int count);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_tickMarks = 0;
};

}  // namespace qrvn
