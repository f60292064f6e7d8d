#pragma once

#include <QString>

#include <memory>

class QFile;

namespace qrvn::platform {

// Replacing a file by a new version made in the same folder, so that the final rename is
// atomic: a reader sees either the old file or the complete new one.
//
// The name itself is replaced, never what it points to: a symbolic link at the target is
// replaced by the new file, and the file the link named (possibly outside the folder) is
// left as it was. The new file gets the permissions of the regular file it replaces, or
// those of any new file (0666 less the process's umask) when there was none (or a link).
//
// One AtomicReplace writes one new version, on one thread at a time:
//
//     AtomicReplace output(path);
//     if (!output.open() || !write(output.file()) || !output.commit())
//         report(output.errorString()); // the target is as it was, no temporary file left
//
// The temporary file is private (mode 0600) while it is written. Its name is short
// (".qrvn-" and six random characters), so a target of the longest name the file system
// takes still has one. It holds an advisory lock (flock) while it is open, which tells it
// from a leftover: the first open() in a folder in a process removes the leftovers there
// (removeLeftoverTemporaries).
//
// A write to file() writes every byte or fails with the system's reason (a short write
// on a full disk is not taken for success); commit() also fails when the data cannot be
// synced to the disk.
class AtomicReplace
{
public:
    explicit AtomicReplace(const QString& target);
    // Removes the temporary file unless commit() succeeded.
    ~AtomicReplace();
    AtomicReplace(const AtomicReplace&) = delete;
    AtomicReplace& operator=(const AtomicReplace&) = delete;

    // Creates the temporary file in the target's folder and opens it for writing. False
    // when the folder is missing or not writable, or when the target is a folder (a link
    // to a folder is replaced like any link). Discards a temporary file opened before.
    bool open();

    // The open temporary file, from a successful open() until commit() or discard(). A
    // writer that writes the file by name (libtiff) writes temporaryPath() instead and
    // closes its own handle before commit(); file() stays open.
    QFile& file();
    QString temporaryPath() const;
    QString targetPath() const { return m_target; }

    // Flushes, syncs to disk and closes the temporary file, gives it its permissions and
    // renames it over the target. On failure (a write error, the rename refused) the
    // temporary file is removed and the target is left as it was.
    bool commit();

    // Removes the temporary file; the target is left as it was.
    void discard();

    // Why open() or commit() failed, or, after a write to file() failed, why that did.
    QString errorString() const;

private:
    class TemporaryFile;

    bool fail(const QString& reason);

    QString m_target;
    std::unique_ptr<TemporaryFile> m_temp;
    QString m_error;
};

// Removes from `folder` the temporary files a crashed or killed run of this program left:
// regular files named ".qrvn-" and six letters or digits (with a plain suffix or none),
// last changed more than `ageSeconds` ago and not locked by a writer. Links, folders and other
// names are left alone. Returns the count removed.
int removeLeftoverTemporaries(const QString& folder, qint64 ageSeconds = 24 * 60 * 60);

// ".ext" of `path` when its extension is plain (1 to 10 letters or digits), else "".
// Names made from it carry the file's kind without anything of a user's name that a
// tool could read as a pattern.
QString plainSuffix(const QString& path);

// Gives `replacement` its permissions as AtomicReplace does (those of `target` when that
// is a regular file, else a new file's) and renames it over `target`, replacing a link
// there rather than what it points to. False (errno set, the target as it was) when the
// rename fails. Both must be in one folder.
bool replaceFile(const QString& replacement, const QString& target);

// Puts a copy of the file `source` (which may be in another folder or file system) in place
// of `target` as AtomicReplace does. False with the reason in *error, the target as it was.
bool replaceWithCopy(const QString& source, const QString& target, QString* error);

}  // namespace qrvn::platform
