// What the headless driver loads: the engine without the window, so no widgets library
// may come with it, not even through another library.

#include "platform/system/ProcessRunner.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

TEST(QrvnRunLinks, LoadsNoWidgetsLibrary)
{
    const platform::ProcessRunner::Result ldd = platform::ProcessRunner::run(
        QStringLiteral("/usr/bin/ldd"), {QStringLiteral(QRVN_RUN_BINARY)});
    ASSERT_TRUE(ldd.ok()) << ldd.standardError.constData();
    const QString listing = QString::fromLocal8Bit(ldd.standardOutput);
    // A listing without Qt Core would mean ldd listed nothing useful.
    ASSERT_TRUE(listing.contains(QStringLiteral("libQt6Core"))) << qPrintable(listing);
    for (const QString& line : listing.split(QLatin1Char('\n')))
        EXPECT_FALSE(line.contains(QStringLiteral("libQt6Widgets"))) << qPrintable(line);
}

}  // namespace
}  // namespace qrvn
