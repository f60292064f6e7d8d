/*
 * Converts the PDFs of a hot folder to TIFF in repeated passes. runPass lists the folder, picks
 * the files whose size and time have not changed since the pass before, and gives them to
 * processPdf, on pipeline threads or on its own. processPdf claims and opens the file, lets
 * writeTiffs produce and check the output, and moves or deletes the PDF last; its outcome tells
 * runPass what to remember. The seen, failed and unopened tables stay with the loop's thread,
 * while the output claims and error-folder stamps are shared between conversions under m_lock.
 */
#include "automator/HotFolderWorker.h"

#include "automator/AutomatorLog.h"
#include "engine/context/ConversionChoices.h"
#include "engine/context/WorkerResources.h"
#include "engine/outputs/Rgb48Rewrite.h"
#include "jobs/OrderedPipeline.h"
#include "platform/image/TiffReader.h"
#include "platform/image/TiffWriter.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfInfo.h"
#include "platform/system/AppInfo.h"
#include "platform/system/AtomicReplace.h"
#include "platform/worker/WorkerLimits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qrvn {

namespace {

const QString kErrorFolder = QStringLiteral("Automator_Error");

// An exclusive advisory lock on a file, held for the object's life. Not claimed when the
// file cannot be opened, another process holds the lock, or the path no longer names the
// file that was locked (it was moved or replaced meanwhile).
class FileClaim
{
public:
    explicit FileClaim(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        // O_CLOEXEC keeps the descriptor, and the lock tied to it, out of programs started while
        // the claim is held.
        m_fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        struct stat locked = {};
        struct stat named = {};
        // LOCK_NB makes a held lock fail at once instead of stalling the pass. Comparing device
        // and inode catches a file that was moved or replaced between the open and the lock, when
        // the lock would sit on a file the path no longer names.
        m_claimed = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(m_fd, &locked) == 0 &&
                    ::stat(native.constData(), &named) == 0 && locked.st_dev == named.st_dev &&
                    locked.st_ino == named.st_ino;
    }
    ~FileClaim()
    {
        // Closing the descriptor also gives up the lock.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileClaim(const FileClaim&) = delete;
    FileClaim& operator=(const FileClaim&) = delete;
    bool claimed() const { return m_claimed; }

private:
    int m_fd = -1;
    bool m_claimed = false;
};

QString withSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// The page-number text of page `page` (1-based) of `pageCount`: padded with zeros to the
// number of digits of pageCount - 1.
QString pageNumberText(int page, int pageCount)
{
    // With 12 pages, 11 has two digits, so page 3 becomes "03".
    const int digits = int(QString::number(std::max(pageCount - 1, 0)).size());
    return QString::number(page).rightJustified(digits, u'0');
}

}  // namespace

HotFolderWorker::HotFolderWorker(std::function<AutomatorSnapshot()> snapshot, AutomatorLog& log,
                                 const std::atomic<bool>& stopRequested,
                                 const HotFolderProfile& profile)
    : m_snapshot(std::move(snapshot)), m_log(log), m_stop(stopRequested), m_profile(profile),
      m_resources(std::make_unique<WorkerResources>())
{
    // A steady clock measures how long a file held still, so setting the system time neither
    // shortens nor stretches the wait.
    m_clock = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    // Without stops inside a pass the readers get no flag, so a stop request does not cut off a
    // PDF that is being read.
    m_resources->setCancelFlag(m_profile.stopWithinPass ? &m_stop : nullptr);
}

HotFolderWorker::~HotFolderWorker() = default;

int HotFolderWorker::threadCount() const
{
    return m_threadCount > 0 ? m_threadCount : std::max(1, QThread::idealThreadCount());
}

HotFolderWorker::Stamp HotFolderWorker::stampOf(const QString& path)
{
    // A path that is gone gives size 0 and an invalid time, not an error.
    const QFileInfo info(path);
    return {info.size(), info.lastModified()};
}

void HotFolderWorker::AutoHotProcess()
{
    while (!m_stop.load()) {
        runPass();
        // Checked again after the pass so that a stop does not first sit through the wait.
        if (m_stop.load())
            break;
        waitForNextPass(m_snapshot().ahotfolder);
    }
}

void HotFolderWorker::waitForNextPass(const QString& hotFolder)
{
    // Waits for the interval, a stop or a folder change, whichever comes first. The watcher and
    // the timer deliver through events, so the thread runs an event loop here instead of sleeping.
    // With no path added to the watcher, the timer alone ends the wait.
    QFileSystemWatcher watcher;
    if (m_profile.wakeOnChange && QFileInfo(hotFolder).isDir())
        watcher.addPath(hotFolder);
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    // The poll sets how quickly a stop is noticed during the wait, about 50 ms.
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (m_stop.load() || elapsed.elapsed() >= kPassIntervalMs)
            loop.quit();
    });
    // A change ends the wait early; a new file is still taken only at the pass after the
    // one that first sees it whole.
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
}

