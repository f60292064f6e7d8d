/*
 * Drives AtomicReplace on real folders. open() makes a temporary file beside the target, file()
 * takes the new bytes, and commit() puts them under the target's name; until that succeeds the
 * target keeps what it had. A link at that name is itself replaced and never followed. The
 * temporary file is locked while in work, which lets the first replace in a folder clear away what
 * a crashed run left without touching a file still in use. Umask and file size limit apply to the
 * whole process, so scoped guards hold them.
 */
#include "platform/system/AtomicReplace.h"

#include "platform/system/FileDates.h"
#include "support/FileChecks.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedUmask.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <functional>

namespace qrvn {
namespace {

using platform::AtomicReplace;
using test::TempDir;

// chmod() is not subject to the umask, so the file gets exactly `mode`.
bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Writes `bytes` over `target` through an AtomicReplace; false with the reason when it
// failed.
bool replaceWith(const QString& target, const QByteArray& bytes, QString& error)
{
    // The chain stops at the first step that fails, so a short write never reaches commit(), and
    // the destructor then clears up. The reason is read while the object still lives.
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

// A new file starts from 0666, and the umask of 027 leaves 0640. A regular file already there
// passes its mode on instead: 0604 comes through whole, though the umask would have cut it to
// 0600. A link counts as no file, so those cases get 0640 again.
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
        // Taken after the links are made and compared again at the end, so a replace that followed
        // the dangling link and created `missing` would be noticed.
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
    // A umask of 0 takes no bits away, so the 0600 checked below must come from the way the file
    // is created.
    const test::ScopedUmask umask(0);
    // 255 bytes is the longest name common file systems allow, so a temporary name made by adding
    // to the target's could not be created.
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
    // Each attempt ends without a replacement by another route. The second returns false by
    // itself, because what it tries out is the destructor and not a result.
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
        {"a write beyond the disk's room",
         [](AtomicReplace& o) {
             // The 8192 bytes exceed the room of 1000, but QFile may keep them in its buffer, so
             // the failure can appear at the write or only at commit(). Either way the chain gives
             // false.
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
    // A folder under the target's name, a parent that does not exist, and a parent that is a file.
    // open() refuses all three, before a caller has written anything.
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

// What a crashed run leaves beside its targets, and what only looks like it.
TEST(AtomicReplace, TheFirstReplaceInAFolderRemovesOnlyOurOwnOldLeftovers)
{
    enum class Kind { File, LockedFile, Folder, Link };
    // Only a regular file that is old, unlocked and named in our form goes: `.qrvn-`, six
    // characters, then at most one extension. The last four rows each break the name rule in one
    // way: too short, two extensions, an extra part, no leading dot.
    const struct
    {
        const char* name;
        Kind kind;
        bool old;  // last changed two days ago, else just now
        bool removed;
    } entries[] = {
        {".qrvn-Ab12Cd", Kind::File, true, true},
        {".qrvn-Ab12Ce.pdf", Kind::File, true, true},
        {".qrvn-Ab12Cf", Kind::File, false, false},
        {".qrvn-Ab12Cg", Kind::LockedFile, true, false},
        {".qrvn-Ab12Ch", Kind::Folder, true, false},
        {".qrvn-Ab12Ci", Kind::Link, true, false},
        {".qrvn-Ab12", Kind::File, true, false},
        {".qrvn-Ab12Cj.pdf.old", Kind::File, true, false},
        {".qrvn-xmp-Ab12Ck.jpg", Kind::File, true, false},
        {"qrvn-Ab12Cl", Kind::File, true, false},
    };
    const TempDir folder, elsewhere;
    const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
    const QString linked = test::writeFile(elsewhere.file("linked"), "outside");
    // The file behind the link is made old as well, so the link cannot be spared merely because
    // its target looks recent.
    ASSERT_TRUE(platform::FileDates::setModified(linked, twoDaysAgo));
    // Declared outside the loop because closing the file would drop its lock, which has to last
    // through the replace below.
    QFile locked;
    QStringList kept{QStringLiteral("out")};
    for (const auto& e : entries) {
        const QString path = folder.file(QString::fromLatin1(e.name));
        switch (e.kind) {
        case Kind::File:
        case Kind::LockedFile:
            test::writeFile(path, "left");
            break;
        case Kind::Folder:
            QDir().mkpath(path);
            break;
        case Kind::Link:
            QFile::link(linked, path);
            break;
        }
        // Set after the file is written, as writing would bring the date back to now.
        if (e.old) {
            ASSERT_TRUE(platform::FileDates::setModified(path, twoDaysAgo)) << e.name;
        }
        if (e.kind == Kind::LockedFile) {
            // A writer of another run, still at work.
            locked.setFileName(path);
            ASSERT_TRUE(locked.open(QIODevice::ReadOnly));
            // flock() belongs to the opened file and not to the process, so this lock stands in
            // the way of the cleanup just as one held by another run would.
            ASSERT_EQ(::flock(locked.handle(), LOCK_EX | LOCK_NB), 0);
        }
        if (!e.removed)
            kept << QString::fromLatin1(e.name);
    }
    kept.sort();

    QString error;
    ASSERT_TRUE(replaceWith(folder.file("out"), "new", error)) << error.toStdString();
    EXPECT_EQ(test::folderEntries(folder.path()), kept);
    EXPECT_EQ(test::fileBytes(linked), QByteArray("outside"));

    // Once per folder: a later replace there does not look again.
    const QString later = test::writeFile(folder.file(".qrvn-Zz99Yy"), "left");
    ASSERT_TRUE(platform::FileDates::setModified(later, twoDaysAgo));
    ASSERT_TRUE(replaceWith(folder.file("out"), "newer", error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(later));
}

// The lock that tells a file in work from a leftover, seen from another run.
TEST(AtomicReplace, ATemporaryFileInWorkIsNeverTakenForALeftover)
{
    const TempDir folder;
    AtomicReplace output(folder.file("out"));
    ASSERT_TRUE(output.open());
    ASSERT_TRUE(output.file().write("new") == 3);
    // Opens the file a second time, since a lock attempt through the writer's own handle would not
    // conflict with the lock it holds.
    QFile other(output.temporaryPath());
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_NE(::flock(other.handle(), LOCK_EX | LOCK_NB), 0);
    // Every file there counts as old.
    EXPECT_EQ(platform::removeLeftoverTemporaries(folder.path(), -60), 0);
    ASSERT_TRUE(output.commit()) << output.errorString().toStdString();
    EXPECT_EQ(test::fileBytes(folder.file("out")), QByteArray("new"));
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
    // Three modes are in play: 0604 behind the link, 0600 on the replacement, and 0640 from the
    // umask. Only the last is right, as a link lends no permissions.
    ASSERT_TRUE(setMode(replacement, 0600));
    const test::ScopedUmask umask(027);

    ASSERT_TRUE(platform::replaceFile(replacement, target));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(test::fileBytes(target), QByteArray("new"));
    EXPECT_EQ(test::fileMode(target), 0640);
    EXPECT_EQ(test::fileBytes(kept), QByteArray("outside"));
    EXPECT_EQ(test::fileMode(kept), 0604);
    // The replacement was moved and not copied, so `.made` is gone from the folder.
    EXPECT_EQ(test::folderEntries(folder.path()), QStringList{"out"});
}

}  // namespace
}  // namespace qrvn
