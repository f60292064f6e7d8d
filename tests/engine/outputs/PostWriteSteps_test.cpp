#include "engine/outputs/KeepDates.h"
#include "engine/outputs/Rgb48Rewrite.h"

#include "support/FileChecks.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qrvn {
namespace {

TEST(PostWriteSteps, TheSourceDateKeptAfterTheRewriteSurvives)
{
    const test::TempDir dir;
    test::TiffOptions twoPages;
    twoPages.pages = 2;
    const QString path = test::makeTiff(dir.file(QStringLiteral("out.tif")), twoPages);
    const QDateTime sourceModified(QDate(2003, 4, 5), QTime(6, 7, 8, 900));

    writergb48(path);
    const KeptDates kept =
        keepSourceDates(path, QDateTime(QDate(2001, 1, 1), QTime(0, 0)), sourceModified);

    EXPECT_TRUE(kept.modified);
    EXPECT_FALSE(kept.created);
    EXPECT_EQ(QFileInfo(path).lastModified(), sourceModified);
}

TEST(PostWriteSteps, KeepDatesSkipsADateThatIsNotKnown)
{
    const test::TempDir dir;
    const QString path = test::writeFile(dir.file(QStringLiteral("out.tif")), "x");
    const QDateTime before = QFileInfo(path).lastModified();
    EXPECT_FALSE(keepSourceDates(path, QDateTime(), QDateTime()).modified);
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
}

TEST(PostWriteSteps, AFailedRewriteThrowsAndLeavesTheFileAMissingOneIsLeftAlone)
{
    const test::TempDir dir;
    const QString corrupt =
        test::writeFile(dir.file(QStringLiteral("corrupt.tif")),
                        QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray(100, '\x7f'));
    const QByteArray before = test::fileBytes(corrupt);

    EXPECT_THROW(writergb48(corrupt), std::runtime_error);
    EXPECT_EQ(test::fileBytes(corrupt), before);

    EXPECT_NO_THROW(writergb48(dir.file(QStringLiteral("missing.tif"))));
    EXPECT_EQ(test::folderEntries(dir.path()), QStringList{QStringLiteral("corrupt.tif")});
}

}  // namespace
}  // namespace qrvn
