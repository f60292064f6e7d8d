#include "mainwindow/ControlModel.h"
#include "mainwindow/ui/MainWindow.h"
#include "mainwindow/ui/WidgetDialogs.h"
#include "mainwindow/ui/WindowStyle.h"
#include "platform/system/ProcessEnvironment.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    qrvn::platform::limitLibraryThreads(argc, argv);
    qrvn::platform::keepPageBuffers();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QRVN_VERSION));
    qrvn::WindowStyle::apply(app);
    const std::unique_ptr<qrvn::ControlModel> controls(qrvn::ControlModel::createMainWindow());
    qrvn::WidgetDialogs dialogs;
    qrvn::MainWindow window(*controls, dialogs);
    window.opening();
    window.show();
    return app.exec();
}