// Returns how many PDFs were settled, as done or failed; those left for a later pass are not
// counted. The tables are brought up to date before any conversion starts, and the outcomes are
// entered afterwards through settle.
int HotFolderWorker::runPass()
{
    const AutomatorSnapshot snapshot = m_snapshot();
    const qint64 now = m_clock();
    QHash<QString, Seen> seen;
    QList<Candidate> ready;
    const auto consider = [&](const QFileInfo& entry, bool inErrorFolder) {
        const QString path = entry.absoluteFilePath();
        const Stamp stamp{entry.size(), entry.lastModified()};
        const auto before = m_seen.constFind(path);
        // A file of 4 MB in one pass and 6 MB in the next counts as new again; it is taken in the
        // third pass if it is still 6 MB with the same time.
        const bool still = before != m_seen.cend() && before->stamp == stamp;
        // The start of the quiet time carries over while the stamp holds and restarts at this pass
        // when it changes.
        seen.insert(path, {stamp, still ? before->since : now});
        if (!still)
            return;  // new or still changing: being copied in, perhaps
        const auto failed = m_failed.constFind(path);
        // A failed PDF is skipped while its stamp is the one it failed with; rewriting it gives it
        // another try.
        if (failed != m_failed.cend() && *failed == stamp)
            return;
        const auto unopened = m_unopened.constFind(path);
        // This file was put off earlier as unopened. Once it has been quiet for kUnopenedQuietMs
        // it goes in marked as having waited, and processPdf then decides on it instead of putting
        // it off again.
        const bool waited = unopened != m_unopened.cend() && *unopened == stamp;
        if (waited && now - before->since < kUnopenedQuietMs)
            return;
        ready << Candidate{path, inErrorFolder, waited};
    };
    const auto pdfsIn = [](const QString& folder) {
        QFileInfoList pdfs =
            QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
        // The suffix is what follows the last dot: "a.b.PDF" stays in the list and "a.pdf.part" is
        // dropped.
        pdfs.removeIf([](const QFileInfo& entry) {
            return entry.suffix().compare(u"pdf", Qt::CaseInsensitive) != 0;
        });
        return pdfs;
    };
    if (!snapshot.ahotfolder.isEmpty()) {
        for (const QFileInfo& entry : pdfsIn(snapshot.ahotfolder))
            consider(entry, false);
        // The error folder's files count only once they differ from how they came there.
        QSet<QString> present;
        QFileInfoList changed;
        {
            const QMutexLocker locker(&m_lock);
            for (const QFileInfo& entry : pdfsIn(withSlash(snapshot.ahotfolder) + kErrorFolder)) {
                // Cleaned in the same way as in noteInErrorFolder; otherwise a doubled slash in
                // the folder text would make one file look like two.
                const QString key = QDir::cleanPath(entry.absoluteFilePath());
                const Stamp stamp{entry.size(), entry.lastModified()};
                present.insert(key);
                // A file met here for the first time is just recorded, so PDFs already in the
                // error folder at the start are left alone. For a changed file the old stamp is
                // kept on purpose: updating it would make the file look unchanged in the next
                // pass, before consider could see it hold still.
                const auto known = m_errorFiles.constFind(key);
                if (known == m_errorFiles.cend())
                    m_errorFiles.insert(key, stamp);
                else if (!(*known == stamp))
                    changed << entry;
            }
            // Files that left the folder are forgotten; one that comes back is recorded afresh.
            m_errorFiles.removeIf([&](const auto& it) { return !present.contains(it.key()); });
        }
        for (const QFileInfo& entry : std::as_const(changed))
            consider(entry, true);
    }
    // Replacing the table drops files that have gone, and the failed entries of such files go with
    // them.
    m_seen = seen;
    m_failed.removeIf([&](const auto& it) { return !seen.contains(it.key()); });
    // An unopened entry also goes when the stamp has changed, so the long wait starts over for the
    // new content.
    m_unopened.removeIf([&](const auto& it) {
        const auto current = seen.constFind(it.key());
        return current == seen.cend() || !(current->stamp == it.value());
    });
    if (ready.isEmpty())
        return 0;

    int taken = 0;
    // On this thread, in the listing's order.
    const auto settle = [&](const Candidate& candidate, Outcome outcome) {
        const QString& path = candidate.path;
        if (outcome == Outcome::Failed)
            m_failed.insert(path, stampOf(path));
        // The stamp from this pass's listing is stored, not a fresh one. A file that grew during
        // the attempt then differs in the next pass and is treated as still being written.
        if (outcome == Outcome::Unopened)
            m_unopened.insert(path, seen.value(path).stamp);
        if (outcome != Outcome::Retry && outcome != Outcome::Unopened)
            ++taken;
    };
    if (m_profile.concurrentFiles) {
        // Three ready PDFs on eight cores use three workers.
        const int workers = std::min<int>(threadCount(), int(ready.size()));
        OrderedPipeline pipeline(workers, OrderedPipeline::countBudget(workers));
        // The vector has its full size before the first job starts, so the pointers into it stay
        // valid, and each job writes to its own slot without a lock.
        std::vector<Outcome> outcomes(size_t(ready.size()), Outcome::Retry);
        for (qsizetype i = 0; i < ready.size(); ++i) {
            Outcome* outcome = &outcomes[size_t(i)];
            const Candidate& candidate = ready[i];
            pipeline.startInOrder([this, &candidate, outcome] { *outcome = processPdf(candidate); },
                                  [&settle, &candidate, outcome] { settle(candidate, *outcome); });
        }
        // The queued functions refer to ready, outcomes and settle, so they have to be finished
        // with before this block ends.
        pipeline.commitAll();
    } else {
        for (const Candidate& candidate : std::as_const(ready))
            settle(candidate, processPdf(candidate));
    }
    return taken;
}

