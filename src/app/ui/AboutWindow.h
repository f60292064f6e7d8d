#pragma once

#include <QDialog>
#include <QIcon>

class QLabel;

namespace qrvn {

// "About Quorvane": the application's picture, name, version ("v" + the short version),
// copyright line and the maker's web address, which a click opens in the browser. A click
// elsewhere hides the window; the window keeps its texts until it is closed and made
// again. Fixed size. Main thread.
class AboutWindow : public QDialog
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);

    static QString webAddress();
    // The program's icon from the resources folder, in every size shipped there; empty
    // when none is.
    static QIcon programIcon();
    // The main window's title: the product name, " v", the version, one space.
    static QString appname();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace qrvn
