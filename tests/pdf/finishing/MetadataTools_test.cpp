/*
 * Checks copying and stripping image metadata on real JPEG files with the installed exiftool. The
 * fixture writes an Artist tag into small images and reads it back afterwards, so a test sees
 * whose tags a file ended up with. Besides the tags, the tests compare file bytes and folder
 * listings, which would reveal a changed target or a leftover file.
 */
#include "pdf/finishing/MetadataTools.h"

#include "support/ExiftoolTags.h"
#include "support/FileChecks.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::tagText;

// Gives each test a fresh folder and one shared way to make and read tagged images.
class MetadataToolsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without the tool
        // reports a skip and not a failure.
        if (!test::haveExiftool())
            GTEST_SKIP() << "exiftool is not installed";
    }

    QString jpeg(const QString& folder, const QString& name, const QString& artist) const
    {
        QDir().mkpath(folder);
        const QString path = test::makeImage(QDir(folder).filePath(name), 24, 16, "JPEG");
        if (!artist.isEmpty()) {
            // A non-fatal check, since Google Test's fatal ones cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(m_tool.writeTags(path, {QStringLiteral("-Artist=") + artist}).written());
        }
        return path;
    }

    // Empty when the tag is absent, which is how the stripping test recognises success.
    QString artist(const QString& path) const
    {
        return tagText(test::exiftoolTags(path), QStringLiteral("IFD0:Artist"));
    }

    test::TempDir m_dir;
    platform::Exiftool m_tool{QStringLiteral("/usr/bin/exiftool")};
};

// File and folder names reach the tool as data, whatever they contain. The last case is the
// hardest: a leading dash looks like an option to exiftool, and %d and %f are its codes for folder
// and file name.
TEST_F(MetadataToolsTest, CopyexifCopiesTheSourcesOwnTagsWhateverTheNames)
{
    struct Case
    {
        const char* what;
        QString sourceFolder;
        QString sourceName;
        QString targetFolder;
        QString targetName;
    } cases[] = {
        {"blanks", m_dir.file(QStringLiteral("in put")), QStringLiteral("my scan.jpg"),
         m_dir.file(QStringLiteral("out put")), QStringLiteral("my scan 1.jpg")},
        {"quotes", m_dir.file(QStringLiteral("it's \"here\"")), QStringLiteral("O'Brien \"1\".jpg"),
         m_dir.file(QStringLiteral("out")), QStringLiteral("O'Brien \"1\" 1.jpg")},
        {"name codes and dashes", m_dir.file(QStringLiteral("-%d")), QStringLiteral("-a%f.jpg"),
         m_dir.file(QStringLiteral("-%d")), QStringLiteral("-atarget.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        jpeg(c.sourceFolder, c.sourceName, QStringLiteral("source of ") + QLatin1String(c.what));
        // The target starts with an artist of its own, so finding the source's text later proves
        // that the tag was replaced.
        const QString target = jpeg(c.targetFolder, c.targetName, QStringLiteral("target"));
        EXPECT_TRUE(copyexif(c.sourceName, c.sourceFolder, c.targetName, c.targetFolder, m_tool));
        EXPECT_EQ(artist(target), QStringLiteral("source of ") + QLatin1String(c.what));
    }
}

// Three failing calls run against one target: a missing source, then each operation with a tool
// that has no path. Bytes and folder listing are taken before them and compared once after, so a
// trace left by any of the calls shows.
TEST_F(MetadataToolsTest, AMissingSourceOrToolLeavesTheTargetAsItWas)
{
    const QString target =
        jpeg(m_dir.path(), QStringLiteral("target.jpg"), QStringLiteral("target"));
    jpeg(m_dir.path(), QStringLiteral("source.jpg"), QStringLiteral("source"));
    const QByteArray before = test::fileBytes(target);
    const QStringList entries = test::folderEntries(m_dir.path());

    EXPECT_FALSE(copyexif(QStringLiteral("missing.jpg"), m_dir.path(), QStringLiteral("target.jpg"),
                          m_dir.path(), m_tool));
    EXPECT_FALSE(copyexif(QStringLiteral("source.jpg"), m_dir.path(), QStringLiteral("target.jpg"),
                          m_dir.path(), platform::Exiftool(QString())));
    EXPECT_FALSE(removeexif(target, platform::Exiftool(QString())));

    EXPECT_EQ(test::fileBytes(target), before);
    EXPECT_EQ(test::folderEntries(m_dir.path()), entries);
}

// exiftool names its own backup by adding "_original". A user's file of that name must be neither
// overwritten nor deleted, and the exact listing shows that nothing else was left beside it.
TEST_F(MetadataToolsTest, RemoveexifStripsTheTagsAndKeepsAUsersOriginal)
{
    const QString target = jpeg(m_dir.path(), QStringLiteral("x.jpg"), QStringLiteral("someone"));
    const QString original =
        test::writeFile(target + QStringLiteral("_original"), "the user's own file");

    EXPECT_TRUE(removeexif(target, m_tool));

    EXPECT_EQ(artist(target), QString());
    EXPECT_EQ(test::fileBytes(original), QByteArray("the user's own file"));
    EXPECT_EQ(test::folderEntries(m_dir.path()),
              (QStringList{QStringLiteral("x.jpg"), QStringLiteral("x.jpg_original")}));
}

}  // namespace
}  // namespace qrvn
