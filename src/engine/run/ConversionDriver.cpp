#include "engine/run/ConversionDriver.h"

#include "engine/run/PageRange.h"
#include "engine/stages/PageStages.h"
#include "engine/outputs/PageWriter.h"
#include "engine/run/WorkerResources.h"
#include "platform/system/FileDates.h"
#include "platform/system/ProcessEnvironment.h"
#include "platform/system/WorkingFolder.h"

#include <QDir>
#include <QFile>

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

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

void ConversionDriver::setRowStartObserver(std::function<void(qint64)> observer)
{
    m_rowStartObserver = std::move(observer);
}

void ConversionDriver::processall()
{
    m_status.setIsrunning(true);
    RunState state;
    const qint64 last = m_table.llistcount();
    for (qint64 r = 0; r <= last; ++r) {
        if (m_table.cell(r, JobTable::FileName)
                .compare(m_snapshot.mcombinefilename, Qt::CaseInsensitive) == 0)
            state.collision = true;
    }
    m_status.setPleasestop(false);

    const RunContext run{m_snapshot, m_table, m_status, m_env};
    try {
        runRows(state);
    } catch (const std::exception& e) {
        m_status.addLine(unexpectedErrorLine(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        m_status.addLine(unexpectedErrorLine(QStringLiteral("unknown error")));
    }

    // Pages already written to the merged file are kept, even after an error or a stop.
    try {
        if (state.multipagetiff && m_snapshot.outputMode != OutputMode::OneFileOneMultipageTiff)
            closeMergedFile(run, state);
    } catch (const std::exception& e) {
        m_status.addLine(unexpectedErrorLine(QString::fromLocal8Bit(e.what())));
    }
    platform::releaseFreeMemory();
    m_status.setBoliao(true);
    m_status.setIsrunning(false);
}

namespace {

// One input's loading, done ahead on a worker.
struct LoadJob
{
    InputState input;
    JobStatus log{JobStatus::Mode::Journal};
    bool loaded = false;
    std::atomic<bool> done{false};
};

// One listed page. Its log is a journal: every line it would have written goes there and
// reaches the run's log only when the page is committed, in page order.
struct PageJob
{
    InputState input;  // the worker's own copy of what it reads of its input
    PageState page;
    JobStatus log{JobStatus::Mode::Journal};
    Acquisition result = Acquisition::Ok;
    bool pictureLost = false;
    std::exception_ptr error;
    std::atomic<bool> computed{false};
    std::atomic<bool> written{false};
    QString outputPath;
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
// run into the first words of the next.
void appendPageText(QString& document, const QString& text)
{
    if (!document.isEmpty() && !text.isEmpty() && !document.endsWith(QLatin1Char('\n')))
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

// Pages run ahead on a pool of workers: loading, acquisition, resizing and colour for
// any page within a bounded window, and stamping and writing of single-page files of the
// row being committed. Everything a user can observe happens on the driver's thread in
// row and page order: the stop test, naming, multipage and text outputs, and the log,
// into which each page's journal is replayed when the page is committed.
class ConversionDriver::Pipeline
{
public:
    Pipeline(ConversionDriver& driver, int threads)
        : m_driver(driver), m_limit(threads + 2), m_last(driver.m_table.llistcount())
    {
        m_pool.setMaxThreadCount(threads);
    }

    ~Pipeline() { m_pool.waitForDone(); }

    void run(RunState& state);

private:
    RunContext liveContext() const
    {
        return RunContext{m_driver.m_snapshot, m_driver.m_table, m_driver.m_status, m_driver.m_env,
                          &m_resources};
    }
    RunContext journalContext(JobStatus& log) const
    {
        return RunContext{m_driver.m_snapshot, m_driver.m_table, log, m_driver.m_env, &m_resources};
    }

    void start(std::function<void()> task)
    {
        m_pool.start([this, task = std::move(task)] {
            task();
            {
                const std::lock_guard lock(m_mutex);
                ++m_events;
            }
            m_wake.notify_all();
        });
    }

    // Waits until `ready` holds, handing out work whenever a worker finishes something.
    void waitFor(const std::function<bool()>& ready)
    {
        for (;;) {
            quint64 seen;
            {
                const std::lock_guard lock(m_mutex);
                seen = m_events;
            }
            pump();
            if (ready())
                return;
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_events != seen; });
        }
    }

    void pump();
    void startLoad(RowWork& work);
    void startPage(RowWork& work);
    void commitPages(RowWork& work, InputState& input, RunState& state, qint64& totalpage);
    // Replays, in order, the single-page files whose writing has finished.
    void flushDone();
    // Waits for every single-page file in work and replays them all.
    void flushAll();

    ConversionDriver& m_driver;
    const int m_limit;       // pages alive at once: being worked on or waiting to commit
    const qint64 m_last;
    mutable WorkerResources m_resources;  // outlives the pool: freed only after every worker stopped
    QThreadPool m_pool;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    quint64 m_events = 0;
    std::deque<RowWork> m_rows;  // the row being committed first, then rows ahead
    std::deque<std::shared_ptr<PageJob>> m_writing;  // single-page files in work, in order
    qint64 m_nextRow = 0;
    int m_alive = 0;
};

void ConversionDriver::Pipeline::startLoad(RowWork& work)
{
    auto job = std::make_shared<LoadJob>();
    job->input.row = work.row;
    const JobTable& table = m_driver.m_table;
    job->input.folderPath = table.cell(work.row, JobTable::Folder);
    job->input.password = table.cell(work.row, JobTable::Password);
    job->input.fileName = table.cell(work.row, JobTable::FileName);
    job->input.tiledFlag = table.cell(work.row, JobTable::Tiled);
    work.load = job;
    work.pages = threadgetpages(table.cell(work.row, JobTable::PageRange));
    start([this, job] {
        const RunContext run = journalContext(job->log);
        try {
            loadpicture(run, job->input);
            job->loaded = !job->input.image.isNull();
        } catch (const std::exception&) {
            job->loaded = false;
        }
        job->done = true;
    });
}

void ConversionDriver::Pipeline::startPage(RowWork& work)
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
    ++work.nextPosition;
    ++m_alive;
    work.jobs.push_back(job);
    start([this, job] {
        PageState& page = job->page;
        const RunContext run = journalContext(job->log);
        try {
            run.status.addLine(job->input.fileName + QStringLiteral(" is being Processed"));
            job->result = acquirePage(run, job->input, page);
            if (job->result == Acquisition::Ok) {
                if (!page.toosmall) {
                    resizePage(run, job->input, page);
                    convertColour(run, page);
                }
                run.status.addLine(QStringLiteral("Page ") + QString::number(page.pageNumber)
                                   + QStringLiteral(" is being Processed"));
                if (page.image.isNull()) {
                    run.status.addLine(loadErrorLine(job->input.fileName));
                    job->pictureLost = true;
                }
            }
        } catch (...) {
            job->error = std::current_exception();
        }
        job->computed = true;
    });
}

void ConversionDriver::Pipeline::pump()
{
    flushDone();
    while (m_nextRow <= m_last && qsizetype(m_rows.size()) < m_limit) {
        RowWork work;
        work.row = m_nextRow++;
        m_rows.push_back(std::move(work));
        startLoad(m_rows.back());
    }
    // Pages are handed out in run order, as far as the window allows.
    for (RowWork& work : m_rows) {
        if (!work.load->done)
            return;
        if (!work.load->loaded)
            continue;
        while (work.nextPosition <= work.pages.size() && m_alive < m_limit)
            startPage(work);
        if (work.nextPosition <= work.pages.size())
            return;
    }
}

void ConversionDriver::Pipeline::flushDone()
{
    while (!m_writing.empty() && m_writing.front()->written) {
        const std::shared_ptr<PageJob> job = m_writing.front();
        m_writing.pop_front();
        job->log.replayInto(m_driver.m_status);
        --m_alive;
        if (job->error)
            std::rethrow_exception(job->error);
    }
}

void ConversionDriver::Pipeline::flushAll()
{
    while (!m_writing.empty()) {
        waitFor([&] { return m_writing.empty() || m_writing.front()->written.load(); });
        flushDone();
    }
}

void ConversionDriver::Pipeline::commitPages(RowWork& work, InputState& input, RunState& state,
                                             qint64& totalpage)
{
    const qint64 count = work.pages.size();
    for (qint64 position = 1; position <= count; ++position) {
        waitFor([&] { return !work.jobs.empty() && work.jobs.front()->computed; });
        const std::shared_ptr<PageJob> job = work.jobs.front();
        work.jobs.pop_front();
        PageState& page = job->page;
        page.totalpage = ++totalpage;

        const bool writes = !job->error && job->result == Acquisition::Ok && !job->pictureLost;
        if (!writes) {
            flushAll();
            job->log.replayInto(m_driver.m_status);
            --m_alive;
            if (job->error)
                std::rethrow_exception(job->error);
            if (job->result == Acquisition::EndInput) {
                // The rest of the input is skipped: drop what was worked on ahead.
                m_alive -= int(work.jobs.size());
                work.jobs.clear();
                work.nextPosition = count + 1;
                break;
            }
            if (job->result == Acquisition::Ok)
                appendPageText(input.documentText, page.text);
            continue;
        }
        appendPageText(input.documentText, page.text);

        const RunContext run = journalContext(job->log);
        nameOutput(run, input, page, state);
        if (writtenApart(page)) {
            job->outputPath = QDir(page.outputFolder).filePath(page.outputName);
            // A page listed twice writes the same file: the later one must win.
            const std::deque<std::shared_ptr<PageJob>> inFlight = m_writing;
            for (const std::shared_ptr<PageJob>& other : inFlight) {
                if (other->outputPath == job->outputPath)
                    waitFor([&] { return other->written.load(); });
            }
            auto frozen = std::make_shared<const std::pair<InputState, RunState>>(input, state);
            m_writing.push_back(job);
            start([this, job, frozen] {
                const RunContext run = journalContext(job->log);
                try {
                    stampCaption(run, job->page);
                    stampWatermark(run, job->page);
                    InputState source = frozen->first;
                    RunState runState = frozen->second;
                    writePage(run, source, job->page, runState);
                } catch (...) {
                    job->error = std::current_exception();
                }
                job->page.image = QImage();
                job->written = true;
            });
            flushDone();
            continue;
        }

        // Multipage and text outputs are written here, in page order.
        flushAll();
        --m_alive;
        try {
            stampCaption(run, page);
            stampWatermark(run, page);
            writePage(run, input, page, state);
        } catch (...) {
            job->log.replayInto(m_driver.m_status);
            throw;
        }
        job->log.replayInto(m_driver.m_status);
    }
    flushAll();
}

void ConversionDriver::Pipeline::run(RunState& state)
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
        if (m_driver.m_rowStartObserver)
            m_driver.m_rowStartObserver(r);
        if (status.pleasestop()) {
            status.addLine(QStringLiteral("Processing Terminated by User "));
            return;
        }
        status.setNowvalue(r);
        platform::WorkingFolder::ensure();

        waitFor([&] { return work.load->done.load(); });
        work.load->log.replayInto(status);
        if (!work.load->loaded) {
            status.addLine(loadErrorLine(work.load->input.fileName));
            m_rows.pop_front();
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
        finishInput(live, input, state);

        QFile::remove(platform::WorkingFolder::file(QStringLiteral("pdftemp.pdf")));
        status.setNowvalue(r + 1);
        m_alive -= int(work.jobs.size());
        m_rows.pop_front();
    }
}

void ConversionDriver::runRows(RunState& state)
{
    Pipeline pipeline(*this, m_threads);
    pipeline.run(state);
}

}  // namespace qrvn
