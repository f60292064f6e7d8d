#pragma once

#include <QTimer>
#include <QWidget>

namespace qrvn {

// The busy wheel beside a running job: spokes turning while the wheel is shown. It turns
// on its own timer, so it only needs the main thread to be free, never a job's progress.
class BusyWheel : public QWidget
{
    Q_OBJECT
public:
    explicit BusyWheel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

}  // namespace qrvn