bool HotFolderWorker::endsAsPdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Looks for the end marker in the last 1024 bytes, which allows for a few bytes after it. A
    // shorter file is read from its start, and a file that cannot be opened counts as incomplete.
    const qint64 tail = 1024;
    if (file.size() > tail && !file.seek(file.size() - tail))
        return false;
    return file.read(tail).contains("%%EOF");
}

void HotFolderWorker::noteInErrorFolder(const QString& path)
{
    const QMutexLocker locker(&m_lock);
    // Recording the stamp now lets the next pass recognise the file as one already dealt with.
    m_errorFiles.insert(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), stampOf(path));
}

HotFolderWorker::Outcome HotFolderWorker::processPdf(const Candidate& candidate)
{
    const QString& path = candidate.path;
    // Retry leaves no mark in the tables, so the file is simply looked at again in a later pass.
    if (stopNow() || !QFileInfo::exists(path))
        return Outcome::Retry;
    // The claim lasts until this method returns and so covers the conversion and the move or
    // removal. Another process that takes the same kind of lock passes over the PDF meanwhile.
    const FileClaim claim(path);
    if (!claim.claimed())
        return Outcome::Retry;
    // A writer that paused may not have finished it: wait for it to hold still long.
    const bool mayWait = !candidate.heldStill && !candidate.inErrorFolder;
    // A PDF that has already waited, or one from the error folder, skips the marker test. If it
    // opens, it is converted even without the marker.
    if (mayWait && !endsAsPdf(path))
        return Outcome::Unopened;
    const AutomatorSnapshot snapshot = m_snapshot();
    const QFileInfo pdf(path);
    const QString name = pdf.fileName();
    // A PDF already in the error folder uses its own folder; appending the name again would nest
    // one error folder in another.
    const QString errorFolder =
        candidate.inErrorFolder ? pdf.absolutePath() : pdf.absolutePath() + u'/' + kErrorFolder;
    // The result is not looked at here, because writeTiffs creates the folder again and reports a
    // failure.
    if (m_profile.saveInBeforeOpen)
        QDir().mkpath(withSlash(snapshot.asavein));

    platform::PdfError error = platform::PdfError::None;
    const platform::PdfDocument* document = m_resources->pdf(path, {}, &error);
    if (stopNow())
        return Outcome::Retry;  // the helper may have been ended in the middle of it
    // A lock shows in one of two ways: as an opened document that is still locked, or as no
    // document with the error Locked.
    const bool locked = document ? document->isLocked() : error == platform::PdfError::Locked;
    if (locked || !document || document->pageCount() <= 0) {
        // A password-protected PDF is judged at once, since waiting would not unlock it. One that
        // looks faulty may be half copied and gets the long wait first.
        if (!locked && mayWait)
            return Outcome::Unopened;
        const QString why = locked
                                ? QStringLiteral(" is password protected and cannot be processed")
                                : QStringLiteral(" is faulty and cannot be processed");
        if (candidate.inErrorFolder) {
            m_log.statusupdate(name + why + QStringLiteral(" and stays in ") + errorFolder);
            noteInErrorFolder(path);
            return Outcome::Done;
        }
        m_log.statusupdate(name + why + QStringLiteral(" and moved to ") + errorFolder);
        QString movedTo;
        QString moveError;
        if (!moveToFolder(path, errorFolder, &movedTo, &moveError)) {
            m_log.statusupdate(QStringLiteral("Unable to Move ") + name + QStringLiteral(" to ") +
                               errorFolder + QStringLiteral(": ") + moveError);
            // Failed keeps the same file from being moved and logged again in every pass.
            return Outcome::Failed;
        }
        noteInErrorFolder(movedTo);
        return Outcome::Done;
    }

    QStringList outputs;
    // After a stop the PDF stays unmarked, so the next start can convert it.
    if (!writeTiffs(path, *document, snapshot, &outputs))
        return m_stop.load() ? Outcome::Retry : Outcome::Failed;

    // Choice 2, for example, moves the PDF when moveUnlessZero is on and deletes it when it is
    // off.
    if (m_profile.moveUnlessZero ? snapshot.aafterprocessing != 0
                                 : snapshot.aafterprocessing == 1) {
        const QString moveFolder = withSlash(snapshot.amovefolder);
        m_log.statusupdate(QStringLiteral("Moving ") + name + QStringLiteral(" to ") +
                           snapshot.amovefolder);
        QString movedTo;
        QString moveError;
        if (!(m_profile.replaceInMoveFolder
                  ? replaceInFolder(path, moveFolder, &movedTo, &moveError)
                  : moveToFolder(path, moveFolder, &movedTo, &moveError))) {
            m_log.statusupdate(QStringLiteral("Unable to Move ") + name + QStringLiteral(" to ") +
                               snapshot.amovefolder + QStringLiteral(": ") + moveError);
            // The TIFFs are complete and stay. Their claims still carry this PDF as source, so a
            // later attempt at it gets the same names back and not "_new" ones.
            return Outcome::Failed;
        }
        if (QFileInfo(movedTo).fileName() != name)
            m_log.statusupdate(name + QStringLiteral(" was moved as ") + movedTo);
        // The claims are settled once the PDF has left the hot folder; from then on the names
        // belong to finished files.
        settleOutputs(outputs, true);
        return Outcome::Done;
    }
    m_log.statusupdate(QStringLiteral("Removing ") + name);
    QFile file(path);
    // The original is removed last, after its TIFFs were closed, reopened and counted.
    if (!file.remove()) {
        m_log.statusupdate(QStringLiteral("Unable to Remove ") + name + QStringLiteral(": ") +
                           file.errorString());
        return Outcome::Failed;
    }
    settleOutputs(outputs, true);
    return Outcome::Done;
}

