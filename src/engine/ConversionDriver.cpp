/*
 * Runs a conversion as three nested levels: processall frames the whole run, runRows takes the
 * table's inputs in order, and runPages sends each selected page through the stages. Each level
 * has its own state: RunState lasts for the run, InputState for one row and PageState for one
 * page. Progress, messages and stop requests all pass through the shared JobStatus. Errors are
 * caught either per row, while loading, or around the whole run.
 */
#include "engine/ConversionDriver.h"

#include "engine/OutputModes.h"
#include "engine/PageRange.h"
#include "engine/PageStages.h"
#include "platform/FileDates.h"
#include "platform/WorkingFolder.h"

#include <QDir>
#include <QFile>

#include <exception>

namespace qrvn {

QString loadErrorLine(const QString& fileName)
{
    return QStringLiteral("There is an error loading ") + fileName
           + QStringLiteral(". Please Check that it is not faulty.");
}

QString unexpectedErrorLine(const QString& what)
{
    return QStringLiteral("The run was ended by an unexpected error: ") + what;
}

ConversionDriver::ConversionDriver(const ConversionSnapshot& snapshot, const JobTable& table,
                                   JobStatus& status, const EngineEnvironment& env)
    : m_snapshot(snapshot), m_table(table), m_status(status), m_env(env)
{
}

// Set before processall; the observer is called on the thread that runs the job, at the start of
// each row.
void ConversionDriver::setRowStartObserver(std::function<void(qint64)> observer)
{
    m_rowStartObserver = std::move(observer);
}

void ConversionDriver::processall()
{
    m_status.setIsrunning(true);
    RunState state;
    const qint64 last = m_table.llistcount();
    // Looks through the whole table before any row runs, so a clash between the combined file's
    // name and a later input is known from the first page on.
    for (qint64 r = 0; r <= last; ++r) {
        if (m_table.cell(r, JobTable::FileName)
                .compare(m_snapshot.mcombinefilename, Qt::CaseInsensitive) == 0)
            state.collision = true;
    }
    // Must come before runRows, whose loop ends at the first stop request it finds.
    m_status.setPleasestop(false);

    const RunContext run{m_snapshot, m_table, m_status, m_env};
    // Nothing thrown by a row leaves this block, so the merged file is still closed and the
    // running flag still cleared.
    try {
        runRows(state);
    } catch (const std::exception& e) {
        m_status.addLine(unexpectedErrorLine(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        m_status.addLine(unexpectedErrorLine(QStringLiteral("unknown error")));
    }

    // Pages already written to the merged file are kept, even after an error or a stop.
    try {
        // The mode with one TIFF per input is left out, as it has no merged file spanning the run.
        if (state.multipagetiff
            && !outputmode::is(m_snapshot.mimageformat, outputmode::OneFileOneMultipageTiff))
            closeMergedFile(run, state);
    } catch (const std::exception& e) {
        m_status.addLine(unexpectedErrorLine(QString::fromLocal8Bit(e.what())));
    }
    m_status.setBoliao(true);
    m_status.setIsrunning(false);
}

void ConversionDriver::runRows(RunState& state)
{
    const RunContext run{m_snapshot, m_table, m_status, m_env};
    const qint64 last = m_table.llistcount();
    // With inputs of 3 and 2 pages, this mode counts 1 to 3 and then 1 to 2; the other modes count
    // 1 to 5.
    const bool perInputCounter =
        outputmode::is(m_snapshot.mimageformat, outputmode::OneFileOneMultipageTiff);
    qint64 totalpage = 0;

    for (qint64 r = 0; r <= last; ++r) {
        InputState input;
        input.row = r;
        input.folderPath = m_table.cell(r, JobTable::Folder);
        if (perInputCounter)
            totalpage = 0;
        // Called before the stop check, so a stop requested by the observer already holds for this
        // row.
        if (m_rowStartObserver)
            m_rowStartObserver(r);
        if (m_status.pleasestop()) {
            m_status.addLine(QStringLiteral("Processing Terminated by User "));
            return;
        }
        m_status.setNowvalue(r);
        input.password = m_table.cell(r, JobTable::Password);
        input.fileName = m_table.cell(r, JobTable::FileName);
        input.tiledFlag = m_table.cell(r, JobTable::Tiled);
        platform::WorkingFolder::ensure();

        bool loaded = true;
        // A standard exception here costs only this row; one thrown by a later step ends the whole
        // run in processall.
        try {
            loadpicture(run, input);
        } catch (const std::exception&) {
            loaded = false;
        }
        if (!loaded || input.image.isNull()) {
            m_status.addLine(loadErrorLine(input.fileName));
            continue;
        }

        const QString sourcePath = QDir(input.folderPath).filePath(input.fileName);
        const platform::FileDates dates = platform::FileDates::read(sourcePath);
        input.created = dates.created;
        input.modified = dates.modified;
        // Only row 0 supplies these dates: if it fails to load, no later row takes its place.
        if (r == 0) {
            state.firstCreated = dates.created;
            state.firstModified = dates.modified;
            state.haveFirstDates = true;
        }

        input.pagesarray = threadgetpages(m_table.cell(r, JobTable::PageRange));
        runPages(state, input, totalpage);
        // Runs even when runPages ended the input early, since that is an ordinary return.
        finishInput(run, input, state);

        // Cleared so that the next input cannot meet this one's temporary file; removing a file
        // that is not there merely returns false.
        QFile::remove(platform::WorkingFolder::file(QStringLiteral("pdftemp.pdf")));
        // Progress stands at r while a row runs and at r + 1 once it is done.
        m_status.setNowvalue(r + 1);
    }
}

void ConversionDriver::runPages(RunState& state, InputState& input, qint64& totalpage)
{
    const RunContext run{m_snapshot, m_table, m_status, m_env};
    const qint64 count = input.pagesarray.size();
    // Positions count from 1 and differ from page numbers: for the pages {2, 5}, position 2 is
    // page 5.
    for (qint64 position = 1; position <= count; ++position) {
        PageState page;
        page.position = position;
        page.listedCount = count;
        page.pageNumber = input.pagesarray.at(position - 1);
        // Advanced before the page is acquired, so a skipped page still uses up a number.
        page.totalpage = ++totalpage;
        // Every page starts from the input's own values, not from what the page before it left
        // behind.
        page.image = input.image;
        page.toosmall = input.toosmall;
        page.ispdfcolor = input.ispdfcolor;
        page.dpi = input.dpi;
        m_status.addLine(input.fileName + QStringLiteral(" is being Processed"));

        // SkipPage drops this page only; EndInput drops the rest of this input, and the run goes
        // on with the next row.
        const Acquisition acquired = acquirePage(run, input, page);
        if (acquired == Acquisition::SkipPage)
            continue;
        if (acquired == Acquisition::EndInput)
            return;

        // A page marked too small skips both steps but is still named, stamped and written.
        if (!page.toosmall) {
            resizePage(run, input, page);
            convertColour(run, page);
        }
        m_status.addLine(QStringLiteral("Page ") + QString::number(page.pageNumber)
                         + QStringLiteral(" is being Processed"));
        // Tested after acquiring and resizing, so that the steps below always start with an image.
        if (page.image.isNull()) {
            m_status.addLine(loadErrorLine(input.fileName));
            continue;
        }
        // The stamps follow resizing and colour conversion, which therefore do not alter them;
        // writing comes last to take the finished page.
        nameOutput(run, input, page, state);
        stampCaption(run, page);
        stampWatermark(run, page);
        writePage(run, input, page, state);
    }
}

}  // namespace qrvn
