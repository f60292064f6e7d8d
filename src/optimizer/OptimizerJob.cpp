/*
 * Runs the job table one row at a time, turning a source PDF into at most one file in the save-in
 * folder. processall1 obtains the OutputClaims that its rows share, then builds a RowOptimizer per
 * row. That object picks a target name, writes it through copy or optimize, and claims the name
 * only after the write succeeded. An empty path is the failure signal on the way back up and ends
 * as a blank size cell. A problem after the result is written, such as dates that could not be
 * set, is logged but still counts as a result.
 */
#include "optimizer/OptimizerJob.h"

#include "inputlist/OutputClaims.h"
#include "jobs/JobStatus.h"
#include "optimizer/OptimizerFileSize.h"
#include "optimizer/OptimizerProgress.h"
#include "pdf/finishing/CompressPdf.h"
#include "pdf/finishing/OptimizePdf.h"
#include "pdf/finishing/PdfVersionRewrite.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/FileDates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <exception>
#include <memory>

namespace qrvn {

namespace {

using platform::QpdfDocument;

// The cell of a row that made no result in this run.
const QString NoResult = QStringLiteral(" ");

// Puts a byte copy of `source` in place of `destination`, atomically; "" or why not.
QString copyOver(const QString& source, const QString& destination)
{
    QFile input(source);
    // The source is opened before the replacement is begun, so an unreadable source never gets as
    // far as the destination.
    if (!input.open(QIODevice::ReadOnly))
        return input.errorString();
    platform::AtomicReplace output(destination);
    if (!output.open())
        return output.errorString();
    // 4 << 20 is 4,194,304 bytes, so a large PDF passes through memory 4 MiB at a time.
    constexpr qint64 Chunk = qint64(4) << 20;
    while (!input.atEnd()) {
        const QByteArray bytes = input.read(Chunk);
        // Not at the end yet nothing read means a read error. Returning here skips commit(), so a
        // truncated copy never takes the destination's place. An empty source skips the loop and
        // is committed as an empty file.
        if (bytes.isEmpty())
            return input.errorString();
        if (output.file().write(bytes) != bytes.size())
            return output.errorString();
    }
    return output.commit() ? QString() : output.errorString();
}

// Where a row's result goes: its name in `folder`, "Compressed_" + name when that is a
// listed input, "_new" added for a name this run has written already; "" when even that
// would be a listed input.
QString destinationFor(const QString& folder, const QString& name, const OutputClaims& claims)
{
    const QDir dir(folder);
    // With /in as the folder and /in/a.pdf listed, the first candidate is an input, so
    // /in/Compressed_a.pdf is tried. If that is listed too, the row gets no target and is skipped.
    QString target = claims.unclaimed(dir.filePath(name));
    if (claims.isInput(target))
        target = claims.unclaimed(dir.filePath(QStringLiteral("Compressed_") + name));
    return claims.isInput(target) ? QString() : target;
}

// One row's steps. Returns the result's path, "" when the row made none.
class RowOptimizer
{
public:
    // The snapshot and status are held by reference and must outlive the object; the path and
    // password are its own copies.
    RowOptimizer(const OptimizerSnapshot& snapshot, JobStatus& status, const QString& path,
                 const QString& password)
        : m_snapshot(snapshot), m_status(status), m_path(path), m_name(QFileInfo(path).fileName()),
          m_password(password.trimmed())
    {
    }

    QString run(OutputClaims& claims)
    {
        const platform::FileDates dates =
            m_snapshot.mretaindate ? platform::FileDates::read(m_path) : platform::FileDates{};
        if (!QFileInfo(m_path).isFile()) {
            m_status.addLine(m_name + QStringLiteral(" Not Found"));
            return {};
        }
        m_status.addLine(QStringLiteral("Compressing ") + m_name);
        if (!QDir().mkpath(m_snapshot.msavein)) {
            m_status.addLine(QStringLiteral("Unable to Create the Folder ") + m_snapshot.msavein);
            return {};
        }
        // Chosen before anything is written, because both branches below replace whatever file
        // stands at the target.
        const QString target = destinationFor(m_snapshot.msavein, m_name, claims);
        if (target.isEmpty()) {
            m_status.addLine(
                QStringLiteral("Skipping ") + m_name +
                QStringLiteral(" as its compressed copy would replace a listed file."));
            return {};
        }
        const bool written = m_snapshot.mquality < 1 ? copy(target) : optimize(target);
        if (!written)
            return {};
        // Claimed only after a successful write, so a failed row leaves its name free for a later
        // row with the same file name.
        claims.claim(target);
        // Dates come last: the steps above, the version rewrite included, write the target and
        // would give it a new modification time.
        if (m_snapshot.mretaindate) {
            if (!platform::FileDates::setModified(target, dates.modified))
                m_status.addLine(QStringLiteral("Unable to Keep the Dates of ") + m_name);
            // Where the file system keeps a settable creation date, the result takes it.
            platform::FileDates::setCreated(target, dates.created);
        }
        return target;
    }

private:
    // Level below 1: the source as it is, with the chosen version in its header.
    bool copy(const QString& target)
    {
        const QString error = copyOver(m_path, target);
        if (!error.isEmpty()) {
            failSaving(target, error);
            return false;
        }
        rewriteVersion(target, {});
        return true;
    }