bool HotFolderWorker::writeTiffs(const QString& path, const platform::PdfDocument& document,
                                 const AutomatorSnapshot& snapshot, QStringList* outputs)
{
    // Renders the pages into one TIFF, or one per page when split, and fills outputs on success
    // alone. A failure removes the files finished so far and frees their names, so a PDF ends up
    // with all of its pages or none.
    const QFileInfo pdf(path);
    const QString name = pdf.fileName();
    const QString base = pdf.completeBaseName();
    const QString outFolder = withSlash(snapshot.asavein);
    if (!QDir().mkpath(outFolder)) {
        m_log.statusupdate(QStringLiteral("Unable to Create the Folder ") + outFolder);
        return false;
    }
    const int pageCount = document.pageCount();
    const double dpi = snapshot.adpi.toDouble();
    const TiffCompression compression = snapshot.compression();
    platform::TiffPageOptions options;
    options.compression = tiffCompressionCode(compression);
    // Clamping comes before the narrowing to int; a typed 250 becomes 100.
    options.jpegQuality = int(std::clamp<qint64>(snapshot.aquality, 0, 100));
    options.dpi = dpi;
    options.software = platform::AppInfo::softwareText();
    // Unreadable document information leaves these two texts unset and does not stop the
    // conversion.
    if (const std::optional<platform::PdfInfo> info = platform::readPdfInfo(path)) {
        options.documentName = info->title;
        options.imageDescription = info->subject;
    }
    if (m_profile.oneDateTimePerFile)
        options.dateTime = QDateTime::currentDateTime();
    const bool split = snapshot.asplit && m_profile.honourSplit;
    platform::PdfRenderOptions render;
    render.bilevel = isFaxCoded(compression);

    // The names are claimed before any file is opened, since another conversion may be choosing
    // names at the same moment.
    const QStringList names = claimOutputs(path, outFolder, base, pageCount, split);
    // Every finished file, each checked once complete; none is kept unless all are.
    QStringList written;
    // Deals with files already closed; a file still being written is left to writer.abort(), which
    // is why that call comes first where one is open.
    const auto discard = [&] {
        for (const QString& file : std::as_const(written))
            QFile::remove(file);
        settleOutputs(names, false);
    };
    platform::TiffWriter writer;
    QString target;
    const auto finish = [&](int expectedPages) {
        if (!writer.close().ok()) {
            m_log.statusupdate(QStringLiteral("Unable to Write ") + QFileInfo(target).fileName() +
                               QStringLiteral(": ") + writer.errorString());
            return false;
        }
        // Listed before the checks below, so that discard also removes a file that fails them.
        written << target;
        platform::TiffReader check;
        // The file is opened again from disk and must hold the expected number of directories: 5
        // for an unsplit PDF of 5 pages, 1 for each split file.
        if (!check.open(target) || check.directoryCount() != expectedPages) {
            m_log.statusupdate(QStringLiteral("Unable to Write ") + QFileInfo(target).fileName() +
                               QStringLiteral(": the file read back does not hold its pages"));
            return false;
        }
        check.close();
        // The rewrite works on a closed file that has passed the page count, and its failure fails
        // the whole PDF.
        if (snapshot.a48bitcolor) {
            const platform::Rgb48Rewriter::Result rewritten = writergb48(target);
            if (rewritten.outcome == platform::Rgb48Rewriter::Outcome::Failed) {
                m_log.statusupdate(QStringLiteral("Unable to Write ") +
                                   QFileInfo(target).fileName() + QStringLiteral(": ") +
                                   rewritten.message);
                return false;
            }
        }
        return true;
    };

    for (int p = 0; p < pageCount; ++p) {
        // Tested before every page, so taking the PDF out of the folder cancels its conversion.
        if (stopNow() || !QFileInfo::exists(path)) {
            writer.abort();
            discard();
            return false;
        }
        if (p == 0 || split) {
            // A split PDF opens a new file for every page; otherwise this block runs for page 0
            // alone and later pages are added to the same file.
            target = names[split ? p : 0];
            if (!writer.open(target, !split && pageCount > 1).ok()) {
                m_log.statusupdate(QStringLiteral("Unable to Write ") +
                                   QFileInfo(target).fileName() + QStringLiteral(": ") +
                                   writer.errorString());
                discard();
                return false;
            }
            m_log.statusupdate(QStringLiteral("Converting ") + name + QStringLiteral(" to ") +
                               QFileInfo(target).fileName());
        }
        platform::PdfError error = platform::PdfError::None;
        const PageWrite written = writePage(document, p, dpi, render, options, writer, &error);
        if (written != PageWrite::Written) {
            // The text is taken before abort(), which might change it.
            const QString writeError = writer.errorString();
            writer.abort();
            discard();
            if (stopNow())
                return false;  // a rendering the stop ended is no failure of the page
            if (written == PageWrite::RenderFailed)
                m_log.statusupdate(
                    QStringLiteral("Unable to Render Page %1 of ").arg(p + 1) + name +
                    (error == platform::PdfError::TooLarge
                         ? QStringLiteral(" at %1 dpi: the page is too large").arg(snapshot.adpi)
                         : QString()));
            else if (written == PageWrite::WriteFailed)
                m_log.statusupdate(QStringLiteral("Unable to Write ") +
                                   QFileInfo(target).fileName() + QStringLiteral(": ") +
                                   writeError);
            return false;
        }
        // A split file is closed and checked before the next page opens another with the same
        // writer.
        if (split && !finish(1)) {
            discard();
            return false;
        }
    }
    if (!split && !finish(pageCount)) {
        discard();
        return false;
    }
    *outputs = names;
    return true;
}

