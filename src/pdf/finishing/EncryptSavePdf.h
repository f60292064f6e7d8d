#pragma once

#include <QString>

namespace qrvn {

class JobTable;

namespace platform {
class QpdfDocument;
}

// The password options of `pdfpasswordoptions`, in its row order: "None", "Use Original
// Passwords", "Use Default Passwords", "Use Per File Entry Passwords". Any other text is
// None. Pure function, any thread.
enum class PasswordSource { None, Original, Default, PerFile };
PasswordSource passwordSourceOf(const QString& option);

// The job-wide finishing settings of a run's output PDFs (a copy of the run's snapshot).
struct PdfFinishingOptions
{
    PasswordSource passwordSource = PasswordSource::None;
    QString defaultUserPassword;  // for PasswordSource::Default
    QString defaultOwnerPassword;
    bool allowCopy = false;
    bool allowPrint = false;
    bool allowAnnotation = false;  // adding annotations and filling in forms
    bool useForAllMeta = false;    // every output takes the job-wide metadata below
    QString title;
    QString author;
    QString subject;
    QString keywords;          // separated by ","
    QString creator;           // the creator of an output whose row names none
    int compressionLevel = 0;  // 1 .. 9 (compresspdf)
    qint64 versionIndex = 0;   // the version choice, 0 "As Is" .. 14 "PDF/A 3u"
    // The document's own "CreationDate" and "ModDate" entries, as they stand when
    // encryptsavepdf is called, stay in its information beside the texts it writes.
    bool keepDocumentDates = false;
};

// The user and owner passwords an output of job-table row `row` gets: by the password
// option, trimmed; a user password without an owner password is the owner password too.
// Both empty means the output is written in the clear.
struct PdfPasswords
{
    QString user;
    QString owner;
};
PdfPasswords outputPasswords(const PdfFinishingOptions& options, const JobTable& table, qint64 row);

// `encryptsavepdf`: finishes and writes `document` to `destination` (replaced when it
// exists):
//  - the document information is replaced whole: title, author, subject, keywords and
//    creator from row `row` of `table` (its creator, else the job-wide one), or the
//    job-wide values when `merge` is set or the options say so; producer "Quorvane" (and
//    the document's own dates when the options keep them). The
//    catalog's XMP metadata go, and the file is written whole, so nothing of the old
//    values can be recovered from it;
//  - with an owner password (see outputPasswords) the file is encrypted with AES-128
//    (revision 4), copying, printing and annotating as the options allow; an empty user password
//    gives a file that opens without one, guarded by the owner password only;
//  - it is compressed by `compresspdf` at the options' level (kept only when smaller, the
//    encryption kept);
//  - its header is given the version choice's version, `sourceVersion` ("1.4" for a
//    picture input) for "As Is", touching only the header's bytes.
// Everything happens in memory; the destination is replaced atomically, and no password
// reaches a command line or a log.
//
// Returns "" on success, else the caller's log line, naming the destination and the reason:
// a write that failed leaves the destination as it was; a compression or version step that
// failed leaves the finished, uncompressed file in place. Worker thread; the document is
// the caller's and is changed (its information) by the call.
QString encryptsavepdf(platform::QpdfDocument& document, const QString& destination,
                       const PdfFinishingOptions& options, const JobTable& table, qint64 row,
                       bool merge, const QString& sourceVersion);

}  // namespace qrvn
