#include "platform/system/AtomicReplace.h"

#include "support/FileChecks.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedUmask.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace qrvn {
namespace {

using platform::AtomicReplace;
using test::TempDir;

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Writes `bytes` over `target` through an AtomicReplace; false with the reason when it
// failed.
bool replaceWith(const QString& target, const QByteArray& bytes, QString& error)
{
    AtomicReplace output(target);
    const bool ok = output.open() && output.file().write(bytes) == bytes.size() && output.commit();
    error = output.errorString();
    return ok;
}

// What a target name holds before the new version replaces it.
struct TargetCase
{
    const char* name;
    // Prepares `folder` and `elsewhere` (outside it); returns the target's name in `folder`.
    std::function<QString(const TempDir& folder, const TempDir& elsewhere)> prepare;
    int mode;  // of the new version, with the umask at 027
};

const TargetCase kTargets[] = {
    {"nothing", [](const TempDir&, const TempDir&) { return QStringLiteral("out"); }, 0640},
    {"a file of mode 0604",
     [](const TempDir& folder, const TempDir&) {
         setMode(test::writeFile(folder.file("out"), "old"), 0604);
         return QStringLiteral("out");
     },
     0604},
    {"a link to a file elsewhere",
     [](const TempDir& folder, const TempDir& elsewhere) {
         QFile::link(test::writeFile(elsewhere.file("kept"), "outside"), folder.file("out"));
         return QStringLiteral("out");
     },
     0640},
    {"a link to nothing",
     [](const TempDir& folder, const TempDir& elsewhere) {
         QFile::link(elsewhere.file("missing"), folder.file("out"));
         return QStringLiteral("out");
     },
     0640},
    {"a link to a folder",
     [](const TempDir& folder, const TempDir& elsewhere) {
         QDir(elsewhere.path()).mkdir("sub");
         QFile::link(elsewhere.file("sub"), folder.file("out"));
         return QStringLiteral("out");
     },
     0640},
    {"nothing, under a name of 255 bytes",
     [](const TempDir&, const TempDir&) { return QString(255, QLatin1Char('n')); }, 0640},
};

TEST(AtomicReplace, TheNewVersionReplacesTheNameNeverWhatALinkThereNames)
{
    for (const TargetCase& c : kTargets) {
        SCOPED_TRACE(c.name);
        const TempDir folder, elsewhere;
        const QString name = c.prepare(folder, elsewhere);
        const QStringList outside = test::folderEntries(elsewhere.path());
        const QString target = folder.file(name);
        const test::ScopedUmask umask(027);
        QString error;
        ASSERT_TRUE(replaceWith(target, "new", error)) << error.toStdString();

        EXPECT_FALSE(QFileInfo(target).isSymLink());
        EXPECT_EQ(test::fileBytes(target), QByteArray("new"));
        EXPECT_EQ(test::fileMode(target), c.mode);
        EXPECT_EQ(test::folderEntries(folder.path()), QStringList{name});
        EXPECT_EQ(test::folderEntries(elsewhere.path()), outside);
        if (outside.contains(QStringLiteral("kept"))) {
            EXPECT_EQ(test::fileBytes(elsewhere.file("kept")), QByteArray("outside"));
        }
    }
}

TEST(AtomicReplace, TheTemporaryFileIsPrivateShortAndBesideTheTarget)
{
    const TempDir folder;
    const test::ScopedUmask umask(0);
    AtomicReplace output(folder.file(QString(255, QLatin1Char('n'))));
    ASSERT_TRUE(output.open()) << output.errorString().toStdString();
    const QFileInfo temp(output.temporaryPath());
    EXPECT_EQ(temp.absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    EXPECT_TRUE(temp.fileName().startsWith(QLatin1Char('.')));
    EXPECT_LE(temp.fileName().size(), 16);
    EXPECT_EQ(test::fileMode(temp.filePath()), 0600);
}

TEST(AtomicReplace, AFailureLeavesTheTargetAndNoTemporaryFile)
{
    struct Case
    {
        const char* name;
        std::function<bool(AtomicReplace&)> attempt;  // true when it claims to have replaced
    };
    const Case cases[] = {
        {"discarded",
         [](AtomicReplace& o) {
             o.open();
             o.file().write("new");
             o.discard();
             return o.commit();
         }},
        {"destroyed without commit",
         [](AtomicReplace& o) {
             o.open();
             o.file().write("new");
             return false;
         }},
        {"commit without open", [](AtomicReplace& o) { return o.commit(); }},
        // Buffered, so that only the flush at commit meets the full disk.
        {"a write beyond the disk's room",
         [](AtomicReplace& o) {
             const test::FileSizeLimit limit(1000);
             return o.open() && o.file().write(QByteArray(8 * 1024, 'x')) == 8 * 1024 && o.commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir folder;
        const QString target = test::writeFile(folder.file("out"), "old");
        {
            AtomicReplace output(target);
            EXPECT_FALSE(c.attempt(output));
        }
        EXPECT_EQ(test::fileBytes(target), QByteArray("old"));
        EXPECT_EQ(test::folderEntries(folder.path()), QStringList{"out"});
    }
}

TEST(AtomicReplace, RefusesWhatCannotBeReplaced)
{
    const TempDir folder;
    QDir(folder.path()).mkdir("sub");
    const QString plain = test::writeFile(folder.file("plain"), "x");
    for (const QString& target :
         {folder.file("sub"), folder.file("missing/out"), plain + QStringLiteral("/out")}) {
        SCOPED_TRACE(target.toStdString());
        const QStringList before = test::folderEntries(folder.path());
        AtomicReplace output(target);
        EXPECT_FALSE(output.open());
        EXPECT_FALSE(output.errorString().isEmpty());
        EXPECT_EQ(test::folderEntries(folder.path()), before);
    }
}

// replaceFile() gives a replacement made by another tool the same permissions and rename.
TEST(AtomicReplace, ReplaceFileTreatsALinkAsNoFile)
{
    const TempDir folder, elsewhere;
    const QString kept = test::writeFile(elsewhere.file("kept"), "outside");
    ASSERT_TRUE(setMode(kept, 0604));
    const QString target = folder.file("out");
    ASSERT_TRUE(QFile::link(kept, target));
    const QString replacement = test::writeFile(folder.file(".made"), "new");
    ASSERT_TRUE(setMode(replacement, 0600));
    const test::ScopedUmask umask(027);

    ASSERT_TRUE(platform::replaceFile(replacement, target));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(test::fileBytes(target), QByteArray("new"));
    EXPECT_EQ(test::fileMode(target), 0640);
    EXPECT_EQ(test::fileBytes(kept), QByteArray("outside"));
    EXPECT_EQ(test::fileMode(kept), 0604);
    EXPECT_EQ(test::folderEntries(folder.path()), QStringList{"out"});
}

}  // namespace
}  // namespace qrvn
