#include "pdf/modes/PdfOutputDriver.h"

#include "engine/outputs/KeepDates.h"
#include "inputlist/PageRange.h"
#include "jobs/OrderedPipeline.h"
#include "pdf/finishing/EncryptSavePdf.h"
#include "pdf/modes/PdfOutputNames.h"
#include "pdf/pages/PageGeometry.h"
#include "pdf/pages/PageSources.h"
#include "pdf/pages/PdfPageResizer.h"
#include "pdf/pages/PdfStamps.h"
#include "platform/image/TiffReader.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/pdf/QpdfReadAhead.h"
#include "platform/system/PhysicalMemory.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace qrvn {

namespace {

using platform::QpdfDocument;

const QString PictureVersion = QStringLiteral("1.4");

PdfFinishingOptions finishingOf(const ConversionSnapshot& snap, const PdfOutputProfile& profile)
{
    PdfFinishingOptions options;
    options.keepDocumentDates = profile.keepsSourceDocumentDates;
    options.passwordSource = snap.passwordSource;
    options.defaultUserPassword = snap.mpdfuserpassword;
    options.defaultOwnerPassword = snap.mpdfmasterpassword;
    options.allowCopy = snap.mallowcopy;
    options.allowPrint = snap.mallowprint;
    options.allowAnnotation = snap.mallowannotation;
    options.useForAllMeta = snap.museforallmeta;
    options.title = snap.mpdftitle;
    options.author = snap.mpdfauthorname;
    options.subject = snap.mpdfsubject;
    options.keywords = snap.mpdfkeywords;
    options.creator = snap.mpdfcreator;
    options.compressionLevel = snap.compressionLevel;
    options.versionIndex = snap.mpdfversionnumber;
    return options;
}

ResizeRequest resizeOf(const ConversionSnapshot& snap)
{
    ResizeRequest request;
    request.method = snap.resizeMethod;
    request.width = snap.mpicwidth;
    request.height = snap.mpicheight;
    request.percentage = snap.mpercentage;
    request.paper = snap.paperSize;
    request.keepAspectRatio = snap.mkeepaspectratio;
    return request;
}

// Gives `document` the creation and modification dates of `source`'s information.
void keepDocumentDates(QpdfDocument& document, const QpdfDocument& source)
{
    for (const QString& key : {QStringLiteral("CreationDate"), QStringLiteral("ModDate")})
        document.setInfoText(key, source.infoText(key));
}

// One input row as the run reads it.
struct PdfInput
{
    qint64 row = 0;
    QString name;  // column 0
    QString path;
    QString password;
    bool ispdf = false;
    QDateTime created;
    QDateTime modified;
    QVector<qint64> pages;
    // The open PDF input, used only on the driver's thread.
    std::shared_ptr<QpdfDocument> document;
    QString version = PictureVersion;
};

// A page made on a worker: its own one-page document and the lines it logged.
struct PageWork
{
    std::unique_ptr<QpdfDocument> document = QpdfDocument::create();
    JobStatus journal{JobStatus::Mode::Journal};
};

class PdfRun
{
public:
    PdfRun(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
           const EngineEnvironment& env, int threads, const PdfOutputProfile& profile,
           const std::function<void(qint64)>& rowStart, PdfRunMemory& memory)
        : m_snap(snapshot), m_table(table), m_status(status), m_env(env), m_profile(profile),
          m_rowStart(rowStart), m_memory(memory),
          m_pipeline(std::max(1, threads),
                     memory.budget > 0 ? memory.budget : platform::defaultWorkingMemory()),
          m_leastCost(std::max<qint64>(1, m_pipeline.budget() /
                                              OrderedPipeline::countBudget(std::max(1, threads)))),
          m_names(snapshot, table, [this](const QString& line) { say(line); }),
          m_finishing(finishingOf(snapshot, profile)), m_resize(resizeOf(snapshot))
    {
    }

    void run()
    {
        switch (m_snap.outputMode) {
        case OutputMode::MergePdf:
            merge();
            break;
        case OutputMode::OneFileOnePdf:
            oneFilePerInput();
            break;
        case OutputMode::SinglePagePdf:
            onePagePerFile();
            break;
        default:
            break;
        }
        m_pipeline.commitAll();
    }

private:
    // A line of the driver's own, kept in its place among the pages' lines.
    void say(const QString& line)
    {
        m_pipeline.commitInOrder([this, line] { m_status.addLine(line); });
    }

    // The stop test, before each row and each page; true (logged) when the run stops here.
    bool stopped()
    {
        if (!m_profile.honoursStop || !m_status.pleasestop())
            return false;
        say(QStringLiteral("Processing Terminated by User "));
        return true;
    }

