/*
 * Works on the entries of one folder through a descriptor opened in the constructor and closed in
 * the destructor, so calls still reach the same folder if its path changes meanwhile. A rename
 * asks the system for an exclusive one first and turns to a hard link plus removal where that is
 * not offered. When the new name exists already, the inodes decide between a real conflict and a
 * change of case, and the folder's listing then confirms the latter. Date reads and writes use the
 * same descriptor and act on a link itself.
 */
#include "platform/system/RenameFolder.h"

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qrvn::platform {

namespace {

// Precision drops to whole milliseconds: 5 s and 250999999 ns become 5250 ms. To put a time back
// exactly, use modifiedTime() and setModifiedTime(), which keep the nanoseconds.
QDateTime fromTimespec(qint64 seconds, qint64 nanoseconds)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000).toLocalTime();
}

// The rename that refuses to replace: true when the system did it; errno otherwise.
// EINVAL and ENOSYS mean the file system or the kernel does not offer it.
bool renameExclusive(int fd, const char* from, const char* to)
{
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    return ::renameat2(fd, from, fd, to, RENAME_NOREPLACE) == 0;
#elif defined(__APPLE__) && defined(RENAME_EXCL)
    return ::renameatx_np(fd, from, fd, to, RENAME_EXCL) == 0;
#else
    // This error is what sends rename() on to its hard-link way instead of ending as Failed.
    errno = ENOSYS;
    return false;
#endif
}

}  // namespace

RenameFolder::RenameFolder(const QByteArray& folder)
{
    // O_DIRECTORY makes the open fail for anything but a folder, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    m_fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

RenameFolder::~RenameFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

EntryDates RenameFolder::dates(const QByteArray& name) const
{
    EntryDates dates;
    if (m_fd < 0)
        return dates;
#if defined(__linux__) && defined(STATX_BTIME)
    struct statx sx
    {
    };
    if (::statx(m_fd, name.constData(), AT_SYMLINK_NOFOLLOW,
                STATX_BTIME | STATX_MTIME | STATX_ATIME, &sx) == 0) {
        dates.modified = fromTimespec(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
        dates.accessed = fromTimespec(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
        // stx_mask tells which fields the file system filled in; without the birth-time bit
        // stx_btime holds no usable date.
        dates.created = (sx.stx_mask & STATX_BTIME)
                            ? fromTimespec(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                            : dates.modified;
        return dates;
    }
#endif
    struct stat st
    {
    };
    if (::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return dates;
#if defined(__APPLE__)
    dates.modified = fromTimespec(st.st_mtimespec.tv_sec, st.st_mtimespec.tv_nsec);
    dates.accessed = fromTimespec(st.st_atimespec.tv_sec, st.st_atimespec.tv_nsec);
    dates.created = fromTimespec(st.st_birthtimespec.tv_sec, st.st_birthtimespec.tv_nsec);
#else
    dates.modified = fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    dates.accessed = fromTimespec(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    dates.created = dates.modified;
#endif
    return dates;
}

RenameOutcome RenameFolder::rename(const QByteArray& from, const QByteArray& to) const
{
    if (m_fd < 0)
        return RenameOutcome::Failed;
    if (renameExclusive(m_fd, from.constData(), to.constData()))
        return RenameOutcome::Renamed;
    // On a case-insensitive file system "a.txt" to "A.txt" lands here too, as the new name already
    // finds the old file.
    if (errno == EEXIST)
        return sameEntry(from, to) ? changeCase(from, to) : RenameOutcome::TargetExists;
    if (errno == ENOENT)
        return RenameOutcome::Missing;
    // These three errors mean that the exclusive rename is not offered; any other error is final,
    // and the fallback is not tried.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return RenameOutcome::Failed;

    // No exclusive rename here: a second name for the same inode, then the old one goes.
    if (::linkat(m_fd, from.constData(), m_fd, to.constData(), 0) != 0) {
        if (errno == EEXIST)
            return sameEntry(from, to) ? changeCase(from, to) : RenameOutcome::TargetExists;
        // Linux refuses hard links to directories, so a subfolder ends as Failed on this way.
        return errno == ENOENT ? RenameOutcome::Missing : RenameOutcome::Failed;
    }
    if (::unlinkat(m_fd, from.constData(), 0) != 0) {
        // Taking the new link away may overwrite errno, and the caller is to see why the old name
        // could not be removed.
        const int error = errno;
        ::unlinkat(m_fd, to.constData(), 0);
        errno = error;
        return RenameOutcome::Failed;
    }
    return RenameOutcome::Renamed;
}

bool RenameFolder::sameEntry(const QByteArray& from, const QByteArray& to) const
{
    struct stat a
    {
    };
    struct stat b
    {
    };
    // Inode numbers are unique only within one device, so both numbers must match. A name that
    // cannot be examined counts as a different entry.
    return ::fstatat(m_fd, from.constData(), &a, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(m_fd, to.constData(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Success of the system call does not settle the result. After "a.txt" to "A.txt" the listing
// holds only "A.txt": Renamed. With "a" and "b" as hard links of one file, "a" is still listed:
// TargetExists.
RenameOutcome RenameFolder::changeCase(const QByteArray& from, const QByteArray& to) const
{
    // Replacing the entry by itself loses nothing. Where the two names are two hard links
    // of one file the system leaves both, and so the rename did not happen.
    if (::renameat(m_fd, from.constData(), m_fd, to.constData()) != 0)
        return RenameOutcome::Failed;
    // A case-insensitive folder finds the file under either name, so its listing tells.
    return isListed(from) ? RenameOutcome::TargetExists : RenameOutcome::Renamed;
}

bool RenameFolder::isListed(const QByteArray& name) const
{
    // Opened anew because closedir() closes the descriptor it was given, which must not be m_fd; a
    // dup() would also share its read position, so a second listing would start where the first
    // one stopped.
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        // A failed fdopendir() does not take the descriptor over, so it is closed here.
        if (fd >= 0)
            ::close(fd);
        return true;
    }
    bool listed = false;
    while (const dirent* entry = ::readdir(dir)) {
        // An exact comparison of bytes, which tells "a.txt" from "A.txt" even where the file
        // system does not.
        if (name == entry->d_name) {
            listed = true;
            break;
        }
    }
    ::closedir(dir);
    return listed;
}

bool RenameFolder::modifiedTime(const QByteArray& name, qint64& nanoseconds) const
{
    struct stat st
    {
    };
    if (m_fd < 0 || ::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
#if defined(__APPLE__)
    nanoseconds = qint64(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    // Widened before the multiplication, so that a narrower time_t cannot overflow in it.
    nanoseconds = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
    return true;
}

bool RenameFolder::setModifiedTime(const QByteArray& name, qint64 nanoseconds) const
{
    if (m_fd < 0)
        return false;
    timespec times[2]{};
    // utimensat() takes the access time first and the modification time second; UTIME_OMIT leaves
    // the first untouched.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    times[1].tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    // Division rounds towards zero, so times before 1970 can leave a negative remainder, which
    // utimensat() rejects. For -1 ns, 0 s and -1 ns become -1 s and 999999999 ns.
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1000000000L;
    }
    return ::utimensat(m_fd, name.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace qrvn::platform
