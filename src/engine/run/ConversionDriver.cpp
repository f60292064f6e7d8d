#include "engine/run/ConversionDriver.h"

#include "engine/context/OutputModeHelpers.h"
#include "engine/context/WorkerResources.h"
#include "engine/outputs/PageWriter.h"
#include "engine/run/PageMemory.h"
#include "engine/stages/InputLoader.h"
#include "engine/stages/PageStages.h"
#include "inputlist/PageRange.h"
#include "jobs/OrderedPipeline.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/system/FileDates.h"
#include "platform/system/ProcessEnvironment.h"
#include "platform/system/WorkingFolder.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace qrvn {

ConversionDriver::ConversionDriver(const ConversionSnapshot& snapshot, const JobTable& table,
                                   JobStatus& status, const EngineEnvironment& env)
    : m_snapshot(snapshot), m_table(table), m_status(status), m_env(env)
{
}

void ConversionDriver::setRowStartObserver(std::function<void(qint64)> observer)
{
    m_rowStartObserver = std::move(observer);
}

void ConversionDriver::processall()
{
    RunState state;
    m_peak = InFlightPeak();
    const qint64 last = m_table.llistcount();
    for (qint64 r = 0; r <= last; ++r) {
        if (m_table.cell(r, JobTable::FileName)
                .compare(mergedTiffName(m_snapshot.mcombinefilename), Qt::CaseInsensitive) == 0)
            state.collision = true;
    }

    const RunContext run{m_snapshot, m_table, m_status, m_env, nullptr, m_profile};
    std::exception_ptr failure;
    try {
        runRows(state);
    } catch (...) {
        failure = std::current_exception();
    }

    // Pages already written to the merged file are kept, even after an error or a stop.
    try {
        if (state.multipagetiff && m_snapshot.outputMode != OutputMode::OneFileOneMultipageTiff)
            closeMergedFile(run, state);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    platform::releaseFreeMemory();
    // The host reports what went wrong; the first error is the one that ended the run.
    if (failure)
        std::rethrow_exception(failure);
}

namespace {

// The line of a page or file that memory could not hold: `what` + ": not enough memory".
QString memoryLine(const QString& what)
{
    return what + QStringLiteral(": not enough memory");
}

// One input's loading, done ahead on a worker.
struct LoadJob
{
    InputState input;
    // A PDF's listed pages, in list order: what the window takes each one to cost.
    QVector<qint64> pages;
    std::vector<QSizeF> pageSizes;  // in points; empty for other inputs
    JobStatus log{JobStatus::Mode::Journal};
    bool loaded = false;
    std::atomic<bool> done{false};
    // Driver thread only: what the window counts the loaded picture at, and whether that
    // is still the estimate made before the load.
    qint64 cost = 0;
    bool estimated = true;
};

// One listed page. Its log is a journal: every line it would have written goes there and
// reaches the run's log only when the page is committed, in page order.
struct PageJob
{
    InputState input;  // the worker's own copy of what it reads of its input
    PageState page;
    JobStatus log{JobStatus::Mode::Journal};
    Acquisition result = Acquisition::Ok;
    bool pictureLost = false;  // includes a page that memory could not hold
    std::exception_ptr error;
    std::atomic<bool> computed{false};
    // The next page of the row, set once it has been started (so the window counts it) on a
    // run of one worker, which acquires it next: this page's helper may draw it ahead.
    std::atomic<qint64> aheadPage{0};
    QString outputPath;
    // Driver thread only: what the window counts the page at, and whether that is still
    // the estimate made before the page was acquired.
    qint64 cost = 0;
    bool estimated = true;
};

struct RowWork
{
    qint64 row = 0;
    std::shared_ptr<LoadJob> load;
    QVector<qint64> pages;
    qint64 nextPosition = 1;  // next page position to hand out
    std::deque<std::shared_ptr<PageJob>> jobs;
};

// Page texts follow each other on lines of their own, so the last words of one page never
// run into the first words of the next; the alternative form runs them together.
void appendPageText(QString& document, const QString& text, const ConversionProfile& profile)
{
    if (profile.pageTextsOnOwnLines && !document.isEmpty() && !text.isEmpty() &&
        !document.endsWith(QLatin1Char('\n')))
        document += QLatin1Char('\n');
    document += text;
}

bool writtenApart(const PageState& page)
{
    switch (page.writer) {
    case PageWriterKind::Jpeg:
    case PageWriterKind::Heic:
    case PageWriterKind::Tiff:
    case PageWriterKind::Png:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The conversion on the ordered pipeline. Pages run ahead on the workers: loading,
// acquisition, resizing and colour for any page within the window, and stamping and
// writing of single-page files of the row being committed. Everything a user can observe
// happens on the driver's thread in row and page order: the stop test, naming, multipage
// and text outputs, and the log, into which each page's journal is replayed when the page
// is committed.
//
// The window is the memory budget in bytes. A page counts its estimate (PageMemory.h)
// until its picture exists, then that picture and the copy its stamping and writing may
// make (only the copy while the picture is still the input's own), and never less than
// the budget's share of a count window (pageWindow()), so small pages keep that window. An
// input loaded ahead counts its first picture, estimated as the last input's before it is
// loaded. When no page is in flight one page is always started, however large: the
// inputs loaded ahead only wait for the row being committed, so the run never waits for
// itself.
class ConversionDriver::PageFlow
{
public:
    PageFlow(ConversionDriver& driver, int threads, qint64 budget)
        : m_driver(driver), m_last(driver.m_table.llistcount()),
          m_rowsAhead(OrderedPipeline::countBudget(threads)), m_renderAhead(threads == 1),
          m_leastPageCost(std::max<qint64>(1, budget / pageWindow(threads))),
          m_bandBytes(bandBytes(threads, budget)), m_resources(budget), m_pipeline(threads, budget)
    {
        m_pipeline.setPump([this] { pump(); });
        // The helpers start while the first input loads, not when a page first needs one.
        m_resources.startHelpers(helpersWanted(threads));
    }

    void run(RunState& state);

private:
    // How many pages may be in flight, however small: every worker on one and two ready,
    // and one more on one worker for the page drawn ahead. Pages are committed in order, so
    // on more workers each may also have one finished behind a slower page before it;
    // without that room, one slow page held every other worker up once the window filled
    // (measured: 150 fax pages on 15 workers took 25% longer).
    static qint64 pageWindow(int threads)
    {
        const qint64 base = OrderedPipeline::countBudget(threads);
        return threads == 1 ? base + 1 : base + threads;
    }

    // What a page drawn in bands by its writer (PageState::bandBytes) may draw at once: half
    // the budget shared by the workers, so the helpers' own memory has the rest. 0: pages
    // are drawn whole, on one worker, whose helper draws the next page ahead instead.
    static qint64 bandBytes(int threads, qint64 budget)
    {
        constexpr qint64 least = qint64(1) << 20;
        constexpr qint64 most = qint64(64) << 20;
        return threads == 1 ? 0 : std::clamp(budget / (2 * qint64(threads)), least, most);
    }

    RunContext liveContext() const
    {
        return RunContext{m_driver.m_snapshot, m_driver.m_table, m_driver.m_status,
                          m_driver.m_env,      &m_resources,     m_driver.m_profile};
    }
    RunContext journalContext(JobStatus& log) const
    {
        return RunContext{m_driver.m_snapshot, m_driver.m_table, log,
                          m_driver.m_env,      &m_resources,     m_driver.m_profile};
    }

    void waitFor(const std::function<bool()>& ready) { m_pipeline.waitFor(ready); }
    // How many workers will read a PDF or recognise text: one per load and page that does,
    // at most one per worker.
    int helpersWanted(int threads) const;
    // Hands out pages and then loads, in run order, as far as the window allows.
    void pump();
    void handOutPages();
    void startLoads();
    void startLoad(RowWork& work);
    // The sizes of a loaded PDF's listed pages, read on the loading worker.
    std::vector<QSizeF> listedPageSizes(const InputState& input,
                                        const QVector<qint64>& pages) const;
    // `bands`: the page is drawn by its writer in bands of m_bandBytes.
    void startPage(RowWork& work, qint64 cost, bool bands);

    // The window's accounts, all on the driver's thread: `held` is made to count `cost`,
    // and a page gives back what it counts.
    qint64 pageCost(qint64 bytes) const { return std::max(bytes, m_leastPageCost); }
    void recount(qint64& held, qint64 cost);
    void releasePage(PageJob& job);
    // Counts loads and pages whose pictures now exist at those pictures, and lets go of
    // dropped pages that have ended.
    void settle();
    void settlePage(PageJob& job);
    // Lets go of what the row being committed still holds and takes it off the rows.
    void finishRow();
    // Starts writing a single-page file; its journal is replayed when the write is
    // committed, in the order the writes were started.
    void startWrite(const std::shared_ptr<PageJob>& job, const InputState& input,
                    const RunState& state);
    void commitPages(RowWork& work, InputState& input, RunState& state, qint64& totalpage);
    // What the driver reports to the run's status: behind the commits of the writes still
    // in work, so the log, the error list and the row counter read as those of a
    // one-row-at-a-time run while the post-write steps of earlier rows run on.
    void report(std::function<void(JobStatus&)> entry)
    {
        m_pipeline.commitInOrder([this, entry = std::move(entry)] { entry(m_driver.m_status); });
    }

    ConversionDriver& m_driver;
    const qint64 m_last;
    const qint64 m_rowsAhead;  // inputs loaded ahead at once, each holding its first picture
    // Pages are drawn ahead by the helper of the one worker, which would otherwise wait for
    // each rendering while the helper waits for its coding. On more workers every core is
    // taken anyway, and the page a worker takes next is not known.
    const bool m_renderAhead;
    // The budget's share of the count window.
    const qint64 m_leastPageCost;
    const qint64 m_bandBytes;
    bool m_bandsDrawn = false;  // some page has gone to its writer to be drawn
    mutable WorkerResources
        m_resources;             // outlives the pool: freed only after every worker stopped
    OrderedPipeline m_pipeline;  // the bytes of the pages alive and of the inputs loaded ahead
    qint64 m_pagesAlive = 0;     // started and not yet committed or dropped and ended
    int m_dearItems = 0;         // loads and pages alive that count more than the budget
    qint64 m_loadEstimate = -1;  // the last loaded input's picture bytes, -1 before the first
    std::vector<std::shared_ptr<PageJob>> m_dropped;  // dropped while still in work
    std::deque<RowWork> m_rows;  // the row being committed first, then rows ahead
    // Single-page files in work, in start order, with their output paths.
    std::deque<std::pair<QString, std::shared_ptr<const OrderedPipeline::Ticket>>> m_writes;
    qint64 m_nextRow = 0;
};

int ConversionDriver::PageFlow::helpersWanted(int threads) const
{
    const JobTable& table = m_driver.m_table;
    const bool everyPage = m_driver.m_snapshot.outputMode == OutputMode::TextFiles;
    qint64 wanted = 0;
    for (qint64 row = 0; row <= m_last && wanted < threads; ++row) {
        if (!everyPage && inputKindOf(table.cell(row, JobTable::FileName)) != InputKind::Pdf)
            continue;
        wanted += 1 + threadgetpages(table.cell(row, JobTable::PageRange),
                                     pageCountCell(table.cell(row, JobTable::PageCount)))
                          .size();
    }
    return int(std::min<qint64>(wanted, threads));
}

std::vector<QSizeF> ConversionDriver::PageFlow::listedPageSizes(const InputState& input,
                                                                const QVector<qint64>& pages) const
{
    std::vector<QSizeF> sizes;
    const platform::PdfDocument* doc =
        m_resources.pdf(QDir(input.folderPath).filePath(input.fileName), input.password);
    if (!doc)
        return sizes;
    sizes.reserve(pages.size());
    for (const qint64 page : pages)
        sizes.push_back(page >= 1 && page <= doc->pageCount() ? doc->pageSize(int(page - 1))
                                                              : QSizeF());
    return sizes;
}

void ConversionDriver::PageFlow::startLoad(RowWork& work)
{
    auto job = std::make_shared<LoadJob>();
    job->input.row = work.row;
    const JobTable& table = m_driver.m_table;
    job->input.folderPath = table.cell(work.row, JobTable::Folder);
    job->input.password = table.cell(work.row, JobTable::Password);
    job->input.fileName = table.cell(work.row, JobTable::FileName);
    job->input.tiledFlag = table.cell(work.row, JobTable::Tiled);
    work.load = job;
    work.pages = threadgetpages(table.cell(work.row, JobTable::PageRange),
                                pageCountCell(table.cell(work.row, JobTable::PageCount)));
    job->pages = work.pages;
    recount(job->cost, std::max<qint64>(0, m_loadEstimate));
    m_pipeline.start([this, job] {
        const RunContext run = journalContext(job->log);
        try {
            loadpicture(run, job->input);
            job->loaded = !job->input.image.isNull();
            if (job->loaded && job->input.ispdf)
                job->pageSizes = listedPageSizes(job->input, job->pages);
        } catch (const std::exception&) {
            job->loaded = false;
        }
        job->done = true;
    });
}

void ConversionDriver::PageFlow::startPage(RowWork& work, qint64 cost, bool bands)
{
    auto job = std::make_shared<PageJob>();
    job->input = work.load->input;
    PageState& page = job->page;
    page.position = work.nextPosition;
    page.listedCount = work.pages.size();
    page.pageNumber = work.pages.at(work.nextPosition - 1);
    page.image = job->input.image;
    page.toosmall = job->input.toosmall;
    page.ispdfcolor = job->input.ispdfcolor;
    page.dpi = job->input.dpi;
    page.bandBytes = bands ? m_bandBytes : 0;
    m_bandsDrawn = m_bandsDrawn || bands;
    ++work.nextPosition;
    ++m_pagesAlive;
    recount(job->cost, cost);
    if (m_renderAhead && !work.jobs.empty())
        work.jobs.back()->aheadPage = page.pageNumber;
    work.jobs.push_back(job);
    m_pipeline.start(
        [this, job] {
            PageState& page = job->page;
            const RunContext run = journalContext(job->log);
            try {
                run.status.addLine(job->input.fileName + QStringLiteral(" is being Processed"));
                job->result = acquirePage(run, job->input, page);
                if (job->result == Acquisition::Ok) {
                    if (const qint64 ahead = job->aheadPage.load())
                        renderPageAhead(run, job->input, ahead);
                    if (!page.toosmall) {
                        resizePage(run, job->input, page);
                        convertColour(run, page);
                    }
                    run.status.addLine(QStringLiteral("Page ") + QString::number(page.pageNumber) +
                                       QStringLiteral(" is being Processed"));
                    if (page.image.isNull() && page.bandBytes == 0) {
                        run.status.addLine(loadErrorLine(job->input.fileName));
                        job->pictureLost = true;
                    }
                }
            } catch (const std::bad_alloc&) {
                // Memory that one page cannot have fails that page, not the run.
                page.image = QImage();
                run.status.addLine(memoryLine(QStringLiteral("Unable to Extract Page ") +
                                              QString::number(page.pageNumber)));
                job->pictureLost = true;
            } catch (...) {
                job->error = std::current_exception();
            }
            job->computed = true;
        },
        0, cost);
}

void ConversionDriver::PageFlow::recount(qint64& held, qint64 cost)
{
    const qint64 budget = m_pipeline.budget();
    m_dearItems += int(cost > budget) - int(held > budget);
    m_pipeline.give(held);
    held = cost;
    m_pipeline.take(held);
    InFlightPeak& peak = m_driver.m_peak;
    peak.pages = std::max(peak.pages, m_pagesAlive);
    peak.bytes = std::max(peak.bytes, m_pipeline.alive());
    if (m_dearItems > 0)
        peak.pagesBesideDearItem = std::max(peak.pagesBesideDearItem, m_pagesAlive);
}

void ConversionDriver::PageFlow::releasePage(PageJob& job)
{
    recount(job.cost, 0);
    --m_pagesAlive;
}

void ConversionDriver::PageFlow::settlePage(PageJob& job)
{
    if (!job.estimated || !job.computed)
        return;
    job.estimated = false;
    // A page its writer draws keeps counting the band it draws.
    if (job.page.bandBytes > 0)
        return;
    // The picture and the copy that stamping and writing may make of it; a picture still
    // shared with the input is counted with the input, so only the copy is left.
    const QImage& picture = std::as_const(job.page.image);
    const bool shared = picture.constBits() == std::as_const(job.input.image).constBits();
    recount(job.cost, pageCost((shared ? 1 : 2) * pictureBytes(picture)));
}

void ConversionDriver::PageFlow::settle()
{
    for (RowWork& work : m_rows) {
        LoadJob& load = *work.load;
        if (load.estimated && load.done) {
            load.estimated = false;
            m_loadEstimate = pictureBytes(load.input.image);
            recount(load.cost, m_loadEstimate);
        }
        for (const std::shared_ptr<PageJob>& job : work.jobs)
            settlePage(*job);
    }
    const auto ended = std::partition(m_dropped.begin(), m_dropped.end(),
                                      [](const auto& job) { return !job->computed; });
    for (auto it = ended; it != m_dropped.end(); ++it)
        releasePage(**it);
    m_dropped.erase(ended, m_dropped.end());
}

void ConversionDriver::PageFlow::handOutPages()
{
    // Pages are handed out in run order, as far as the window allows.
    for (RowWork& work : m_rows) {
        if (!work.load->done)
            return;
        if (!work.load->loaded)
            continue;
        const std::vector<QSizeF>& sizes = work.load->pageSizes;
        const bool bands = m_bandBytes > 0 && drawnInBands(liveContext(), work.load->input);
        while (work.nextPosition <= work.pages.size()) {
            const qint64 index = work.nextPosition - 1;
            const QSizeF points = index < qint64(sizes.size()) ? sizes[index] : QSizeF();
            // The estimate holds the picture twice; a page drawn in bands holds one band.
            const qint64 estimate =
                estimatedPageBytes(m_driver.m_snapshot, work.load->input, points);
            const qint64 cost = pageCost(bands ? std::min(estimate / 2, m_bandBytes) : estimate);
            if (m_pagesAlive > 0 && !m_pipeline.admits(cost))
                return;
            startPage(work, cost, bands);
        }
    }
}

void ConversionDriver::PageFlow::startLoads()
{
    // Until one input has been loaded there is nothing to estimate the next one by.
    while (m_nextRow <= m_last && qint64(m_rows.size()) < m_rowsAhead &&
           (m_rows.empty() || (m_loadEstimate >= 0 && m_pipeline.admits(m_loadEstimate)))) {
        RowWork work;
        work.row = m_nextRow++;
        m_rows.push_back(std::move(work));
        startLoad(m_rows.back());
    }
}

void ConversionDriver::PageFlow::pump()
{
    settle();
    handOutPages();
    startLoads();
}

void ConversionDriver::PageFlow::finishRow()
{
    RowWork& work = m_rows.front();
    for (const std::shared_ptr<PageJob>& job : work.jobs)
        releasePage(*job);
    recount(work.load->cost, 0);
    m_rows.pop_front();
}

void ConversionDriver::PageFlow::startWrite(const std::shared_ptr<PageJob>& job,
                                            const InputState& input, const RunState& state)
{
    // A page listed twice writes the same file: the later one must win.
    while (!m_writes.empty() && m_writes.front().second->done())
        m_writes.pop_front();
    const auto inFlight = m_writes;
    for (const auto& [path, ticket] : inFlight) {
        if (path == job->outputPath)
            waitFor([&] { return ticket->done(); });
    }
    auto frozen = std::make_shared<const std::pair<InputState, RunState>>(input, state);
    auto write = [this, job, frozen] {
        const RunContext run = journalContext(job->log);
        try {
            stampCaption(run, job->page);
            stampWatermark(run, job->page);
            InputState source = frozen->first;
            RunState runState = frozen->second;
            writePage(run, source, job->page, runState);
        } catch (const std::bad_alloc&) {
            job->page.image = QImage();
            run.status.addLine(
                memoryLine(QStringLiteral("Unable to Save ") + job->page.outputName));
        } catch (...) {
            job->error = std::current_exception();
        }
        job->page.image = QImage();
    };
    auto commit = [this, job] {
        job->log.replayInto(m_driver.m_status);
        releasePage(*job);
        if (job->error)
            std::rethrow_exception(job->error);
    };
    // Before pages ahead: a written page gives its memory back to the window, and one
    // worker then codes it while its helper draws the page after it.
    m_writes.emplace_back(job->outputPath, m_pipeline.startInOrder(write, commit, 1, job->cost));
    m_pipeline.commitDone();
}

void ConversionDriver::PageFlow::commitPages(RowWork& work, InputState& input, RunState& state,
                                             qint64& totalpage)
{
    const qint64 count = work.pages.size();
    bool pictureLost = false;
    bool unreadablePage = false;
    for (qint64 position = 1; position <= count; ++position) {
        waitFor([&] { return !work.jobs.empty() && work.jobs.front()->computed; });
        const std::shared_ptr<PageJob> job = work.jobs.front();
        work.jobs.pop_front();
        settlePage(*job);
        PageState& page = job->page;
        page.totalpage = ++totalpage;

        const bool writes = !job->error && job->result == Acquisition::Ok && !job->pictureLost;
        if (!writes) {
            m_pipeline.commitInOrder([this, job] {
                job->log.replayInto(m_driver.m_status);
                releasePage(*job);
                if (job->error)
                    std::rethrow_exception(job->error);
            });
            pictureLost = pictureLost || job->pictureLost;
            if (job->result == Acquisition::EndInput) {
                unreadablePage = true;
                // The rest of the input is skipped: drop what was worked on ahead, counting
                // what is still in work until it ends.
                for (const std::shared_ptr<PageJob>& ahead : work.jobs) {
                    if (ahead->computed)
                        releasePage(*ahead);
                    else
                        m_dropped.push_back(ahead);
                }
                work.jobs.clear();
                work.nextPosition = count + 1;
                break;
            }
            if (job->result == Acquisition::Ok)
                appendPageText(input.documentText, page.text, m_driver.m_profile);
            continue;
        }
        appendPageText(input.documentText, page.text, m_driver.m_profile);

        const RunContext run = journalContext(job->log);
        nameOutput(run, input, page, state);
        if (writtenApart(page)) {
            job->outputPath = QDir(page.outputFolder).filePath(page.outputName);
            startWrite(job, input, state);
            continue;
        }

        // Multipage and text outputs are written here, in page order.
        m_pipeline.commitAll();
        releasePage(*job);
        try {
            stampCaption(run, page);
            stampWatermark(run, page);
            writePage(run, input, page, state);
        } catch (const std::bad_alloc&) {
            page.image = QImage();
            run.status.addLine(memoryLine(QStringLiteral("Unable to Save ") + page.outputName));
        } catch (...) {
            job->log.replayInto(m_driver.m_status);
            throw;
        }
        job->log.replayInto(m_driver.m_status);
    }
    // A page that lost its picture could not be loaded: its input is listed once, and not
    // again when an unreadable page has listed it already.
    if (pictureLost && !unreadablePage && m_driver.m_profile.listsUnloadedInputs)
        report(
            [entry = errorListEntry(input)](JobStatus& status) { status.appendErrorOnce(entry); });
}

void ConversionDriver::PageFlow::run(RunState& state)
{
    const RunContext live = liveContext();
    JobStatus& status = m_driver.m_status;
    const bool perInputCounter =
        m_driver.m_snapshot.outputMode == OutputMode::OneFileOneMultipageTiff;
    qint64 totalpage = 0;

    for (qint64 r = 0; r <= m_last; ++r) {
        waitFor([&] { return !m_rows.empty(); });
        RowWork& work = m_rows.front();
        if (perInputCounter)
            totalpage = 0;
        if (m_driver.m_rowStartObserver) {
            m_pipeline.commitAll();
            m_driver.m_rowStartObserver(r);
        }
        if (status.pleasestop()) {
            m_pipeline.commitAll();
            status.addLine(QStringLiteral("Processing Terminated by User "));
            return;
        }
        report([r](JobStatus& status) { status.setNowvalue(r); });
        platform::WorkingFolder::ensure();

        waitFor([&] { return work.load->done.load(); });
        const std::shared_ptr<LoadJob> load = work.load;
        const bool listed = m_driver.m_profile.listsUnloadedInputs;
        report([load, listed](JobStatus& status) {
            load->log.replayInto(status);
            if (!load->loaded) {
                status.addLine(loadErrorLine(load->input.fileName));
                if (listed)
                    status.appendErrorOnce(errorListEntry(load->input));
            }
        });
        if (!load->loaded) {
            finishRow();
            continue;
        }
        InputState input = work.load->input;
        const QString sourcePath = QDir(input.folderPath).filePath(input.fileName);
        const platform::FileDates dates = platform::FileDates::read(sourcePath);
        input.created = dates.created;
        input.modified = dates.modified;
        if (r == 0) {
            state.firstCreated = dates.created;
            state.firstModified = dates.modified;
            state.haveFirstDates = true;
        }
        input.pagesarray = work.pages;

        commitPages(work, input, state, totalpage);
        // The text file and the per-input merged file are written here, after what the row
        // reported so far.
        if (!input.textName.isEmpty() || state.mergedOutput)
            m_pipeline.commitAll();
        finishInput(live, input, state);
        // Every page has been read: the helpers end while the last ones are written (unless
        // the writers draw them).
        if (r == m_last && m_dropped.empty() && !m_bandsDrawn)
            m_resources.letHelpersGo();

        report([r](JobStatus& status) { status.setNowvalue(r + 1); });
        finishRow();
    }
    m_pipeline.commitAll();
}

void processallorg(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
                   const EngineEnvironment& env, int threads)
{
    // A stop asked for before the run has no effect; one asked for during it is honoured.
    status.setPleasestop(false);
    ConversionDriver driver(snapshot, table, status, env);
    driver.setProfile(ConversionProfile::alternative());
    driver.setThreadCount(threads);
    driver.processall();
}

void ConversionDriver::runRows(RunState& state)
{
    PageFlow flow(*this, m_threads, m_memoryBudget > 0 ? m_memoryBudget : defaultMemoryBudget());
    flow.run(state);
}

}  // namespace qrvn
