#include "merge/MergeJob.h"

#include "inputlist/OutputClaims.h"
#include "jobs/JobStatus.h"
#include "platform/pdf/QpdfDocument.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace qrvn {

using platform::QpdfDocument;
using platform::QpdfError;

void applyMergeMetadata(QpdfDocument& merged, QpdfDocument* first, bool keepFirst)
{
    if (keepFirst && first)
        merged.copyMetadataFrom(*first);
}

namespace {

struct Group
{
    qint64 first = 0;
    qint64 last = -1;
    QString target;
};

std::vector<Group> groupsOf(const MergeSnapshot& snapshot, const JobTable& table)
{
    const QDir folder(snapshot.bmergesavein);
    std::vector<Group> groups;
    if (table.rowCount() == 0)
        return groups;
    if (snapshot.mergeAll()) {
        groups.push_back({0, table.llistcount(), folder.filePath(snapshot.bmergefilename)});
        return groups;
    }
    const qint64 size = std::max<qint64>(snapshot.bmergeinterval, 1);
    for (qint64 start = 0; start <= table.llistcount(); start += size) {
        const QString name = table.cell(start, MergeName).trimmed();
        groups.push_back(
            {start, std::min(start + size - 1, table.llistcount()), folder.filePath(name)});
    }
    return groups;
}

// Merges one group's rows and saves them, unless no page could be taken.
void mergeGroup(const Group& group, const JobTable& table, const MergeSnapshot& snapshot,
                OutputClaims& claims, JobStatus& status)
{
    std::unique_ptr<QpdfDocument> merged = QpdfDocument::create();
    std::unique_ptr<QpdfDocument> first;
    int pages = 0;
    for (qint64 row = group.first; row <= group.last; ++row) {
        status.setNowvalue(row + 1);
        const QString name = table.cell(row, MergeName).trimmed();
        const QString path = table.cell(row, MergePath).trimmed();
        if (!QFileInfo(path).isFile()) {
            status.addLine(QStringLiteral("Skipping ") + name +
                           QStringLiteral(" as it is missing."));
            continue;
        }
        status.addLine(QStringLiteral("Merging ") + name + QStringLiteral(" "));
        QString message;
        std::unique_ptr<QpdfDocument> document =
            QpdfDocument::open(path, table.cell(row, MergePassword), nullptr, &message);
        if (!document) {
            status.addLine(QStringLiteral("Unable to Open ") + name + QStringLiteral(": ") +
                           message);
            continue;
        }
        const int count = document->pageCount();
        for (int page = 0; page < count; ++page) {
            if (merged->appendPageFrom(*document, page) == QpdfError::None)
                ++pages;
            else
                status.addLine(QStringLiteral("Unable to Merge Page %1 of ").arg(page + 1) + name +
                               QStringLiteral(": ") + merged->errorString());
        }
        if (row == group.first) {
            // The output begins as a copy of its first file: its bookmarks come along.
            merged->copyOutlinesFrom(*document);
            first = std::move(document);
        }
    }
    const QString target = claims.unclaimed(group.target);
    if (pages == 0) {
        status.addLine(QStringLiteral("Nothing to Save for ") + QFileInfo(target).fileName());
        return;
    }
    applyMergeMetadata(*merged, first.get(), snapshot.bmergemetadata);
    if (merged->write(target) != QpdfError::None) {
        status.addLine(QStringLiteral("Unable to Save ") + QFileInfo(target).fileName() +
                       QStringLiteral(": ") + merged->errorString());
        return;
    }
    claims.claim(target);
    status.addLine(QStringLiteral("Saving  ") + QFileInfo(target).fileName());
}

}  // namespace

void processmergepdfkit(const MergeSnapshot& snapshot, const JobTable& table, JobStatus& status)
{
    // Never the process's working folder.
    if (snapshot.bmergesavein.trimmed().isEmpty()) {
        status.addLine(QStringLiteral("Please Select the Save In Folder"));
        return;
    }
    QStringList inputs;
    for (qint64 row = 0; row <= table.llistcount(); ++row)
        inputs << table.cell(row, MergePath).trimmed();
    OutputClaims claims(inputs);
    for (const Group& group : groupsOf(snapshot, table)) {
        const QString target = claims.unclaimed(group.target);
        if (claims.isInput(target)) {
            status.setNowvalue(group.last + 1);
            status.addLine(QStringLiteral("Skipping ") + QFileInfo(target).fileName() +
                           QStringLiteral(" as the merged file would replace a listed file."));
            continue;
        }
        mergeGroup(group, table, snapshot, claims, status);
    }
}

}  // namespace qrvn
