/*
 * Runs the tag operations, which are writing, copying and removing, on real files and reads the
 * outcome back with a separate tag reader. Besides the tags themselves, the tests watch what
 * surrounds them: permissions, other files in the folder, and the target's bytes after a failure.
 * Several tests record the folder listing before the call and compare it afterwards, so a stray
 * backup or working file counts as an error. File names and values are chosen to look like
 * exiftool options or name codes. The tests are skipped where exiftool is not installed.
 */
#include "platform/metadata/Exiftool.h"

#include "support/ExiftoolTags.h"
#include "support/FileChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using platform::Exiftool;
using test::fileBytes;
using test::folderEntries;
using test::tagText;

const QString SystemExiftool = QStringLiteral("/usr/bin/exiftool");

class ExiftoolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::haveExiftool())
            GTEST_SKIP() << "exiftool is not installed";
    }

    // A folder and file name holding what a shell or exiftool could misread.
    QString awkwardFolder() const
    {
        // The name holds blanks, a %d code, both kinds of quote and a word that starts with a
        // dash.
        const QString folder = m_dir.file(QStringLiteral("dir %d 'q\" -x"));
        QDir().mkpath(folder);
        return folder;
    }

    QString jpeg(const QString& path, const QString& artist = QString()) const
    {
        test::makeImage(path, 24, 16, "JPEG");
        // An artist is written with the tool under test. If that fails the EXPECT reports it, but
        // the path is still returned and the test goes on. Without an artist the picture is left
        // as it was made.
        if (!artist.isEmpty()) {
            EXPECT_TRUE(m_tool.writeTags(path, {QStringLiteral("-Artist=") + artist}).written());
        }
        return path;
    }

    test::TempDir m_dir;
    // This tool is built straight from the program's path; the tests in this fixture set up no
    // pool themselves.
    Exiftool m_tool{SystemExiftool};
};

TEST_F(ExiftoolTest, WritesValuesAsTypedIntoAnAwkwardlyNamedFileAndLeavesNothingBeside)
{
    const QString folder = awkwardFolder();
    const QString target = jpeg(folder + QStringLiteral("/-n a%f %e.jpg"));
    // The mode becomes 0640, read and write for the owner and read for the group, before the
    // write. A write that puts a new file in the old one's place has to carry this mode over to
    // pass the check below.
    ASSERT_TRUE(
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    const Exiftool::Result result =
        m_tool.writeTags(target, {QStringLiteral("-Artist=-overwrite_original"),
                                  QStringLiteral("-Copyright=O\"Brien \\ \u201cq\u201d"),
                                  QStringLiteral("-XResolution=300")});
    ASSERT_TRUE(result.written()) << result.message.toStdString();

    const QJsonObject tags = test::exiftoolTags(target);
    EXPECT_EQ(tagText(tags, QStringLiteral("IFD0:Artist")), QStringLiteral("-overwrite_original"));
    EXPECT_EQ(tagText(tags, QStringLiteral("IFD0:Copyright")),
              QStringLiteral("O\"Brien \\ \u201cq\u201d"));
    EXPECT_EQ(tagText(tags, QStringLiteral("IFD0:XResolution")), QStringLiteral("300"));
    EXPECT_EQ(test::fileMode(target), 0640);
    // The listing must be exactly the one picture, which rules out a backup as well as a second
    // file with a name derived from the codes.
    EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("-n a%f %e.jpg")});
}

TEST_F(ExiftoolTest, AUsersOwnOriginalFileSurvivesEveryKindOfRun)
{
    const QString target = jpeg(m_dir.file(QStringLiteral("x.jpg")), QStringLiteral("before"));
    const QString source = jpeg(m_dir.file(QStringLiteral("source.jpg")), QStringLiteral("source"));
    // exiftool by default keeps the previous version of x.jpg under the name x.jpg_original. Here
    // that name is already taken by a file of the user's, which a run must neither overwrite nor
    // delete.
    const QString original =
        test::writeFile(m_dir.file(QStringLiteral("x.jpg_original")), "the user's own file");
    // Recorded after the user's file exists, so the comparison at the end covers three files:
    // target, source and the user's own.
    const QStringList entries = folderEntries(m_dir.path());

    // The three operations run one after another on the same target, so the final check holds for
    // the whole sequence.
    EXPECT_TRUE(m_tool.writeTags(target, {QStringLiteral("-Artist=after")}).written());
    EXPECT_TRUE(m_tool.copyTags(source, target).written());
    EXPECT_TRUE(m_tool.removeAllTags(target).written());

    EXPECT_EQ(fileBytes(original), QByteArray("the user's own file"));
    EXPECT_EQ(folderEntries(m_dir.path()), entries);
}

