#include "mainwindow/ControlModel.h"
#include "platform/system/ProcessEnvironment.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    qrvn::platform::limitLibraryThreads(argc, argv);
    qrvn::platform::keepPageBuffers();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QRVN_VERSION));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvane"));
    window.resize(1110, 652);
    window.show();
    return app.exec();
}
