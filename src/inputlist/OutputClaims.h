#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qrvn {

class JobStatus;
class JobTable;

// The outputs a tool job (merger, Bates) has written and the inputs it must never replace.
// One job's own, on its worker thread.
class OutputClaims
{
public:
    // `inputs`: the full paths of the job table's files.
    explicit OutputClaims(const QStringList& inputs);

    // Whether `path` names a listed input (the same file, or the same absolute path).
    bool isInput(const QString& path) const;
    // `path`, or, when this job has written that path already, the path with "_new"
    // before its extension, as often as needed until it is one not written yet.
    QString unclaimed(const QString& path) const;
    // Marks `path` as written by this job.
    void claim(const QString& path) { m_written.insert(key(path)); }

private:
    static QString key(const QString& path);

    QSet<QString> m_inputs;
    QSet<QString> m_written;
};

// How a job reads its table's path cells: as listed, or trimmed of surrounding blanks.
enum class PathCells { AsListed, Trimmed };

// The prologue of a tool job: a blank `saveIn` is refused with the line `refusal` on the
// job's log and no claims (a job never writes into the process's working folder); else the
// claims with column `pathColumn` of every row of `table` as the inputs.
std::optional<OutputClaims> claimOutputs(const QString& saveIn, const QString& refusal,
                                         const JobTable& table, int pathColumn, JobStatus& status,
                                         PathCells cells = PathCells::AsListed);

}  // namespace qrvn
