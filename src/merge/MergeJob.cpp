/*
 * Runs the merge: splits the list into groups of rows, collects each group's pages and saves one
 * output per group. processmergepdfkit checks the target names and picks an OutputPages form, in
 * memory or through an external tool; mergeGroup then feeds it the rows one by one and saves the
 * result. A missing or unreadable file, or a failed save, costs a log line and the run goes on.
 * OutputClaims is shared by all groups, so names already written are known to later ones.
 */
#include "merge/MergeJob.h"

#include "inputlist/OutputClaims.h"
#include "jobs/JobStatus.h"
#include "merge/AlternativeMerge.h"
#include "merge/MergeFileName.h"
#include "merge/PartFileMerge.h"
#include "platform/metadata/Exiftool.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/pdf/QpdfReadAhead.h"
#include "platform/system/ToolLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace qrvn {

using platform::QpdfDocument;
using platform::QpdfError;

void applyMergeMetadata(QpdfDocument& merged, QpdfDocument* first, bool keepFirst)
{
    // Without a first document, as when the group's first file was missing or did not open, the
    // output keeps its own metadata.
    if (keepFirst && first)
        merged.copyMetadataFrom(*first);
}

namespace {

struct Group
{
    qint64 first = 0;
    // Inclusive, so the default of -1 with first at 0 means a group without rows.
    qint64 last = -1;
    QString name;  // the output's name as given
    QString target;
};

std::vector<Group> groupsOf(const MergeSnapshot& snapshot, const JobTable& table)
{
    const QDir folder(snapshot.bmergesavein);
    std::vector<Group> groups;
    if (table.rowCount() == 0)
        return groups;
    // One group over the whole list; llistcount() serves as the index of the last row, not as the
    // number of rows.
    if (snapshot.mergeAll()) {
        groups.push_back({0, table.llistcount(), snapshot.bmergefilename,
                          folder.filePath(snapshot.bmergefilename)});
        return groups;
    }
    // A size of 0 or less would keep the loop below from advancing.
    const qint64 size = std::max<qint64>(snapshot.bmergeinterval, 1);
    // Five rows with a size of 2 give the groups 0-1, 2-3 and 4-4: the last one is cut at the end
    // of the list. Each group is named after its first row.
    for (qint64 start = 0; start <= table.llistcount(); start += size) {
        const QString name = table.cell(start, MergeName).trimmed();
        groups.push_back(
            {start, std::min(start + size - 1, table.llistcount()), name, folder.filePath(name)});
    }
    return groups;
}

// The pages of one output as its rows are added, and their saving.
class OutputPages
{
public:
    // Virtual because processmergepdfkit deletes the derived objects through a pointer to this
    // base.
    virtual ~OutputPages() = default;
    // Adds every page of the row's file; false with the reason when it gives none.
    virtual bool add(qint64 row, const QString& path, const QString& password, const QString& name,
                     JobStatus& status, QString* error) = 0;
    // Says that row `row` will be added next or soon, so its file may be read ahead.
    virtual void expect(qint64, const QString&, const QString&) {}
    virtual bool isEmpty() const = 0;
    // Writes the output over `target` with the first file's metadata when `keepMetadata`.
    virtual bool save(const QString& target, bool keepMetadata, JobStatus& status,
                      QString* error) = 0;
};

// The live form: every page copied into a document in memory.
class InMemoryPages : public OutputPages
{
public:
    explicit InMemoryPages(qint64 firstRow) : m_firstRow(firstRow) {}
    ~InMemoryPages() override
    {
        // The read-ahead ends before the documents go, and the merged document is handed to
        // release() last.
        m_ahead.reset();
        m_first.reset();
        QpdfDocument::release(std::move(m_merged));
    }

    void expect(qint64 row, const QString& path, const QString& password) override
    {
        m_ahead->start(row, path, password);
    }

