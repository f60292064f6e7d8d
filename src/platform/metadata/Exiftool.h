#pragma once

#include <QString>
#include <QStringList>

namespace qrvn::platform {

// Runs exiftool on one file from an argument list (never a shell) and puts the result in
// place atomically.
//
// exiftool writes its output into a private folder made beside the target (so the final
// rename stays on one file system), under a name of ours; only when it succeeded is that
// file given the target's permissions and renamed over the target. A failed or refused
// run leaves the target exactly as it was, and exiftool never makes an "<file>_original"
// backup, so a user's own file of that name is never touched. The target is given as an
// absolute path after "--", so no file name is read as an option, and tag assignments are
// single "-TAG=value" arguments, so a value starting with "-" stays a value.
//
// A target that is a link is refused (Refused) before anything runs: neither the link
// nor the file it points to is touched. A source may be a link; it is only read.
//
// Blocks the calling thread until exiftool ends; usable from any thread. A missing tool
// is reported as ToolMissing, which callers treat as a silent no-op.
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
};

}  // namespace qrvn::platform
