#pragma once

#include <QLocale>
#include <QString>

#include <vector>

namespace qrvn {

class ConversionList;

// One file of the page-count audit: a copy of a "Control Center" list row.
struct AuditRow
{
    QString fileName;   // "Filenames"
    QString folder;     // "File Path": the file's folder, no "/" at the end
    QString pageCount;  // "No of Pages", as counted when the row was added
    QString password;   // the row's unlock password, empty for most files
};

// What one audit run reads: the job table and the report's path, by value.
struct AuditJob
{
    std::vector<AuditRow> acountlist;
    QString countfilename;  // the report to write (replaced when it exists)
    QLocale locale;         // for the report's date-time texts

    // The job table of `list`'s rows, in list order.
    static std::vector<AuditRow> rowsOf(const ConversionList& list);
};

}  // namespace qrvn