    bool add(qint64 row, const QString& path, const QString& password, const QString& name,
             JobStatus& status, QString* error) override
    {
        // Takes the file under the same row, path and password that expect() was given; a file
        // that did not open comes back without a document but with a message.
        platform::QpdfReadAhead::Opened file = m_ahead->take(row, path, password);
        std::shared_ptr<QpdfDocument> document = std::move(file.document);
        if (!document) {
            *error = file.message;
            return false;
        }
        const int count = document->pageCount();
        // Read before any page is added: the number of pages already in the output is where this
        // file's pages begin. After a file of 3 pages, the next one starts at 3.
        const int firstPage = m_merged->pageCount();
        for (int page = 0; page < count; ++page) {
            // A page that fails is logged with its number counted from 1 and left out; the file's
            // other pages are still taken and add() still succeeds.
            if (m_merged->appendPageFrom(*document, page) == QpdfError::None)
                ++m_pages;
            else
                status.addLine(QStringLiteral("Unable to Merge Page %1 of ").arg(page + 1) + name +
                               QStringLiteral(": ") + m_merged->errorString());
        }
        // Only the group's first row counts as first. When that file is missing or does not open,
        // no later file takes over its role for bookmarks and metadata.
        const bool first = row == m_firstRow;
        // The output begins as a copy of its first file: its bookmarks come along.
        if (first)
            m_merged->copyOutlinesFrom(*document);
        // Every file's links are kept, so are the destinations they name.
        if (m_merged->copyNamedDestinationsFrom(*document, firstPage, first) != QpdfError::None)
            status.addLine(QStringLiteral("Unable to Keep the Named Destinations of ") + name +
                           QStringLiteral(": ") + m_merged->errorString());
        // Must stay the last use of the document, as the move empties the pointer. The first file
        // is kept open because save() reads its metadata.
        if (first)
            m_first = std::move(document);
        return true;
    }
    // Counts pages that were really appended, so a group whose files opened but gave no page is
    // empty too.
    bool isEmpty() const override { return m_pages == 0; }
    bool save(const QString& target, bool keepMetadata, JobStatus&, QString* error) override
    {
        applyMergeMetadata(*m_merged, m_first.get(), keepMetadata);
        if (m_merged->write(target) == QpdfError::None)
            return true;
        *error = m_merged->errorString();
        return false;
    }

private:
    qint64 m_firstRow;
    // Exists from the start, so pageCount() is 0 for the first file added.
    std::unique_ptr<QpdfDocument> m_merged = QpdfDocument::create();
    std::shared_ptr<QpdfDocument> m_first;
    // The group's files, opened while the pages of earlier ones are copied here.
    std::unique_ptr<platform::QpdfReadAhead> m_ahead = std::make_unique<platform::QpdfReadAhead>();
    int m_pages = 0;
};

// The tool form: a part file grown by one tool run per row.
class PartFilePages : public OutputPages
{
public:
    // Holds the part by reference: the caller owns it, uses it for one group after another and
    // must keep it alive longer than this object.
    PartFilePages(PartFileMerge& part, QString firstPath)
        : m_part(part), m_firstPath(std::move(firstPath))
    {
    }

    bool add(qint64, const QString& path, const QString& password, const QString&, JobStatus&,
             QString* error) override
    {
        return m_part.append(path, password, error);
    }
    // Asks the part itself, so a group counts as empty as long as no tool run has produced a file.
    bool isEmpty() const override { return !m_part.hasPart(); }
    bool save(const QString& target, bool keepMetadata, JobStatus& status, QString* error) override
    {
        // The first row's file may be missing; the output is then saved without its metadata.
        if (keepMetadata && QFileInfo(m_firstPath).isFile()) {
            // The tags go into the part file before saveTo, so the target receives the finished
            // file in one step.
            const platform::Exiftool::Result copied = copyexifp(m_firstPath, m_part.partPath());
            // A failed copy is only logged and the output is saved all the same. Other outcomes, a
            // missing exiftool among them, add no line here.
            if (copied.outcome == platform::Exiftool::Outcome::Failed ||
                copied.outcome == platform::Exiftool::Outcome::Refused)
                status.addLine(QStringLiteral("Unable to Copy the Metadata of ") +
                               QFileInfo(m_firstPath).fileName() + QStringLiteral(": ") +
                               copied.message);
        }
        return m_part.saveTo(target, error);
    }

private:
    PartFileMerge& m_part;
    QString m_firstPath;
};

// Merges one group's rows and saves them, unless no page could be taken.
void mergeGroup(const Group& group, OutputPages& pages, const JobTable& table,
                const MergeSnapshot& snapshot, const MergeProfile& profile, OutputClaims& claims,
                JobStatus& status)
{
    // As many files ahead as the pool has threads.
    const qint64 ahead = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    // Runs ahead of row and is not reset, so each row is announced at most once. With 4 threads
    // and rows 0-9, row 0 announces rows 0 to 4, row 1 announces row 5, and so on up to the last
    // row.
    qint64 expected = group.first;
    for (qint64 row = group.first; row <= group.last; ++row) {
        for (; expected <= std::min(group.last, row + ahead); ++expected) {
            const QString next = table.cell(expected, MergePath).trimmed();
            // Missing files are not announced; the loop below reports them when it reaches their
            // row.
            if (QFileInfo(next).isFile())
                pages.expect(expected, next, table.cell(expected, MergePassword));
        }
        // Set before the row is looked at, so skipped rows move the progress as well.
        status.setNowvalue(row + 1);
        const QString name = table.cell(row, MergeName).trimmed();
        const QString path = table.cell(row, MergePath).trimmed();
        // Checked when the row's turn comes, as the file may have vanished since it was announced.
        if (!QFileInfo(path).isFile()) {
            status.addLine(QStringLiteral("Skipping ") + name +
                           QStringLiteral(" as it is missing."));
            continue;
        }
        status.addLine(QStringLiteral("Merging ") + name + QStringLiteral(" "));
        QString message;
        // A file that cannot be added is logged, and the group is saved from the remaining ones.
        if (!pages.add(row, path, table.cell(row, MergePassword), name, status, &message))
            status.addLine(QStringLiteral("Unable to Open ") + name + QStringLiteral(": ") +
                           message);
    }
    // Asked for from group.target as in the caller, with no claim made between the two calls.
    const QString target = claims.unclaimed(group.target);
    if (pages.isEmpty()) {
        // The log line depends on the profile, but an output without pages is not written in
        // either case.
        if (profile.reportNothingToSave)
            status.addLine(QStringLiteral("Nothing to Save for ") + QFileInfo(target).fileName());
        return;
    }
    QString message;
    if (!pages.save(target, snapshot.bmergemetadata, status, &message)) {
        status.addLine(QStringLiteral("Unable to Save ") + QFileInfo(target).fileName() +
                       QStringLiteral(": ") + message);
        return;
    }
    // Claimed only after a successful save, so the name of a failed output stays free for a later
    // group.
    claims.claim(target);
    status.addLine(QStringLiteral("Saving  ") + QFileInfo(target).fileName());
}

// A program set in the profile goes before the one found on the system. Callers ask only for an
// external tool: any value other than Qpdf is taken for the join tool.
QString toolProgram(MergeTool tool, const MergeProfile& profile)
{
    if (tool == MergeTool::Qpdf)
        return profile.qpdfProgram.isEmpty() ? platform::ToolLocator::qpdf() : profile.qpdfProgram;
    return profile.joinProgram.isEmpty() ? getpdfjoin() : profile.joinProgram;
}

}  // namespace

