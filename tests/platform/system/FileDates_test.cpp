/*
 * Sets dates on a real file in a temporary folder and reads them back through QFileInfo, so the
 * setters are checked by something other than FileDates.
 */
#include "platform/system/FileDates.h"

#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using platform::FileDates;

TEST(FileDates, SetsTheModificationAndAccessTimesApart)
{
    const test::TempDir dir;
    const QString path = test::writeFile(dir.file(QStringLiteral("f.txt")), "x");
    // The zone is one hour ahead of UTC, so this is 03:05:06.789 UTC. QDateTime equality compares
    // instants, so a value read back in local time still matches.
    const QDateTime modified(QDate(2001, 2, 3), QTime(4, 5, 6, 789), QTimeZone(3600));
    const QDateTime accessed(QDate(2002, 3, 4), QTime(5, 6, 7));

    ASSERT_TRUE(FileDates::setModified(path, modified));
    // Setting the access time second shows that it leaves the modification time already set alone.
    ASSERT_TRUE(FileDates::setAccessed(path, accessed));

    const QFileInfo info(path);
    EXPECT_EQ(info.lastModified(), modified);
    EXPECT_EQ(info.lastRead(), accessed);
    EXPECT_EQ(FileDates::read(path).modified, modified);
}

TEST(FileDates, RefusesWhatItCannotSet)
{
    const test::TempDir dir;
    const QString path = test::writeFile(dir.file(QStringLiteral("f.txt")), "x");
    const QDateTime before = QFileInfo(path).lastModified();
    const QDateTime someDate(QDate(2001, 2, 3), QTime(4, 5, 6));

    EXPECT_FALSE(FileDates::setModified(dir.file(QStringLiteral("missing.txt")), someDate));
    EXPECT_FALSE(FileDates::setModified(path, QDateTime()));
    // Linux has no way to set a birth time.
    EXPECT_FALSE(FileDates::setCreated(path, someDate));
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
}

}  // namespace
}  // namespace qrvn
