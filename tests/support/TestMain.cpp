// main() of every test program: a QGuiApplication (pictures, fonts and painting need
// one) around GoogleTest; a QApplication in the programs that test widgets, which then
// have the window's own style. A test that leaves the environment changed fails.
#ifdef QRVN_TEST_WIDGETS
#include "mainwindow/ui/WindowStyle.h"

#include <QApplication>
#else
#include <QGuiApplication>
#endif

#include "support/ScopedEnvironment.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleMock(&argc, argv);
    qrvn::test::watchEnvironmentOfEveryTest();
#ifdef QRVN_TEST_WIDGETS
    QApplication app(argc, argv);
    qrvn::WindowStyle::apply(app);
#else
    QGuiApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