QStringList HotFolderWorker::outputNames(const QString& folder, const QString& base, int pageCount,
                                         bool split)
{
    // A PDF "a" of 12 pages, split, gives "a Page 01.tif" to "a Page 12.tif". A single page gives
    // "a.tif" even when split.
    if (!split || pageCount <= 1)
        return {folder + base + QStringLiteral(".tif")};
    QStringList names;
    for (int p = 1; p <= pageCount; ++p)
        names << folder + base + QStringLiteral(" Page ") + pageNumberText(p, pageCount) +
                     QStringLiteral(".tif");
    return names;
}

QString HotFolderWorker::outputKey(const QString& path)
{
    const QFileInfo info(path);
    // The folder is resolved and not the file, because the file may not exist yet. Folding the
    // case gives "A.tif" and "a.tif" one key, so they cannot overwrite each other on a file system
    // that ignores case.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return ((folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName())
        .toCaseFolded();
}

QStringList HotFolderWorker::claimOutputs(const QString& source, const QString& folder,
                                          const QString& base, int pageCount, bool split)
{
    // Choosing and recording the names happens under one lock, so two conversions cannot pick the
    // same one. With "a.pdf" and "a.PDF" in hand, the first to arrive gets "a.tif" and the other
    // "a_new.tif".
    const QMutexLocker locker(&m_lock);
    // Earlier claims of this same PDF go first; otherwise a second attempt would find its own
    // names taken.
    for (auto it = m_outputs.begin(); it != m_outputs.end();)
        it = it->source == source ? m_outputs.erase(it) : std::next(it);
    // A finished file taken away from the folder since gives its name back.
    const auto gone = [](const OutputClaim& claim) {
        // An empty source marks a finished file. A claim still being worked on is kept although
        // its file may not exist yet, and a dangling link counts as present.
        return claim.source.isEmpty() && !QFileInfo::exists(claim.path) &&
               !QFileInfo(claim.path).isSymLink();
    };
    const auto held = [&](const QString& name) {
        // Only claims hold a name; a TIFF that merely lies in the folder does not.
        const auto it = m_outputs.constFind(outputKey(name));
        return it != m_outputs.cend() && !gone(*it);
    };
    QString chosen = base;
    QStringList names = outputNames(folder, chosen, pageCount, split);
    // One taken name moves the whole set, so the pages of a PDF share one base: if "a Page 2.tif"
    // is held, all become "a_new Page ...".
    while (std::any_of(names.cbegin(), names.cend(), held)) {
        chosen += QStringLiteral("_new");
        names = outputNames(folder, chosen, pageCount, split);
    }
    for (const QString& name : std::as_const(names))
        m_outputs.insert(outputKey(name), {name, source});
    // Looking up every claimed file on disk is costly, so it waits until the table has grown. If
    // 900 claims remain, the next clearing comes above 1800; if 100 remain, above 1024.
    if (m_outputs.size() > m_pruneAt) {
        for (auto it = m_outputs.begin(); it != m_outputs.end();)
            it = gone(*it) ? m_outputs.erase(it) : std::next(it);
        m_pruneAt = std::max<qsizetype>(1024, 2 * m_outputs.size());
    }
    return names;
}

