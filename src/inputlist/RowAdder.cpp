/*
 * Turns files into conversion-list rows. rowsFor() sorts the files, then reads them chunk by chunk
 * on pool threads, each with a short-lived adder whose prompt cancels every request. Back on the
 * calling thread it walks the results in order and runs rowFor() again, now with the real prompt,
 * for each PDF that had asked for a password. rowFor() picks the reading route from the end of the
 * name and leaves PDFs to readPdf(). m_readerFailed carries a failed read out of readPdf(), and
 * rowsFor() turns it into the names in notCounted().
 */
#include "inputlist/RowAdder.h"

#include "inputlist/PageRange.h"
#include "inputlist/PasswordPrompt.h"
#include "platform/image/TiffDescription.h"
#include "platform/pdf/PageCounter.h"
#include "platform/pdf/PdfInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace qrvn {

namespace {

enum class FileClass { Tiff, Pdf, Other };

FileClass fileClassOf(const QString& name)
{
    const auto endsWith = [&](const char* suffix) {
        return name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
    };
    // Both endings are tested because "scan.tiff" does not end in ".tif".
    if (endsWith(".tif") || endsWith(".tiff"))
        return FileClass::Tiff;
    if (endsWith(".pdf"))
        return FileClass::Pdf;
    return FileClass::Other;  // pictures and anything else: one page, not read
}

void takeInfo(const platform::PdfInfo& info, ListRow& row)
{
    row.title = info.title;
    row.subject = info.subject;
    row.keywords = info.keywords;
    row.author = info.author;
}

}  // namespace

void RowAdder::sortByPath(std::vector<FilePair>& pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(), [](const FilePair& a, const FilePair& b) {
        // Case decides only between paths that are otherwise equal: "/a/B.pdf" comes after
        // "/a/a.pdf", while "/a/A.pdf" comes before "/a/a.pdf". Without this second comparison,
        // such a pair would keep whatever order it was handed in.
        const int folded = a.path.compare(b.path, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.path.compare(b.path, Qt::CaseSensitive) < 0;
    });
}

bool RowAdder::readPdf(const QString& path, ListRow& row, const Options& options)
{
    const platform::PageCount count = platform::countPages(path);
    // Recorded before the early returns, so rowsFor() can tell a failed reader from a file that
    // simply gives no row.
    m_readerFailed = count.readerFailed;
    if (!count.locked) {
        if (count.pages < 1)
            return false;
        row.pageCount = count.pages;
        row.pdf = true;
        // The info is optional here: when it can't be read, the row still stands with its page
        // count and empty info cells.
        if (const std::optional<platform::PdfInfo> info = platform::readPdfInfo(path)) {
            takeInfo(*info, row);
            if (!options.fromFolderScan)
                row.creator = info->creator;
        }
        return true;
    }
    PasswordRequest request{path, row.fileName};
    // Ends only by a cancel or by a password that works, so a prompt that keeps giving wrong
    // passwords without cancelling would keep this thread here.
    for (;;) {
        PasswordAnswer answer = m_prompt.askpassword(request);
        if (answer.cancelled)
            return false;
        const platform::PageCount unlocked = platform::countPages(path, answer.password);
        // A password counts as right only when the count is no longer locked, is not negative and
        // the info can be read with it too. Anything else leads to another request.
        const std::optional<platform::PdfInfo> info =
            unlocked.locked || unlocked.pages < 0 ? std::nullopt
                                                  : platform::readPdfInfo(path, answer.password);
        if (info) {
            // A count of 0 is raised to 1, so a PDF opened by password has at least one page in
            // its row.
            row.pageCount = std::max<qint64>(unlocked.pages, 1);
            row.pdf = true;
            takeInfo(*info, row);
            // Moves the password into the row and leaves the local answer empty.
            row.unlockPassword = std::exchange(answer.password, QString());
            return true;
        }
        answer.password.clear();
    }
}

