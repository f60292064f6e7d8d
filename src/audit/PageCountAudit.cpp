/*
 * Builds the page-count report row by row into a temporary file that replaces the target at the
 * end. For each row the file is looked up, its pages are counted and a CSV line is written; a file
 * that is missing or unreadable costs its row and a status line, not the run. One set of worker
 * resources serves all rows.
 */
#include "audit/PageCountAudit.h"

#include "audit/AuditFileType.h"
#include "audit/AuditReport.h"
#include "audit/ColorCount.h"
#include "audit/FileSizeText.h"
#include "engine/context/WorkerResources.h"
#include "jobs/JobStatus.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/FileDates.h"

#include <QFile>
#include <QFileInfo>

namespace qrvn {

namespace {

QString writeFailedLine(const QString& path, const QString& reason)
{
    return QStringLiteral("Unable to Write the Page Count Audit File ") + path +
           QStringLiteral(": ") + reason;
}

}  // namespace

bool thewholeauditcountprocess(const AuditJob& job, JobStatus& status)
{
    // Not QSaveFile: its commit can take a failed last flush for success.
    platform::AtomicReplace report(job.countfilename);
    if (!report.open()) {
        status.addLine(writeFailedLine(job.countfilename, report.errorString()));
        return false;
    }
    report.file().write(AuditReport::csvLine(AuditReport::headerFields()));

    WorkerResources resources;
    // An empty list makes this -1, so the loop is skipped and a report with just the header is
    // committed.
    const qint64 last = qint64(job.acountlist.size()) - 1;
    for (qint64 r = 0; r <= last; ++r) {
        if (status.pleasestop()) {
            report.discard();
            return false;
        }
        // Six rows report 2, 5 and 6. This comes before the file is looked at, so skipped rows
        // advance the counter too.
        if (r % 3 == 1 || r == last)
            status.setNowvalue(r + 1);
        const AuditRow& row = job.acountlist[size_t(r)];
        const QString path = row.folder + u'/' + row.fileName;
        const QFileInfo info(path);
        // A folder bearing the row's name is treated as missing.
        if (!info.exists() || info.isDir()) {
            status.addLine(path + QStringLiteral(" Not Found"));
            continue;
        }
        // A file of unknown type passes this step with zero counts and gets its line.
        const std::optional<colorcount> count = getfilecolorcount(path, row.password, resources);
        if (!count) {
            status.addLine(QStringLiteral("Unable to Open ") + path);
            continue;
        }
        const platform::FileDates dates = platform::FileDates::read(path);
        report.file().write(AuditReport::csvLine({
            row.fileName,
            row.pageCount,
            QString::number(count->cmyk),
            QString::number(count->gray),
            formatfilesize(info.size()),
            auditFileTypeText(auditFileType(path)),
            AuditReport::dateTimeText(info.lastModified(), job.locale),
            AuditReport::dateTimeText(info.lastRead(), job.locale),
            AuditReport::dateTimeText(dates.created, job.locale),
            path,
        }));
    }
    if (!report.commit()) {
        status.addLine(writeFailedLine(job.countfilename, report.errorString()));
        return false;
    }
    status.addLine(QStringLiteral("Audit Count Completed. The Page Count Audit File is saved as ") +
                   job.countfilename);
    return true;
}

}  // namespace qrvn