void HotFolderWorker::settleOutputs(const QStringList& names, bool finished)
{
    const QMutexLocker locker(&m_lock);
    for (const QString& name : names) {
        const auto it = m_outputs.find(outputKey(name));
        if (it == m_outputs.end())
            continue;
        // A finished name stays claimed without a source, which keeps later PDFs off the file; an
        // unfinished one is released.
        if (finished)
            it->source.clear();
        else
            m_outputs.erase(it);
    }
}

bool HotFolderWorker::replaceInFolder(const QString& path, const QString& folder, QString* movedTo,
                                      QString* error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("the folder cannot be created");
        return false;
    }
    const QString target = withSlash(folder) + QFileInfo(path).fileName();
    // A link to a folder is let through, because rename replaces the link itself and not what it
    // points to.
    if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink()) {
        *error = QStringLiteral("a folder of that name is there");
        return false;
    }
    // One rename replaces the old file; across file systems a copy is put in its place
    // atomically before the source goes.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0) {
        *movedTo = target;
        return true;
    }
    // EXDEV means that the two folders are on different file systems, the one case in which
    // copying helps; other errors are reported as they are.
    if (errno != EXDEV) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!platform::replaceWithCopy(path, target, error))
        return false;
    QFile source(path);
    // The copy is already in place here, so a source that cannot be removed leaves the PDF in both
    // folders and the move counts as failed.
    if (!source.remove()) {
        *error = source.errorString();
        return false;
    }
    *movedTo = target;
    return true;
}