TEST_F(ExiftoolTest, ASourceWhoseNameHoldsNameCodesGivesItsOwnTags)
{
    // exiftool would read "a%f.jpg" as "a" + the target's base name: "atarget.jpg".
    const QString source = jpeg(m_dir.file(QStringLiteral("a%f.jpg")), QStringLiteral("own tags"));
    // The decoy makes a misread name visible: the copy would succeed and bring the Artist
    // "lookalike", which the last check tells apart from "own tags".
    jpeg(m_dir.file(QStringLiteral("atarget.jpg")), QStringLiteral("lookalike"));
    // The target starts without an Artist, so the value found later can only have come from the
    // copy.
    const QString target = jpeg(m_dir.file(QStringLiteral("target.jpg")));

    const Exiftool::Result result = m_tool.copyTags(source, target);
    ASSERT_TRUE(result.written()) << result.message.toStdString();
    EXPECT_EQ(tagText(test::exiftoolTags(target), QStringLiteral("IFD0:Artist")),
              QStringLiteral("own tags"));
}

TEST_F(ExiftoolTest, RemovesEveryTag)
{
    const QString target = jpeg(m_dir.file(QStringLiteral("x.jpg")), QStringLiteral("someone"));
    ASSERT_TRUE(m_tool.removeAllTags(target).written());
    // tagText gives an empty string for a tag that is not there, so the comparison with QString()
    // means that the Artist is gone.
    EXPECT_EQ(tagText(test::exiftoolTags(target), QStringLiteral("IFD0:Artist")), QString());
}

TEST_F(ExiftoolTest, AFailedRunLeavesTheTargetAsItWas)
{
    const QString target = jpeg(m_dir.file(QStringLiteral("target.jpg")), QStringLiteral("kept"));
    // The length 15 counts four leading bytes and the eleven characters of " not a jpeg".
    const QString broken = test::writeFile(m_dir.file(QStringLiteral("broken.jpg")),
                                           QByteArray("\xff\xd8\xff\xe0 not a jpeg", 15));
    const QString text = test::writeFile(m_dir.file(QStringLiteral("notes.txt")), "plain text");
    // A link is never followed to the file behind it.
    const QString link = m_dir.file(QStringLiteral("link.jpg"));
    EXPECT_TRUE(QFile::link(target, link));
    // Each case carries its own tool, because two of them need a different one: /bin/false starts
    // but exits with an error, and the empty path stands for no tool at all. The first must give
    // Failed, the second ToolMissing.
    struct Case
    {
        const char* what;
        Exiftool tool;
        QString target;
        QString source;  // empty: write a tag
        Exiftool::Outcome outcome;
    } cases[] = {
        {"corrupt target", m_tool, broken, {}, Exiftool::Outcome::Failed},
        {"unwritable kind of file", m_tool, text, {}, Exiftool::Outcome::Failed},
        {"missing source", m_tool, target, m_dir.file(QStringLiteral("missing.jpg")),
         Exiftool::Outcome::Failed},
        {"missing target",
         m_tool,
         m_dir.file(QStringLiteral("missing.jpg")),
         {},
         Exiftool::Outcome::Failed},
        {"tool that fails",
         Exiftool(QStringLiteral("/bin/false")),
         target,
         {},
         Exiftool::Outcome::Failed},
        {"tool missing", Exiftool(QString()), target, {}, Exiftool::Outcome::ToolMissing},
        {"link written to", m_tool, link, {}, Exiftool::Outcome::Refused},
        {"link copied into", m_tool, link, target, Exiftool::Outcome::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, as the cases share one folder and partly the same target. For
        // the link cases the bytes are those of the file behind the link, so writing through it
        // would be noticed.
        const QByteArray before = fileBytes(c.target);
        const QStringList entries = folderEntries(m_dir.path());
        // The source decides the operation: an empty one means writeTags, otherwise the tags are
        // copied from it. The "link copied into" case is needed because the two calls take the
        // target by different routes.
        const Exiftool::Result result =
            c.source.isEmpty() ? c.tool.writeTags(c.target, {QStringLiteral("-Artist=changed")})
                               : c.tool.copyTags(c.source, c.target);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(fileBytes(c.target), before);
        // For the missing target this is the telling check: a failed write must not have created
        // the file.
        EXPECT_EQ(folderEntries(m_dir.path()), entries);
        // A write that replaced the link with an ordinary file could leave the same bytes and the
        // same names, so the kind of the entry is checked as well.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

}  // namespace
}  // namespace qrvn
