/*
 * Opens PDFs for the tool lists and makes a row of each one that qualifies. rowsFor() runs
 * rowFor() for all files on pool threads with a prompt that cancels, then repeats it on the
 * calling thread for the files that asked for a password, so prompts appear one at a time and in
 * list order.
 */
#include "inputlist/ToolListAdder.h"

#include "inputlist/PasswordPrompt.h"
#include "platform/pdf/QpdfDocument.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

namespace qrvn {

std::optional<ToolRow> ToolListAdder::rowFor(const FilePair& pair)
{
    if (pair.name.startsWith(QLatin1Char('.')) ||
        !pair.name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return std::nullopt;
    // Made before the file is looked at, so a missing file that is to be listed keeps page count 0
    // and no password.
    ToolRow row{pair.name, pair.path, 0, QString()};
    if (!QFileInfo(pair.path).isFile()) {
        if (m_options.listMissing)
            return row;
        return std::nullopt;
    }
    platform::QpdfError error = platform::QpdfError::None;
    std::unique_ptr<platform::QpdfDocument> document =
        platform::QpdfDocument::open(pair.path, QString(), &error);
    // Asks again only while the failure is Locked; another error ends the loop and the file gives
    // no row.
    while (!document && error == platform::QpdfError::Locked && m_options.askPasswords) {
        PasswordAnswer answer = m_prompt.askpassword(PasswordRequest{pair.path, pair.name});
        if (answer.cancelled)
            return std::nullopt;
        document = platform::QpdfDocument::open(pair.path, answer.password, &error);
        if (document)
            row.password = answer.password;
    }
    if (!document || document->pageCount() < 1)
        return std::nullopt;
    row.pageCount = document->pageCount();
    return row;
}

std::vector<ToolRow> ToolListAdder::rowsFor(std::vector<FilePair> pairs)
{
    if (m_options.sortByPath)
        RowAdder::sortByPath(pairs);
    // Opening a PDF reads its whole page tree: the files are opened on the pool's threads,
    // a locked one is asked for again here, in order.
    struct ReadAhead
    {
        std::optional<ToolRow> row;
        bool locked = false;
    };
    const Options options = m_options;
    const QList<ReadAhead> read =
        QtConcurrent::blockingMapped<QList<ReadAhead>>(pairs, [options](const FilePair& pair) {
            DeferringPrompt deferred;
            ToolListAdder reader(deferred, options);
            ReadAhead ahead;
            ahead.row = reader.rowFor(pair);
            ahead.locked = deferred.asked;
            return ahead;
        });
    std::vector<ToolRow> rows;
    for (qsizetype i = 0; i < read.size(); ++i) {
        // With askPasswords off the prompt is never reached, so locked stays false and the file is
        // not opened a second time.
        std::optional<ToolRow> row = read[i].locked ? rowFor(pairs[size_t(i)]) : read[i].row;
        if (row)
            rows.push_back(std::move(*row));
    }
    return rows;
}

}  // namespace qrvn
