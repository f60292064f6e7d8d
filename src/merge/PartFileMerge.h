#pragma once

#include "merge/MergeProfile.h"

#include <QString>
#include <QTemporaryDir>

namespace qrvn {

// The working files of an output that an external tool grows one file at a time: the part
// file ("qvrpartfile.pdf", the pages merged so far) and the tool's result
// ("qvrtempmerge.pdf"), both in a private temporary folder (mode 0700) of this object,
// removed with it, so no other program or run meets them. Each run of the tool rewrites the
// whole part; a run that fails or does not end in time leaves the part as it was.
//
// One object per run, used by one thread.
class PartFileMerge
{
public:
    // `program`: the tool's absolute path; one that names no executable file is missing.
    // `tool` is Qpdf or JoinTool.
    PartFileMerge(MergeTool tool, QString program, int timeoutMs);

    // Whether the private folder could be made and the tool is there; the reason otherwise.
    bool isReady(QString* reason) const;

    // Adds every page of `input` after those merged so far, opening it with `password`
    // ("" for none). False with the reason (the tool's own error line, the time limit) when
    // the tool gave no result.
    bool append(const QString& input, const QString& password, QString* error);

    bool hasPart() const;
    QString partPath() const { return m_partPath; }

    // Writes the part over `target` (a temporary file in the target's folder renamed over
    // it) and starts the next output from nothing. False with the reason, the target as it
    // was; the part is dropped either way.
    bool saveTo(const QString& target, QString* error);

private:
    QStringList arguments(const QString& input, const QString& passwordArgument) const;

    MergeTool m_tool;
    QString m_program;
    int m_timeoutMs;
    QTemporaryDir m_folder;
    QString m_partPath;
    QString m_mergedPath;
};

}  // namespace qrvn
