#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace qrvn {

// Runs a handler each time a widget loses the keyboard focus, whatever took it (a click
// elsewhere, Tab, another window). A child of the widget, so it lives as long as the
// widget. Main thread.
class FocusLostHandler : public QObject
{
    Q_OBJECT
public:
    // A null `widget` installs nothing.
    static void install(QWidget* widget, std::function<void()> lost);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusLostHandler(QWidget* widget, std::function<void()> lost);

    std::function<void()> m_lost;
};

}  // namespace qrvn
