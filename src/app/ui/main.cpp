/*
 * Sets process-wide options, builds the window with its services, joins the shell and the tool
 * pages to it, and hands over to the event loop, whose result is the exit code.
 */
#include "app/ui/AppShell.h"
#include "app/ui/ToolPages.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ui/MainWindow.h"
#include "mainwindow/ui/WidgetDialogs.h"
#include "mainwindow/ui/WindowStyle.h"
#include "platform/system/CurlVersionFetcher.h"
#include "platform/system/KeychainCredentialStore.h"
#include "platform/system/PreferencesFile.h"
#include "platform/system/ProcessEnvironment.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    qrvn::platform::setLibraryThreadLimit();
    qrvn::platform::keepPageBuffers();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QRVN_VERSION));
    // The program ends through the main window's exit question.
    QApplication::setQuitOnLastWindowClosed(true);
    qrvn::WindowStyle::apply(app);
    qrvn::platform::PreferencesFile preferences;
    qrvn::platform::KeychainCredentialStore credentials;
    qrvn::platform::CurlVersionFetcher fetcher;
    // The order of these locals is a lifetime rule: they are destroyed in reverse, so the pages
    // and the shell go before the window, and the window before the dialogs and controls it was
    // given.
    const std::unique_ptr<qrvn::ControlModel> controls(qrvn::ControlModel::createMainWindow());
    qrvn::WidgetDialogs dialogs;
    qrvn::MainWindow window(*controls, dialogs);
    qrvn::AppShell shell(window, dialogs, fetcher);
    qrvn::ToolPages pages(window, shell, dialogs);
    shell.attachSettings(preferences, credentials);
    // Comes last, when the pages exist and the settings are attached.
    shell.opening();
    return app.exec();
}
