/*
 * Keeps a job's outputs from landing on its inputs or on each other. Paths are compared as
 * absolute text, and inputs also by their canonical path, so a link to an input is recognised.
 * claimOutputs builds the object from the job table; after that the job asks for a free path and
 * must call claim itself for what it writes, since unclaimed records nothing.
 */
#include "inputlist/OutputClaims.h"

#include "inputlist/JobTable.h"
#include "jobs/JobStatus.h"

#include <QDir>
#include <QFileInfo>

namespace qrvn {

OutputClaims::OutputClaims(const QStringList& inputs)
{
    for (const QString& input : inputs) {
        m_inputs.insert(key(input));
        // Empty for a file that does not exist, which is then known by its absolute path alone.
        const QString canonical = QFileInfo(input).canonicalFilePath();
        if (!canonical.isEmpty())
            m_inputs.insert(canonical);
    }
}

QString OutputClaims::key(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

bool OutputClaims::isInput(const QString& path) const
{
    if (m_inputs.contains(key(path)))
        return true;
    // Catches a path spelled differently: a link "/a/l.pdf" to the listed "/b/x.pdf" counts as
    // that input.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && m_inputs.contains(canonical);
}

QString OutputClaims::unclaimed(const QString& path) const
{
    QString candidate = path;
    // Looks only at this job's own outputs, not at the inputs or the disk. With "/o/a.pdf" and
    // "/o/a_new.pdf" both claimed, "/o/a.pdf" comes back as "/o/a_new_new.pdf".
    while (m_written.contains(key(candidate))) {
        const QFileInfo info(candidate);
        const QString name = info.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A dot at the very start does not begin an extension here, so ".pdf" becomes ".pdf_new".
        const QString renamed = dot <= 0 ? name + QStringLiteral("_new")
                                         : name.left(dot) + QStringLiteral("_new") + name.mid(dot);
        candidate = info.dir().filePath(renamed);
    }
    return candidate;
}

std::optional<OutputClaims> claimOutputs(const QString& saveIn, const QString& refusal,
                                         const JobTable& table, int pathColumn, JobStatus& status,
                                         PathCells cells)
{
    if (saveIn.trimmed().isEmpty()) {
        status.addLine(refusal);
        return std::nullopt;
    }
    QStringList inputs;
    // llistcount() is the last index, hence the "<="; an empty table gives -1 and no inputs.
    for (qint64 row = 0; row <= table.llistcount(); ++row) {
        const QString path = table.cell(row, pathColumn);
        inputs << (cells == PathCells::Trimmed ? path.trimmed() : path);
    }
    return OutputClaims(inputs);
}

}  // namespace qrvn