void processmergepdfkit(const MergeSnapshot& snapshot, const JobTable& table, JobStatus& status)
{
    processmergepdfkit(snapshot, table, status, MergeProfile());
}

void processmergepdfkit(const MergeSnapshot& snapshot, const JobTable& table, JobStatus& status,
                        const MergeProfile& profile)
{
    // The path cells are compared in trimmed form because mergeGroup trims them too before
    // opening; otherwise a listed file with stray spaces would not be recognised as an input.
    std::optional<OutputClaims> claimed =
        claimOutputs(snapshot.bmergesavein, QStringLiteral("Please Select the Save In Folder"),
                     table, MergePath, status, PathCells::Trimmed);
    if (!claimed)
        return;
    OutputClaims& claims = *claimed;
    const MergeTool tool = snapshot.mergeAll() ? profile.mergeAllTool : profile.groupsTool;
    std::unique_ptr<PartFileMerge> part;
    // With an empty list groupsOf gives no groups, so no tool is looked for and none is reported
    // missing.
    if (tool != MergeTool::InProcess && table.rowCount() > 0) {
        part = std::make_unique<PartFileMerge>(tool, toolProgram(tool, profile),
                                               profile.toolTimeoutMs);
        QString reason;
        // Tested once before the first group, so an unusable tool gives a single line and not one
        // for every row.
        if (!part->isReady(&reason)) {
            status.addLine(QStringLiteral("Unable to Merge: ") + reason);
            return;
        }
    }
    for (const Group& group : groupsOf(snapshot, table)) {
        // The name may come from a settings profile or a job file: a folder in it would
        // write outside the save-in folder.
        if (!isMergeFileName(group.name)) {
            // The group's rows are passed over without mergeGroup, so the progress jumps past
            // them: for rows 2-3 it is set to 4.
            status.setNowvalue(group.last + 1);
            status.addLine(QStringLiteral("Unable to Save ") + group.name +
                           QStringLiteral(": the name is not a file name in the Save In Folder"));
            continue;
        }
        const QString target = claims.unclaimed(group.target);
        // Tests the name after unclaimed() has settled it, since that is the one to be written;
        // saving over a listed file would destroy a source of this run.
        if (claims.isInput(target)) {
            status.setNowvalue(group.last + 1);
            status.addLine(QStringLiteral("Skipping ") + QFileInfo(target).fileName() +
                           QStringLiteral(" as the merged file would replace a listed file."));
            continue;
        }
        // Made anew for each group and gone before the next one, so at most one group's pages are
        // held at a time.
        std::unique_ptr<OutputPages> pages;
        if (part)
            pages = std::make_unique<PartFilePages>(*part,
                                                    table.cell(group.first, MergePath).trimmed());
        else
            pages = std::make_unique<InMemoryPages>(group.first);
        mergeGroup(group, *pages, table, snapshot, profile, claims, status);
    }
}

}  // namespace qrvn
