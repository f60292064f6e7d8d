#pragma once

#include "inputlist/ConversionList.h"
#include "inputlist/JobTable.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace qrvn {

class PasswordPrompt;

// A file handed to the row adder: its full path and its name with the extension.
struct FilePair
{
    QString path;
    QString name;
};

// The row adder (`addtolist`, `addtolistsort`): decides for each file whether it becomes a
// row of the conversion list and with what cells. Reads files only: it never touches the
// list, so it runs on any thread; one adder is used by one thread at a time, and its
// prompt is asked only on that thread.
//
// Per file, by the end of its name (ignoring case): a TIFF (".tif", ".tiff") gives a row
// when it exists and has a page, with its page count (a tiled TIFF counts one page) and
// its DocumentName and ImageDescription tags as title and subject; a PDF when it exists
// and has a page, with its Title, Subject, Author, Keywords (as the PDF gives them) and, when it
// opened without a password, its Creator. A locked PDF asks the prompt for its password
// until one opens it (the row keeps that password as its unlock password) or the prompt
// is cancelled (no row). Every other file gives a one-page row without being read.
class RowAdder
{
public:
    struct Options
    {
        // The row's base folder: the native root folder of a folder import, or none.
        QString baseFolder = JobTable::NoBaseFolder;
        // A folder import's hits: names beginning with "." are not refused here (the scan
        // decides) and the PDF creator cell stays empty.
        bool fromFolderScan = false;
    };

    explicit RowAdder(PasswordPrompt& prompt) : m_prompt(prompt) {}

    // The one ascending order of full paths in which an addition's files become rows
    // (ignoring case first, then with case). Stable.
    static void sortByPath(std::vector<FilePair>& pairs);

    // The row of one file, or std::nullopt when it gives none. The typed password is kept
    // only in the row; the adder's copies are cleared once the file is done.
    std::optional<ListRow> rowFor(const FilePair& pair, const Options& options);

    // Called with each row as it is made and the index of its file in the ordered pairs.
    using RowTaken = std::function<void(qsizetype index, const ListRow& row)>;
    // Every row of `pairs`, ordered by path first, each also handed to `taken` when given.
    // The files are read ahead in chunks on the global thread pool; the rows, and the
    // prompts of locked PDFs, come in path order on the calling thread. The addition stops
    // before the next file once `stop` is set.
    std::vector<ListRow> rowsFor(std::vector<FilePair> pairs, const Options& options,
                                 const std::atomic<bool>* stop = nullptr,
                                 const RowTaken& taken = {});
    // The names of the files of the last rowsFor() that gave no row because the helper
    // reading them failed, even on a second try: they may well be readable.
    const QStringList& notCounted() const { return m_notCounted; }

private:
    bool readPdf(const QString& path, ListRow& row, const Options& options);

    PasswordPrompt& m_prompt;
    bool m_readerFailed = false;  // of the last rowFor()
    QStringList m_notCounted;
};

}  // namespace qrvn