qint64 HotFolderWorker::wholePageBytes() const
{
    // The budget can raise this limit above the normal page size but not lower it.
    return std::max(platform::WorkerLimits::kNormalPageBytes,
                    m_memoryBudget > 0 ? m_memoryBudget : defaultMemoryBudget());
}

void HotFolderWorker::setMemoryBudget(qint64 bytes)
{
    m_memoryBudget = bytes;
    // The old resources and the readers they hold go here, so this belongs before the passes
    // start. The new ones know nothing of the cancel flag, which is therefore set again.
    m_resources = std::make_unique<WorkerResources>(bytes);
    m_resources->setCancelFlag(m_profile.stopWithinPass ? &m_stop : nullptr);
}

HotFolderWorker::PageWrite HotFolderWorker::writePage(const platform::PdfDocument& document,
                                                      int index, double dpi,
                                                      const platform::PdfRenderOptions& render,
                                                      const platform::TiffPageOptions& options,
                                                      platform::TiffWriter& writer,
                                                      platform::PdfError* error) const
{
    // What the renderer draws: fax pages too are drawn in colour before they become bits.
    platform::PdfRenderOptions drawn = render;
    drawn.bilevel = false;
    const QSize size = document.renderSize(index, dpi);
    // The bytes of one full-width row in colour, from which both the whole-page test and the band
    // height are worked out.
    const qint64 rowBytes = platform::PdfDocument::renderedBytes(size.width(), 1, drawn);
    // An empty size takes the whole-page path, where render reports the error. The products are
    // formed in 64 bits: 60000 by 60000 pixels is 3.6 billion, more than an int holds.
    const bool whole =
        size.isEmpty() || (rowBytes * size.height() <= wholePageBytes() &&
                           qint64(size.width()) * size.height() <= document.maxRenderPixels());
    if (whole) {
        const QImage page = document.render(index, dpi, render, error);
        if (page.isNull())
            return PageWrite::RenderFailed;
        return writer.appendPage(page, options).ok() ? PageWrite::Written : PageWrite::WriteFailed;
    }

    // Bands of whole strips, each drawn alone and written out before the next is drawn.
    if (!writer.beginPage(size, options).ok())
        return PageWrite::WriteFailed;
    const int strip = std::max(1, writer.rowsPerStrip());
    const qint64 fit = std::max<qint64>(1, kBandBytes / std::max<qint64>(1, rowBytes));
    // The band is rounded down to whole strips when at least one fits: room for 100 rows with
    // strips of 16 gives 96. With room for just 10 rows, the band is 10.
    const int bandRows =
        int(std::min<qint64>(size.height(), fit >= strip ? fit - fit % strip : fit));
    for (int y = 0; y < size.height(); y += bandRows) {
        if (m_stop.load())
            return PageWrite::Stopped;
        // The last band takes what is left: 1000 rows in bands of 96 end with one of 40.
        const QRect band(0, y, size.width(), std::min(bandRows, size.height() - y));
        const QImage rows = document.renderRegion(index, dpi, band, render, error);
        if (rows.isNull())
            return PageWrite::RenderFailed;
        if (!writer.appendRows(rows).ok())
            return PageWrite::WriteFailed;
    }
    return writer.endPage().ok() ? PageWrite::Written : PageWrite::WriteFailed;
}