    // The stop test and the row's start; false when the run stops here.
    bool beginRow(qint64 row, PdfInput& input)
    {
        if (m_rowStart) {
            m_pipeline.commitAll();
            m_rowStart(row);
        }
        if (stopped())
            return false;
        m_pipeline.commitInOrder([this, row] { m_status.setNowvalue(row); });
        readAhead(row);
        input.row = row;
        input.name = m_table.cell(row, JobTable::FileName);
        input.path = inputPath(row);
        input.password = m_table.cell(row, JobTable::Password);
        input.ispdf = getfiletype(input.name) == QLatin1String("pdf");
        const QFileInfo info(input.path);
        input.created = info.birthTime();
        input.modified = info.lastModified();
        input.pages = threadgetpages(m_table.cell(row, JobTable::PageRange),
                                     pageCountCell(m_table.cell(row, JobTable::PageCount)));
        return true;
    }

    QString inputPath(qint64 row) const
    {
        return QDir(m_table.cell(row, JobTable::Folder))
            .filePath(m_table.cell(row, JobTable::FileName));
    }

    // Starts opening the PDF inputs of the rows from `row` on, as many as the pool has
    // threads: opening one reads its whole page tree.
    void readAhead(qint64 row)
    {
        const qint64 last =
            std::min(m_table.llistcount(),
                     row + std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
        for (m_readAheadFrom = std::max(m_readAheadFrom, row); m_readAheadFrom <= last;
             ++m_readAheadFrom) {
            const QString path = inputPath(m_readAheadFrom);
            if (getfiletype(m_table.cell(m_readAheadFrom, JobTable::FileName)) ==
                    QLatin1String("pdf") &&
                QFileInfo(path).isFile())
                m_opened.start(m_readAheadFrom, path,
                               m_table.cell(m_readAheadFrom, JobTable::Password));
        }
    }

    // Opens a PDF input, or checks that a picture input is of a kind pages are made from;
    // false (logged) when the row cannot give pages.
    bool openInput(PdfInput& input)
    {
        const QString type = getfiletype(input.name);
        if (type == QLatin1String("unknown")) {
            say(input.name + QStringLiteral(": not a PDF, TIFF, JPEG or PNG file"));
            return false;
        }
        if (!input.ispdf) {
            if (QFileInfo(input.path).isFile())
                return true;
            say(input.path + QStringLiteral(": no such file"));
            return false;
        }
        platform::QpdfReadAhead::Opened file = m_opened.take(input.row, input.path, input.password);
        input.document = std::move(file.document);
        if (!input.document) {
            say(QStringLiteral("Unable to Open ") + file.message);
            return false;
        }
        input.version = input.document->version();
        return true;
    }

    // Adds page `pageNumber` of `source` (a PDF input) or of the picture file `path` to
    // `into`, resized, then stamps it as the `n`-th page; failures go to `log`.
    bool buildPage(QpdfDocument& into, QpdfDocument* source, const QString& path, qint64 pageNumber,
                   qint64 n, bool last, JobStatus& log) const
    {
        const QString name = QFileInfo(path).fileName();
        PageResult result;
        if (source) {
            // A page outside the input, or one that cannot be copied or redrawn (an entry of
            // the page tree that is no page), fails as the image modes fail a page.
            const int index = int(pageNumber - 1);
            const bool taken =
                pageNumber >= 1 && index < source->pageCount() &&
                (m_snap.resizeMethod == ResizeMethod::AsIs
                     ? into.appendPageFrom(*source, index) == platform::QpdfError::None
                     : getresizedpdfpage(into, *source, index, m_resize).ok());
            if (!taken)
                result.error =
                    QStringLiteral("Unable to Extract Page ") + QString::number(pageNumber);
        } else {
            result = getresizedpagefrompic(into, path, int(pageNumber), m_resize);
        }
        if (!result.ok()) {
            log.addLine(result.error);
            return false;
        }
        // A stamp that cannot be made leaves the page without it, and says so with the page.
        const auto report = [&](const PageResult& stamped) {
            if (stamped.ok())
                return;
            QString reason = stamped.error;
            static const QRegularExpression pagePrefix(QStringLiteral("^page \\d+: "));
            reason.remove(pagePrefix);
            log.addLine(QStringLiteral("Unable to Stamp ") + name + QStringLiteral(" Page ") +
                        QString::number(pageNumber) + QStringLiteral(": ") + reason);
        };
        stamp(into, into.pageCount() - 1, n, last, report);
        return true;
    }

    bool captionOn(qint64 n, bool last) const
    {
        return !m_snap.mtextcaption.trimmed().isEmpty() &&
               m_snap.captionPosition != StampPosition::None &&
               shouldshowon(m_snap.captionAppearOn, n, last);
    }
    bool watermarkOn(qint64 n, bool last) const
    {
        return m_snap.watermarkPosition != StampPosition::None && !m_env.watermark.isNull() &&
               shouldshowon(m_snap.watermarkAppearOn, n, last);
    }

    template <class Report>
    void stamp(QpdfDocument& document, int index, qint64 n, bool last, const Report& report) const
    {
        if (captionOn(n, last)) {
            PdfCaptionStamp caption;
            caption.position = m_snap.captionPosition;
            caption.caption = m_snap.mtextcaption;
            caption.colour = QColor(m_env.textRed, m_env.textGreen, m_env.textBlue);
            caption.size = m_snap.mtextsize;
            caption.fontFamily = m_snap.captionFamily;
            caption.transparency = m_snap.mtexttransparencyp;
            caption.xpad = m_snap.mtextxpad;
            caption.ypad = m_snap.mtextypad;
            report(PDFAddCaption(document, index, caption));
        }
        if (watermarkOn(n, last)) {
            PdfPictureStamp picture;
            picture.position = m_snap.watermarkPosition;
            picture.picture = m_env.watermark;
            picture.transparency = m_snap.mwatermarktransparencyp;
            picture.xpad = m_snap.mwaterxpad;
            picture.ypad = m_snap.mwaterypad;
            picture.fit = m_snap.watermarkFit;
            report(PDFAddPic(document, index, picture));
        }
    }

    void pageLine(const PdfInput& input, qint64 pageNumber)
    {
        say(input.name + QStringLiteral(" Page ") + QString::number(pageNumber) +
            QStringLiteral(" is being Processed"));
    }

    bool isLast(const PdfInput& input, qsizetype k) const
    {
        return input.row == m_table.llistcount() && k == input.pages.size() - 1;
    }

    // The size in points of page `pageNumber` of `input` as the output shows it, read from
    // the open PDF or the picture's header; invalid when it cannot be told.
    QSizeF shownSize(const PdfInput& input, qint64 pageNumber) const
    {
        QSize source;
        const int index = int(pageNumber - 1);
        if (input.document) {
            if (pageNumber < 1 || index >= input.document->pageCount())
                return {};
            const QSizeF shown = displayedSize(input.document->mediaBox(index).size(),
                                               input.document->rotation(index));
            if (m_snap.resizeMethod == ResizeMethod::AsIs)
                return shown;
            source = shown.toSize();
        } else if (getfiletype(input.name) == QLatin1String("tif")) {
            // One reader for the pages of the input in work: opening counts every page.
            if (m_sizeReader.path() != input.path && !m_sizeReader.open(input.path))
                return {};
            if (!m_sizeReader.setDirectory(std::max(0, index)))
                return {};
            source = QSize(m_sizeReader.page().width, m_sizeReader.page().height);
        } else {
            source = QImageReader(input.path).size();
        }
        if (!source.isValid())
            return {};
        QSize target = resizedSize(m_resize, source);
        // A side of 0 keeps the source's, as the page is made.
        if (target.width() == 0)
            target.setWidth(source.width());
        if (target.height() == 0)
            target.setHeight(source.height());
        return QSizeF(target);
    }

    // What the page counted `n` of `input` is counted at while it is made on a worker: its
    // stamps' working memory, and never less than the window's share of the budget.
    qint64 pageCost(const PdfInput& input, qint64 pageNumber, qint64 n, bool last) const
    {
        qint64 bytes = 0;
        if (captionOn(n, last) || watermarkOn(n, last))
            bytes = stampWorkingBytes(shownSize(input, pageNumber));
        return std::max(m_leastCost, bytes);
    }

    // Waits for room in the window for a page of `cost` and takes it; release() gives it back
    // when the page is committed.
    void admit(qint64 cost)
    {
        m_pipeline.waitFor([this, cost] { return m_pipeline.admits(cost); });
        m_pipeline.take(cost);
        ++m_pagesAlive;
        m_dearPages += int(cost > m_pipeline.budget());
        m_memory.peakBytes = std::max(m_memory.peakBytes, m_pipeline.alive());
        if (m_dearPages > 0)
            m_memory.peakPagesBesideDearPage =
                std::max(m_memory.peakPagesBesideDearPage, m_pagesAlive);
    }
    void release(qint64 cost)
    {
        m_pipeline.give(cost);
        --m_pagesAlive;
        m_dearPages -= int(cost > m_pipeline.budget());
    }

    // Adds page k of the input to `target` in page order: a picture page is made on a
    // worker in a document of its own, a PDF page is copied from the open input on the
    // driver's thread, which alone uses it.
    void addPage(const std::shared_ptr<QpdfDocument>& target, const PdfInput& input, qsizetype k)
    {
        const qint64 pageNumber = input.pages.at(k);
        const qint64 n = ++m_totalpage;
        const bool last = isLast(input, k);
        pageLine(input, pageNumber);
        if (input.ispdf) {
            m_pipeline.commitInOrder(
                [this, target, source = input.document, path = input.path, pageNumber, n, last] {
                    buildPage(*target, source.get(), path, pageNumber, n, last, m_status);
                });
            return;
        }
        const qint64 cost = pageCost(input, pageNumber, n, last);
        admit(cost);
        auto work = std::make_shared<PageWork>();
        m_pipeline.startInOrder(
            [this, work, path = input.path, pageNumber, n, last] {
                buildPage(*work->document, nullptr, path, pageNumber, n, last, work->journal);
            },
            [this, work, target, name = input.name, pageNumber, cost] {
                work->journal.replayInto(m_status);
                if (work->document->pageCount() == 1 &&
                    target->appendPageFrom(*work->document, 0) != platform::QpdfError::None)
                    m_status.addLine(QStringLiteral("Unable to Add ") + name +
                                     QStringLiteral(" Page ") + QString::number(pageNumber) +
                                     QStringLiteral(": ") + target->errorString());
                release(cost);
            },
            0, cost);
    }

    void finish(QpdfDocument& document, const QString& path, qint64 row, bool merged,
                const QString& version, const QDateTime& created, const QDateTime& modified,
                JobStatus& log) const
    {
        if (document.pageCount() == 0) {
            log.addLine(QStringLiteral("No page could be taken: ") + path +
                        QStringLiteral(" was not written"));
            return;
        }
        const QString problem =
            encryptsavepdf(document, path, m_finishing, m_table, row, merged, version);
        if (!problem.isEmpty())
            log.addLine(problem);
        if (m_snap.mkeepdates && m_profile.keepsDates && QFileInfo(path).isFile())
            keepSourceDates(path, created, modified);
    }

    void merge()
    {
        std::shared_ptr<QpdfDocument> merged = QpdfDocument::create();
        const QString output = m_names.mergeOutput();
        say(QStringLiteral("Merging All PDF Files"));
        QString version;
        QDateTime created;
        QDateTime modified;
        for (qint64 row = 0; row <= m_table.llistcount(); ++row) {
            PdfInput input;
            if (!beginRow(row, input))
                break;
            if (row == 0) {
                created = input.created;
                modified = input.modified;
            }
            const bool opened = openInput(input);
            if (row == 0)
                version = opened ? input.version : PictureVersion;
            // The first row decides the merged file's dates as it decides its version.
            if (row == 0 && opened && input.document && m_profile.keepsSourceDocumentDates)
                m_pipeline.commitInOrder(
                    [merged, source = input.document] { keepDocumentDates(*merged, *source); });
            // A stop between pages still writes the pages gathered so far.
            bool stop = false;
            for (qsizetype k = 0; opened && k < input.pages.size() && !(stop = stopped()); ++k)
                addPage(merged, input, k);
            if (stop)
                break;
        }
        m_pipeline.commitInOrder(
            [=, this] { finish(*merged, output, 0, true, version, created, modified, m_status); });
        m_pipeline.commitAll();
        QpdfDocument::release(std::move(merged));
    }

    void oneFilePerInput()
    {
        for (qint64 row = 0; row <= m_table.llistcount(); ++row) {
            PdfInput input;
            if (!beginRow(row, input))
                break;
            m_totalpage = 0;
            const QString output = m_names.oneFileOutput(row);
            say(QStringLiteral("Working On ") + input.name);
            if (!openInput(input))
                continue;
            std::shared_ptr<QpdfDocument> document = QpdfDocument::create();
            bool stop = false;
            for (qsizetype k = 0; k < input.pages.size() && !(stop = stopped()); ++k)
                addPage(document, input, k);
            // The input's file would lack pages: it is not written.
            if (stop)
                break;
            m_pipeline.commitInOrder([=, this] {
                finish(*document, output, row, false, input.version, input.created, input.modified,
                       m_status);
            });
        }
    }

    // Every page's file is made and written on a worker, with documents of its own.
    void onePagePerFile()
    {
        for (qint64 row = 0; row <= m_table.llistcount(); ++row) {
            PdfInput input;
            if (!beginRow(row, input))
                break;
            m_totalpage = 0;
            say(QStringLiteral("Working On ") + input.name);
            if (!openInput(input))
                continue;
            bool stop = false;
            for (qsizetype k = 0; k < input.pages.size() && !(stop = stopped()); ++k) {
                const qint64 pageNumber = input.pages.at(k);
                const qint64 n = ++m_totalpage;
                const bool last = isLast(input, k);
                pageLine(input, pageNumber);
                const QString output = m_names.pageOutput(row, pageNumber, k + 1);
                const qint64 cost = pageCost(input, pageNumber, n, last);
                admit(cost);
                auto work = std::make_shared<PageWork>();
                // The worker opens the input itself: the driver's document stays here.
                PdfInput own = input;
                own.document.reset();
                m_pipeline.startInOrder(
                    [this, work, input = std::move(own), pageNumber, n, last, output] {
                        std::unique_ptr<QpdfDocument> source;
                        if (input.ispdf) {
                            QString message;
                            source =
                                QpdfDocument::open(input.path, input.password, nullptr, &message);
                            if (!source) {
                                work->journal.addLine(QStringLiteral("Unable to Open ") + message);
                                return;
                            }
                        }
                        if (!buildPage(*work->document, source.get(), input.path, pageNumber, n,
                                       last, work->journal))
                            return;
                        if (source && m_profile.keepsSourceDocumentDates)
                            keepDocumentDates(*work->document, *source);
                        finish(*work->document, output, input.row, false, input.version,
                               input.created, input.modified, work->journal);
                    },
                    [this, work, cost] {
                        work->journal.replayInto(m_status);
                        release(cost);
                    },
                    0, cost);
            }
            if (stop)
                break;
        }
    }

    const ConversionSnapshot& m_snap;
    const JobTable& m_table;
    JobStatus& m_status;
    const EngineEnvironment& m_env;
    const PdfOutputProfile m_profile;
    const std::function<void(qint64)>& m_rowStart;
    PdfRunMemory& m_memory;
    // Reads the page sizes of a TIFF input for the pages' costs; driver's thread only.
    mutable platform::TiffReader m_sizeReader;
    OrderedPipeline m_pipeline;
    const qint64 m_leastCost;
    qint64 m_pagesAlive = 0;
    int m_dearPages = 0;  // pages in flight that count more than the budget
    PdfOutputNames m_names;
    const PdfFinishingOptions m_finishing;
    const ResizeRequest m_resize;
    qint64 m_totalpage = 0;
    // The PDF inputs opened ahead of their rows, from the pool's threads to the driver's;
    // the openings still running are waited for before anything else goes.
    qint64 m_readAheadFrom = 0;
    platform::QpdfReadAhead m_opened;
};

}  // namespace

bool shouldshowon(AppearOn rule, qint64 n, bool last)
{
    switch (rule) {
    case AppearOn::EveryPage:
        return true;
    case AppearOn::FirstPage:
        return n == 1;
    case AppearOn::LastPage:
        return last;
    case AppearOn::EvenPages:
        return n % 2 == 0;
    case AppearOn::OddPages:
        return n % 2 != 0;
    case AppearOn::OddExceptFirst:
        return n % 2 != 0 && n >= 2;
    case AppearOn::EveryPageExceptFirst:
        return n >= 2;
    case AppearOn::NoPage:
        break;
    }
    return false;
}

void processallpdf(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
                   const EngineEnvironment& env, int threads,
                   const std::function<void(qint64)>& rowStart)
{
    PdfRunMemory memory;
    processallpdfwithin(snapshot, table, status, env, threads, rowStart, memory);
}

void processallpdfwithin(const ConversionSnapshot& snapshot, const JobTable& table,
                         JobStatus& status, const EngineEnvironment& env, int threads,
                         const std::function<void(qint64)>& rowStart, PdfRunMemory& memory)
{
    memory.peakBytes = 0;
    memory.peakPagesBesideDearPage = 0;
    PdfRun(snapshot, table, status, env, threads, PdfOutputProfile::live(), rowStart, memory).run();
}

void processallpdf1(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
                    const EngineEnvironment& env, int threads,
                    const std::function<void(qint64)>& rowStart)
{
    // A stop asked for before the run has no effect, and one asked for during it none either.
    status.setPleasestop(false);
    PdfRunMemory memory;
    PdfRun(snapshot, table, status, env, threads, PdfOutputProfile::alternative(), rowStart, memory)
        .run();
}

}  // namespace qrvn