std::optional<ListRow> RowAdder::rowFor(const FilePair& pair, const Options& options)
{
    // Cleared for each file, since only readPdf() sets it and a failure must not carry over to the
    // next file.
    m_readerFailed = false;
    if (!options.fromFolderScan && pair.name.startsWith(QLatin1Char('.')))
        return std::nullopt;
    ListRow row;
    row.fileName = pair.name;
    const QString folder = QFileInfo(pair.path).absolutePath();
    row.folderPath = QDir::toNativeSeparators(folder);
    row.baseFolder = options.baseFolder;
    // The file the row names: its name inside its folder.
    const QString path = folder + QLatin1Char('/') + pair.name;
    switch (fileClassOf(pair.name)) {
    case FileClass::Tiff: {
        if (!QFileInfo(path).isFile())
            return std::nullopt;
        const platform::PageCount count = platform::countPages(path);
        if (count.pages < 1)
            return std::nullopt;
        row.tiled = count.tiled;
        // A tiled TIFF that reports 12 pages becomes a one-page row; an untiled one keeps its 12.
        row.pageCount = count.tiled ? 1 : count.pages;
        if (const std::optional<platform::TiffDescription> tags =
                platform::readTiffDescription(path)) {
            row.title = tags->documentName;
            row.subject = tags->imageDescription;
        }
        break;
    }
    case FileClass::Pdf:
        if (!QFileInfo(path).isFile() || !readPdf(path, row, options))
            return std::nullopt;
        break;
    case FileClass::Other:
        row.pageCount = 1;
        break;
    }
    // Must follow the switch, which sets the page count the range is made from.
    row.pageRange = initialPageRange(row.pageCount);
    row.allPages = true;
    return row;
}

namespace {

// What reading a file ahead gave: its row, no row, or a locked PDF left for the prompt.
struct ReadAhead
{
    std::optional<ListRow> row;
    bool locked = false;
    bool readerFailed = false;
};

}  // namespace

std::vector<ListRow> RowAdder::rowsFor(std::vector<FilePair> pairs, const Options& options,
                                       const std::atomic<bool>* stop, const RowTaken& taken)
{
    // Files are read ahead a chunk at a time on the pool's threads; rows are taken and
    // locked PDFs asked for in path order on this thread.
    constexpr qsizetype chunk = 256;
    sortByPath(pairs);
    m_notCounted.clear();
    std::vector<ListRow> rows;
    for (qsizetype first = 0; first < qsizetype(pairs.size()); first += chunk) {
        if (stop && stop->load())
            break;
        // The end is capped at the list's size: 600 files give the slices 0 to 255, 256 to 511 and
        // 512 to 599.
        const std::vector<FilePair> part(pairs.begin() + first,
                                         pairs.begin() +
                                             std::min(first + chunk, qsizetype(pairs.size())));
        // Blocks until the whole chunk is read and gives results in the order of the input, so
        // read[i] belongs to part[i]. A stop request takes effect only after this call returns.
        const QList<ReadAhead> read =
            QtConcurrent::blockingMapped<QList<ReadAhead>>(part, [&options](const FilePair& pair) {
                DeferringPrompt deferred;
                // Each file gets its own adder and prompt, so the pool threads share no
                // m_readerFailed and never reach m_prompt.
                RowAdder reader(deferred);
                ReadAhead ahead;
                ahead.row = reader.rowFor(pair, options);
                ahead.locked = deferred.asked;
                ahead.readerFailed = reader.m_readerFailed;
                return ahead;
            });
        for (qsizetype i = 0; i < read.size(); ++i) {
            if (stop && stop->load())
                break;
            std::optional<ListRow> row =
                read[i].locked ? rowFor(part[std::size_t(i)], options) : read[i].row;
            if (!row) {
                // Uses the flag from the read ahead, because m_readerFailed of this adder belongs
                // to whichever file it last read itself.
                if (read[i].readerFailed)
                    m_notCounted << part[std::size_t(i)].name;
                continue;
            }
            // Must run before the move below, which empties the row. The index counts over all
            // chunks: i = 3 in the second chunk is 259.
            if (taken)
                taken(first + i, *row);
            rows.push_back(std::move(*row));
        }
    }
    return rows;
}

}  // namespace qrvn