bool HotFolderWorker::moveToFolder(const QString& path, const QString& folder, QString* movedTo,
                                   QString* error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("the folder cannot be created");
        return false;
    }
    const QFileInfo source(path);
    const QString base = source.completeBaseName();
    // "report.v2.pdf" keeps "report.v2" as its base, so the first numbered name is "report.v2
    // (1).pdf".
    const QString suffix = source.suffix().isEmpty() ? QString() : u'.' + source.suffix();
    const QString into = withSlash(folder);
    for (int n = 0; n < 10000; ++n) {
        const QString candidate =
            into + (n == 0 ? source.fileName() : base + QStringLiteral(" (%1)").arg(n) + suffix);
        // exists() follows links and is false for a dangling one, so links are tested separately
        // to keep their names taken.
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        QFile file(path);
        // QFile::rename never replaces an existing entry; one made meanwhile only moves us on.
        if (file.rename(candidate)) {
            *movedTo = candidate;
            return true;
        }
        // If the name exists now, somebody took it after the test above and the next number is
        // tried. If it does not, the rename failed for a reason that another name would not cure.
        if (!QFileInfo::exists(candidate)) {
            *error = file.errorString();
            return false;
        }
    }
    *error = QStringLiteral("no free name");
    return false;
}

}  // namespace qrvn