    // Takes up to three files: the source, a temporary compressed one and the target. `input`
    // names whichever of the first two OptimizePDF should read. Returns false only when the source
    // cannot be opened or OptimizePDF fails; later problems are logged and the target stands.
    bool optimize(const QString& target)
    {
        QString message;
        std::unique_ptr<QpdfDocument> source =
            QpdfDocument::open(m_path, m_password, nullptr, &message);
        if (!source) {
            m_status.addLine(QStringLiteral("Unable to Open ") + m_name + QStringLiteral(": ") +
                             message);
            return false;
        }
        const QString version = source->version();
        const bool encrypted = source->isEncrypted();
        // Only the version and the encryption flag are needed from this first look, so the
        // document is released before the steps below open the same path again.
        source.reset();

        const QString level = QString::number(m_snapshot.mquality);
        // Stays the source unless compression really produced a smaller file, so a failed or
        // gainless compression still goes on to the optimisation.
        QString input = m_path;
        // The compressed intermediate: a file of this run's own, beside the result.
        QTemporaryFile compressed(
            QDir(m_snapshot.msavein).filePath(QStringLiteral(".qrvn-XXXXXX.pdf")));
        if (m_snapshot.mquality >= 6) {
            if (!compressed.open()) {
                m_status.addLine(QStringLiteral("Unable to Compress ") + m_name +
                                 QStringLiteral(": ") + compressed.errorString());
            } else {
                // Closing keeps the name reserved and the file on disk until `compressed` is
                // destroyed at the end of this method. The handle is let go because compresspdf
                // replaces the file by name.
                compressed.close();
                // The final true tells compresspdf to keep its source. With false it would delete
                // or move the user's original once it was done. The row's one password serves as
                // both owner and user password.
                const CompressOutcome outcome =
                    compresspdf(m_path, compressed.fileName(), compressionLevelOf(level),
                                m_password, m_password, true);
                if (outcome.result == CompressResult::Compressed)
                    input = compressed.fileName();
                else if (outcome.result == CompressResult::Failed)
                    m_status.addLine(QStringLiteral("Unable to Compress ") + m_name +
                                     QStringLiteral(": ") + outcome.error);
            }
        }

        const QString error =
            OptimizePDF(input, pdfVersionForChoice(m_snapshot.mpdfversionnumber1, version),
                        m_password, level, target);
        if (!error.isEmpty()) {
            m_status.addLine(QStringLiteral("Unable to Optimize ") + m_name + QStringLiteral(": ") +
                             error);
            return false;
        }
        // The smaller file is kept: the optimisation's input when it was smaller.
        if (QFileInfo(input).size() < QFileInfo(target).size()) {
            const QString copyError = copyOver(input, target);
            if (copyError.isEmpty())
                rewriteVersion(target, version);
            else
                failSaving(target, copyError);
        }
        // Checked on the finished target, after any copy has replaced it, so the test covers
        // whichever of the two files was kept.
        if (encrypted) {
            const std::unique_ptr<QpdfDocument> result = QpdfDocument::open(target, m_password);
            if (!result || !result->isEncrypted())
                m_status.addLine(QStringLiteral("The Encryption of ") + m_name +
                                 QStringLiteral(" was Dropped"));
        }
        return true;
    }

    // Choice 0 leaves the header untouched. A failed rewrite is only logged, since the document
    // itself has already been saved.
    void rewriteVersion(const QString& target, const QString& version)
    {
        if (m_snapshot.mpdfversionnumber1 >= 1 &&
            !perlpdfversionoptimize(target, m_snapshot.mpdfversionnumber1, version))
            m_status.addLine(QStringLiteral("Unable to Write the PDF Version of ") +
                             QFileInfo(target).fileName());
    }

    void failSaving(const QString& target, const QString& error)
    {
        m_status.addLine(QStringLiteral("Unable to Save ") + QFileInfo(target).fileName() +
                         QStringLiteral(": ") + error);
    }

    const OptimizerSnapshot& m_snapshot;
    JobStatus& m_status;
    const QString m_path;
    const QString m_name;
    const QString m_password;
};

}  // namespace

void processall1(const OptimizerSnapshot& snapshot, const JobTable& table, JobStatus& status,
                 OptimizerProgress& progress)
{
    std::optional<OutputClaims> claimed =
        claimOutputs(snapshot.msavein, QStringLiteral("Please Select A Folder to Save the PDFs In"),
                     table, OptimizerPath, status);
    // Without claims there is no safeguard for the listed inputs, so no row is started.
    if (!claimed)
        return;
    OutputClaims& claims = *claimed;
    // The bound is inclusive: llistcount() is used as the index of the last row, not as the number
    // of rows.
    for (qint64 row = 0; row <= table.llistcount(); ++row) {
        if (status.pleasestop())
            break;
        status.setNowvalue(row);
        const QString path = table.cell(row, OptimizerPath);
        QString result;
        // The try sits inside the loop so that an exception ends one row only. `result` is then
        // still empty, and the row is reported below like any other failure.
        try {
            result = RowOptimizer(snapshot, status, path, table.cell(row, OptimizerPassword))
                         .run(claims);
        } catch (const std::exception& e) {
            status.addLine(QStringLiteral("Unable to Compress ") + QFileInfo(path).fileName() +
                           QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
        }
        // Reached for failed rows as well, which resets their size cell. Rows left over after a
        // stop request are not reported.
        progress.finishRow(row, result.isEmpty() ? NoResult : getfilesize(result));
    }
}

}  // namespace qrvn
