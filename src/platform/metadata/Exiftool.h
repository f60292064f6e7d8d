#pragma once

#include <QString>
#include <QStringList>

namespace qrvn::platform {

class ExiftoolPool;

// Runs exiftool on one file and puts the result in place atomically.
//
// exiftool writes its output into a private folder made beside the target (so the final
// rename stays on one file system), under a name of ours; only when it succeeded is that
// file given the target's permissions and renamed over the target. A failed or refused
// run leaves the target exactly as it was, and exiftool never makes an "<file>_original"
// backup, so a user's own file of that name is never touched. exiftool sees the target
// and the source only through links of ours with plain names in that folder, so no file
// name is read as an option or a name pattern; tag assignments are single "-TAG=value"
// arguments, so a value starting with "-" stays a value, and the arguments reach exiftool
// as lines of its standard input (see ExiftoolSession), never through a shell.
//
// A target that is a link is refused (Refused) before anything runs: neither the link
// nor the file it points to is touched. A source may be a link; it is only read.
// A target whose disk cannot hold one more copy of it fails before anything runs.
//
// Each call runs one command: in a session of `pool` when the object was made with one
// (the run's exiftool, started once for many files), else in an exiftool started for the
// call and ended after it. Blocks the calling thread until exiftool has answered; usable
// from any thread. A missing tool is reported as ToolMissing, which callers treat as a
// silent no-op.
class Exiftool
{
public:
    enum class Outcome { Written, Failed, ToolMissing, Refused };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString message;  // exiftool's error output or our reason, for logs
        bool written() const { return outcome == Outcome::Written; }
    };

    // The tool ToolLocator::exiftool() finds (empty when there is none).
    Exiftool();
    // A given program; an empty path means the tool is missing.
    explicit Exiftool(QString program);
    // The pool's program, run in the pool's sessions; the pool must outlive the object.
    explicit Exiftool(ExiftoolPool& pool);

    bool isAvailable() const { return !m_program.isEmpty(); }
    const QString& program() const { return m_program; }

    // Writes the assignments, each "-TAG=value" (one argument each, in order), into
    // `target`.
    Result writeTags(const QString& target, const QStringList& assignments) const;

    // Copies every tag exiftool can write from `source` into `target` ("-TagsFromFile").
    // exiftool reads "%d", "%f" and "%e" in a source name as codes for parts of the
    // target's name; the source is therefore handed over through a link of ours with a
    // plain name, so a source called "a%f.jpg" gives its own tags. A missing source
    // fails and leaves the target as it was.
    Result copyTags(const QString& source, const QString& target) const;

    // Deletes every tag exiftool can delete from `target` ("-all=").
    Result removeAllTags(const QString& target) const;

private:
    // Runs exiftool with `options` (before the output option) on `target`; `source`,
    // when not empty, is linked into the private folder as the -TagsFromFile file.
    Result rewrite(const QString& target, const QStringList& options, const QString& source) const;

    QString m_program;
    ExiftoolPool* m_pool = nullptr;
};

}  // namespace qrvn::platform
