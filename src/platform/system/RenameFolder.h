#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

namespace qrvn::platform {

// How a rename inside one folder ended.
enum class RenameOutcome {
    Renamed,
    TargetExists,  // an entry of the new name is there already; nothing was changed
    Missing,       // no entry of the old name
    Failed         // the system refused (permissions, a read-only file system, ...); see errno
};

// The dates of one folder entry, never following a symbolic link: the link's own dates for
// a link. `created` is the file system's birth time (statx on Linux), or the modification
// date where the file system records none; never the change time.
struct EntryDates
{
    QDateTime created;
    QDateTime modified;
    QDateTime accessed;
};

// A folder held open by its descriptor, so every rename below stays inside it: a name is
// one entry of this folder, never a path. Any thread; one object per thread.
class RenameFolder
{
public:
    // Opens `folder`; isOpen() is false when it cannot be opened (errno says why).
    explicit RenameFolder(const QByteArray& folder);
    ~RenameFolder();
    RenameFolder(const RenameFolder&) = delete;
    RenameFolder& operator=(const RenameFolder&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // The entry's dates; invalid dates when it is missing.
    EntryDates dates(const QByteArray& name) const;
    // Gives the entry `from` the name `to` and never replaces an entry of that name: an
    // atomic renameat2(RENAME_NOREPLACE) on Linux (renamex_np(RENAME_EXCL) on macOS); where
    // the file system does not offer it, a hard link under the new name and then the old
    // name's removal (a link that cannot be made leaves everything as it was; an old name
    // that cannot be removed takes the new link away again). A symbolic link is renamed
    // itself. A name that differs only in case from the old one on a case-insensitive file
    // system is applied as a case change. Both are single names of this folder: callers
    // check them first.
    RenameOutcome rename(const QByteArray& from, const QByteArray& to) const;
    // The entry's modification time in nanoseconds since the epoch, a symbolic link's own;
    // false when it is missing.
    bool modifiedTime(const QByteArray& name, qint64& nanoseconds) const;
    // Sets the entry's modification time exactly, a symbolic link's own, leaving its access
    // time; false when the system refuses.
    bool setModifiedTime(const QByteArray& name, qint64 nanoseconds) const;

private:
    // Both names are entries of one file: the same name in another case on a
    // case-insensitive file system, or two hard links.
    bool sameEntry(const QByteArray& from, const QByteArray& to) const;
    // The rename of a name onto another name of the same file.
    RenameOutcome changeCase(const QByteArray& from, const QByteArray& to) const;
    // The folder's listing holds exactly `name` (true when it cannot be read).
    bool isListed(const QByteArray& name) const;

    int m_fd = -1;
};

}  // namespace qrvn::platform
