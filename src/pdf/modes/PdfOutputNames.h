#pragma once

#include "engine/context/ConversionSnapshot.h"
#include "inputlist/JobTable.h"

#include <QSet>
#include <QString>

#include <functional>

namespace qrvn {

// Names and folders of one PDF run's outputs. No output replaces an input of the run or an
// output the run named before: such a name gets "_new" before its extension until it is
// free. A mirrored folder ("Keep Tree Structure") is the input's folder relative to its
// base folder, placed under the save-in folder; one that would leave the save-in folder
// (an input outside its base folder) falls back to the save-in folder, with a log line.
// Folders are created with their missing parents; a failure is logged ("Unable to Create
// Folder ...") and left to the write, which then fails and is logged in turn.
//
// One object per run, on the run's driver thread; it reads the file system.
class PdfOutputNames
{
public:
    // `log` takes the lines naming reports (a folder not created, a mirror falling back).
    using Log = std::function<void(const QString&)>;
    PdfOutputNames(const ConversionSnapshot& snapshot, const JobTable& table, Log log);

    // Whether an input is named like the merged file ("n_" then goes before its name).
    bool clash() const { return m_clash; }
    // The merged file's path in the save-in folder.
    QString mergeOutput();
    // The path of "Extract One File to One PDF File"'s output of `row`: the input's name
    // without its last extension + ".pdf".
    QString oneFileOutput(qint64 row);
    // The path of the per-page output of page `pageNumber`, the `running`-th page listed
    // for `row`: the name pattern filled in + ".pdf", in the row's folder or its own
    // sub-folder named after the input.
    QString pageOutput(qint64 row, qint64 pageNumber, qint64 running);

    // The folder an extract-mode output of `row` goes to (created).
    QString rowFolder(qint64 row);

private:
    QString claim(const QString& folder, const QString& name);
    void ensureFolder(const QString& path);

    const ConversionSnapshot& m_snapshot;
    const JobTable& m_table;
    Log m_log;
    bool m_clash = false;
    QSet<QString> m_inputs;
    QSet<QString> m_outputs;
};

}  // namespace qrvn
