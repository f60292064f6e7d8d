#pragma once

#include <QString>

#include <vector>

namespace qrvn {

class JobStatus;

// One row of the renaming job table, copied from the rename list when a run starts.
struct RenameJobRow
{
    QString oldName;  // the name the row was listed under
    QString newName;  // the whole new name, extension included
    QString path;     // the file's full path when it was listed
};

// The renaming job: gives each listed file its new name inside its own folder. Runs on
// the worker thread and touches only its job table, the status and the listed files.
//
// Rows are done in list order. A row is renamed only when its new name is one entry name
// (validName) and no entry of that name is in the folder: nothing is ever replaced, moved
// out of its folder or copied. A symbolic link is renamed itself. The file keeps its own
// dates; a modification date the rename changed is set back. Every row that is not
// renamed gets one log line saying why; a new name equal to the old one is left alone and
// counts as done. The row counter goes up once each row is finished.
class RenameJob
{
public:
    RenameJob(const std::vector<RenameJobRow>& thelist, JobStatus& status)
        : m_thelist(thelist), m_status(status)
    {
    }

    // Works through every row; returns how many were not renamed.
    qint64 DoNameChange();

    // Why `name` cannot be a new name ("" when it can): it must be one entry of a folder,
    // so not empty, not "." or "..", without "/" or NUL, at most 255 bytes in UTF-8.
    static QString invalidNameReason(const QString& name);
    static bool validName(const QString& name) { return invalidNameReason(name).isEmpty(); }

    // The run's closing line: "All Files have been renamed", or how many were not.
    static QString closingLine(qint64 notRenamed);

private:
    const std::vector<RenameJobRow>& m_thelist;
    JobStatus& m_status;
};

}  // namespace qrvn
