/*
 * Finishes one output PDF: builds its document information and passwords from the job-wide options
 * and a job-table row, saves it, compresses it in place and sets its header version. The steps
 * share one destination path, so their order counts: the compression may replace the whole file,
 * and the version is therefore written last. A failed save ends the call, while failures of the
 * two later steps are gathered into one returned text.
 */
#include "pdf/finishing/EncryptSavePdf.h"

#include "choices/ChoiceRows.h"
#include "inputlist/JobTable.h"
#include "pdf/finishing/CompressPdf.h"
#include "pdf/finishing/PdfVersionRewrite.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/system/AppInfo.h"

#include <QStringList>

namespace qrvn {

namespace {

platform::QpdfInfo outputInfo(const PdfFinishingOptions& options, const JobTable& table, qint64 row,
                              bool merge)
{
    platform::QpdfInfo info;
    info.producer = platform::AppInfo::name();
    // Job-wide values are taken as they stand, untrimmed, and the row is not read at all.
    if (merge || options.useForAllMeta) {
        info.title = options.title;
        info.author = options.author;
        info.subject = options.subject;
        info.keywords = options.keywords;
        info.creator = options.creator;
        return info;
    }
    info.title = table.cell(row, JobTable::Title).trimmed();
    info.author = table.cell(row, JobTable::Author).trimmed();
    info.subject = table.cell(row, JobTable::Subject).trimmed();
    // Keywords are kept as typed, blanks after the commas included.
    info.keywords = table.cell(row, JobTable::Keywords);
    info.creator = table.cell(row, JobTable::Creator).trimmed();
    // Tested after trimming, so a cell of blanks also falls back to the job-wide creator. The
    // other fields have no such fallback: an empty title cell leaves the title empty even when
    // options.title is set.
    if (info.creator.isEmpty())
        info.creator = options.creator;
    return info;
}

}  // namespace

PasswordSource passwordSourceOf(const QString& option)
{
    // The position in this list is what links a text to its enumerator, so the order must match
    // PasswordSource.
    return choiceAt(option,
                    {QStringLiteral("None"), QStringLiteral("Use Original Passwords"),
                     QStringLiteral("Use Default Passwords"),
                     QStringLiteral("Use Per File Entry Passwords")},
                    PasswordSource::None);
}

PdfPasswords outputPasswords(const PdfFinishingOptions& options, const JobTable& table, qint64 row)
{
    PdfPasswords passwords;
    switch (options.passwordSource) {
    case PasswordSource::None:
        break;
    case PasswordSource::Original:
        // One cell serves as both passwords, the same cell PdfRun opens the row's input with. For
        // a merged output PdfRun passes row 0, so the first row decides.
        passwords.user = passwords.owner = table.cell(row, JobTable::Password);
        break;
    case PasswordSource::Default:
        passwords.user = options.defaultUserPassword;
        passwords.owner = options.defaultOwnerPassword;
        break;
    case PasswordSource::PerFile:
        passwords.user = table.cell(row, JobTable::UserPassword);
        passwords.owner = table.cell(row, JobTable::MasterPassword);
        break;
    }
    // Trimming comes before the test below, so an owner password of blanks counts as missing: user
    // " ab " with owner "  " gives "ab" for both. An owner password alone leaves the user password
    // empty.
    passwords.user = passwords.user.trimmed();
    passwords.owner = passwords.owner.trimmed();
    if (!passwords.user.isEmpty() && passwords.owner.isEmpty())
        passwords.owner = passwords.user;
    return passwords;
}

QString encryptsavepdf(platform::QpdfDocument& document, const QString& destination,
                       const PdfFinishingOptions& options, const JobTable& table, qint64 row,
                       bool merge, const QString& sourceVersion)
{
    const PdfPasswords passwords = outputPasswords(options, table, row);
    const QStringList dateKeys{QStringLiteral("CreationDate"), QStringLiteral("ModDate")};
    // Read before setInfo() replaces the information; a null entry means there is no date to put
    // back.
    QStringList dates;
    for (const QString& key : dateKeys)
        dates.append(options.keepDocumentDates ? document.infoText(key) : QString());
    document.setInfo(outputInfo(options, table, row, merge));
    for (qsizetype i = 0; i < dateKeys.size(); ++i) {
        if (!dates.at(i).isNull())
            document.setInfoText(dateKeys.at(i), dates.at(i));
    }

    platform::QpdfWriteOptions write;
    // Testing the owner password is enough, as outputPasswords() never returns a user password
    // without one.
    write.encrypt = !passwords.owner.isEmpty();
    write.userPassword = passwords.user;
    write.ownerPassword = passwords.owner;
    write.allowCopy = options.allowCopy;
    write.allowPrint = options.allowPrint;
    write.allowAnnotation = options.allowAnnotation;
    if (document.write(destination, write) != platform::QpdfError::None)
        return QStringLiteral("Unable to Save ") + destination + QStringLiteral(": ") +
               document.errorString();

    // The uncompressed file stays the output whatever the compression does. A file in the
    // clear is compressed from the document in memory; an encrypted one is read back, unless
    // the level can change none of its pictures.
    const CompressOutcome compressed =
        !write.encrypt ? compressWritten(document, destination, options.compressionLevel)
        : compressionMayGain(document, options.compressionLevel)
            ? compresspdf(destination, destination, options.compressionLevel, passwords.owner,
                          passwords.user, false)
            : CompressOutcome{CompressResult::NoGain, {}};
    // NoGain is a normal outcome and gives no message.
    QString problem = compressed.result == CompressResult::Failed
                          ? QStringLiteral("Unable to Compress ") + destination +
                                QStringLiteral(": ") + compressed.error
                          : QString();
    // Runs after a failed compression too, because the saved file is still there to be given its
    // version.
    if (!perlpdfversionoptimize(destination, options.versionIndex, sourceVersion)) {
        if (!problem.isEmpty())
            problem += QStringLiteral("; ");
        problem += destination + QStringLiteral(": the PDF version could not be written");
    }
    return problem;
}

}  // namespace qrvn
