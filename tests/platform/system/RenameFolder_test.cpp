#include "platform/system/RenameFolder.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

TEST(RenameFolder, DatesAreTheEntrysOwnAndTheModificationTimeIsSetExactly)
{
    test::TempDir dir;
    const QString file = test::writeFile(dir.file("f.txt"), "x");
    ASSERT_TRUE(QFile::link("f.txt", dir.file("l.txt")));
    const RenameFolder folder(QFile::encodeName(dir.path()));
    ASSERT_TRUE(folder.isOpen());

    const qint64 when = 981173106123456789;  // 2001-02-03 04:05:06.123456789 UTC
    ASSERT_TRUE(folder.setModifiedTime("f.txt", when));
    qint64 read = 0;
    ASSERT_TRUE(folder.modifiedTime("f.txt", read));
    EXPECT_EQ(read, when);
    EXPECT_EQ(folder.dates("f.txt").modified, QDateTime::fromMSecsSinceEpoch(when / 1000000));

    // The link keeps its own date: nothing reached through it.
    ASSERT_TRUE(folder.modifiedTime("l.txt", read));
    EXPECT_NE(read, when);
    const EntryDates link = folder.dates("l.txt");
    EXPECT_TRUE(link.created.isValid());
    EXPECT_NE(link.modified, folder.dates("f.txt").modified);

    // A birth time where the file system keeps one, else the modification date; never the
    // change time, which the date change above moved to now.
    const QDateTime created = folder.dates("f.txt").created;
    const QDateTime birth = QFileInfo(file).birthTime();
    EXPECT_EQ(created, birth.isValid() ? birth : folder.dates("f.txt").modified);

    EXPECT_FALSE(folder.dates("missing").modified.isValid());
    EXPECT_EQ(folder.rename("missing", "x"), RenameOutcome::Missing);
    EXPECT_FALSE(RenameFolder("/no/such/folder").isOpen());
}

}  // namespace
}  // namespace qrvn::platform
