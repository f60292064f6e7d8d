/*
 * Runs the hot folder worker in its two forms, the live loop and the AutoHotProcess1 one, and pins
 * where they agree and where they part. Each Loop owns a temporary folder, a settings snapshot, a
 * log and a stop flag, and the test steps its worker with runPass, so no timer decides when a pass
 * comes. A PDF is taken on the second pass, converted into the save-in folder, and then removed or
 * moved. The last test instead runs AutoHotProcess1 itself on a thread and ends it through the
 * stop flag.
 */
#include "automator/AlternativeHotFolder.h"

#include "automator/AutomatorLog.h"
#include "automator/HotFolderWorker.h"
#include "support/FileChecks.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"
#include "support/TiffChecks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>

using namespace qrvn;
using namespace Qt::StringLiterals;
using qrvn::test::TempDir;

namespace {

// A fixed clock and locale, so each line is "07/03/2024 09:05 " and the message.
void fixLog(AutomatorLog& log)
{
    log.setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5)); });
    log.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// The two forms of the loop side by side.
enum Form { Live, Alternative };
// Live has to come first: the conversion test keeps its pages and compares the alternative form's
// pages with them.
constexpr Form kForms[] = {Live, Alternative};

HotFolderProfile profileOf(Form form)
{
    // A default-built profile is the live loop; the alternative differs from it only by the
    // profile handed to the same worker class.
    return form == Live ? HotFolderProfile() : autoHotProcess1Profile();
}

// A worker of one form over a hot folder of its own, driven pass by pass.
struct Loop
{
    // The order of these members matters. The worker is given the log, the stop flag and a lambda
    // that reads the snapshot, so it is declared last, to be built after them and destroyed before
    // them.
    TempDir dir;
    AutomatorSnapshot snapshot;
    AutomatorLog log;
    std::atomic<bool> stop{false};
    HotFolderWorker worker;

    // The lambda copies the snapshot when it is called, so settings a test changes after
    // construction still reach the worker.
    explicit Loop(Form form) : worker([this] { return snapshot; }, log, stop, profileOf(form))
    {
        // Only the hot folder is made here; whether the save-in folder appears is left to the
        // worker, and one case below checks it. The paths end in a slash because file names are
        // appended to them directly.
        QDir(dir.path()).mkpath(u"hot"_s);
        snapshot.ahotfolder = dir.file(u"hot/"_s);
        snapshot.asavein = dir.file(u"out/"_s);
        snapshot.amovefolder = dir.file(u"moved/"_s);
        snapshot.adpi = u"72"_s;
        snapshot.atiffcompression = u"LZW"_s;
        worker.setThreadCount(2);
        fixLog(log);
    }
    QString inHot(const QString& name) const { return snapshot.ahotfolder + name; }
    // The log's messages, oldest first, without their date-time texts.
    QStringList messages() const
    {
        // The log lists its newest line first, so prepending restores the order of events. Section
        // 2 onward drops the date and the time: "07/03/2024 09:05 Removing a.PDF" becomes
        // "Removing a.PDF".
        QStringList out;
        for (const QString& line : log.lines())
            out.prepend(line.section(u' ', 2));
        return out;
    }
    // Each TIFF of the save-in folder as "name:pages".
    QStringList tiffs() const
    {
        QStringList list;
        for (const QString& name : test::folderEntries(snapshot.asavein))
            list << name + u':' +
                        QString::number(test::tiffDirectories(snapshot.asavein + name).size());
        return list;
    }
    // The first pass sees the files, the second takes those that held still.
    int settle()
    {
        // The result is the second pass's count of files taken, which includes one that could not
        // be converted.
        worker.runPass();
        return worker.runPass();
    }
};

TEST(AlternativeHotFolder, ConvertsAsTheLiveLoopDoes)
{
    QList<test::TiffDirectory> live;
    for (const Form form : kForms) {
        SCOPED_TRACE(form == Live ? "live" : "alternative");
        Loop loop(form);
        test::makePdf(loop.inHot(u"a.PDF"_s), 3);
        test::makeInfoPdf(loop.inHot(u"b.pdf"_s), 1,
                          {{"Title", u"The title"_s}, {"Subject", u"A subject"_s}});
        test::writeFile(loop.inHot(u"c.txt"_s), "x");
        QDir(loop.snapshot.ahotfolder).mkpath(u"sub"_s);
        test::makePdf(loop.inHot(u"sub/d.pdf"_s), 1);
        // The two PDFs are taken, the one with a capital extension among them. The text file and
        // the PDF in the subfolder stay where they are.
        EXPECT_EQ(loop.settle(), 2);
        EXPECT_EQ(loop.tiffs(), (QStringList{u"a.tif:3"_s, u"b.tif:1"_s}));
        EXPECT_EQ(test::folderEntries(loop.snapshot.ahotfolder),
                  (QStringList{u"c.txt"_s, u"sub"_s}));
        QStringList messages = loop.messages();
        // The worker has two threads, so the lines of the two files may come in either order.
        messages.sort();
        EXPECT_EQ(messages,
                  (QStringList{u"Converting a.PDF to a.tif"_s, u"Converting b.pdf to b.tif"_s,
                               u"Removing a.PDF"_s, u"Removing b.pdf"_s}));
        QList<test::TiffDirectory> pages =
            test::tiffDirectories(loop.snapshot.asavein + u"a.tif"_s) +
            test::tiffDirectories(loop.snapshot.asavein + u"b.tif"_s);
        ASSERT_EQ(pages.size(), 4);
        if (form == Alternative) {
            // One date and time for all pages of a file.
            EXPECT_FALSE(pages[0].dateTime.isEmpty());
            // Pages 0 to 2 belong to a.tif and page 3 to b.tif, so only the first three have to
            // share a date.
            EXPECT_EQ(pages[1].dateTime, pages[0].dateTime);
            EXPECT_EQ(pages[2].dateTime, pages[0].dateTime);
        }
        for (test::TiffDirectory& page : pages)
            page.dateTime.clear();
        if (form == Live) {
            live = pages;
            continue;
        }
        // The date is left out of the comparison, as the two forms convert at different moments.
        for (qsizetype i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pages[i].size, live[i].size);
            EXPECT_EQ(pages[i].compression, live[i].compression);
            EXPECT_EQ(pages[i].samplesPerPixel, live[i].samplesPerPixel);
            EXPECT_EQ(pages[i].xResolution, live[i].xResolution);
            EXPECT_EQ(pages[i].software, live[i].software);
            EXPECT_EQ(pages[i].documentName, live[i].documentName);
            EXPECT_EQ(pages[i].imageDescription, live[i].imageDescription);
        }
    }
}

TEST(AlternativeHotFolder, DiffersFromTheLiveLoopWhereItsProfileSays)
{
    const struct Case
    {
        // In each pair below the first entry is for the live loop and the second for the
        // alternative. Asked to split, the live loop writes two one-page TIFFs and the alternative
        // a single one of two pages; with a choice of 2, only the alternative moves the PDF.
        const char* name;
        std::function<void(Loop&)> setUp;
        // Per form: the TIFFs, what is left in the hot folder, in the move-in folder, and
        // whether the save-in folder exists.
        QStringList tiffs[2];
        QStringList hot[2];
        QStringList moved[2];
        bool saveIn[2];
    } cases[] = {
        {"split asked for",
         [](Loop& l) {
             l.snapshot.asplit = true;
             test::makePdf(l.inHot(u"doc.pdf"_s), 2);
         },
         {{u"doc Page 1.tif:1"_s, u"doc Page 2.tif:1"_s}, {u"doc.tif:2"_s}},
         {{}, {}},
         {{}, {}},
         {true, true}},
        {"an after-processing choice of 2",
         [](Loop& l) {
             l.snapshot.aafterprocessing = 2;
             test::makePdf(l.inHot(u"doc.pdf"_s), 1);
         },
         {{u"doc.tif:1"_s}, {u"doc.tif:1"_s}},
         {{}, {}},
         {{}, {u"doc.pdf"_s}},
         {true, true}},
        {"a file of the PDF's name in the move-in folder",
         [](Loop& l) {
             // A choice of 1 moves the PDF in both forms. The live loop keeps the older file and
             // stores the new one as "doc (1).pdf", while the alternative overwrites it.
             l.snapshot.aafterprocessing = 1;
             QDir().mkpath(l.snapshot.amovefolder);
             test::writeFile(l.snapshot.amovefolder + u"doc.pdf"_s, "older");
             test::makePdf(l.inHot(u"doc.pdf"_s), 1);
         },
         {{u"doc.tif:1"_s}, {u"doc.tif:1"_s}},
         {{}, {}},
         {{u"doc (1).pdf"_s, u"doc.pdf"_s}, {u"doc.pdf"_s}},
         {true, true}},
        {"a locked PDF",
         [](Loop& l) {
             // The unlocked original is made outside the hot folder so that the worker never sees
             // it and the count stays at 1.
             test::makeLockedPdf(test::makePdf(l.dir.file(u"plain.pdf"_s), 1),
                                 l.inHot(u"locked.pdf"_s), u"user"_s, u"owner"_s);
         },
         {{}, {}},
         {{u"Automator_Error"_s}, {u"Automator_Error"_s}},
         {{}, {}},
         {false, true}},
    };
    for (const Case& c : cases) {
        for (const Form form : kForms) {
            SCOPED_TRACE(std::string(c.name) + (form == Live ? ", live" : ", alternative"));
            Loop loop(form);
            c.setUp(loop);
            EXPECT_EQ(loop.settle(), 1);
            const int f = form == Live ? 0 : 1;
            EXPECT_EQ(loop.tiffs(), c.tiffs[f]);
            EXPECT_EQ(test::folderEntries(loop.snapshot.ahotfolder), c.hot[f]);
            EXPECT_EQ(test::folderEntries(loop.snapshot.amovefolder), c.moved[f]);
            // A missing folder and an empty one give the same empty TIFF list, so the folder's
            // existence is checked on its own. For the locked PDF only the alternative makes it.
            EXPECT_EQ(QFileInfo(loop.snapshot.asavein).isDir(), c.saveIn[f]);
        }
    }
    // The replaced file is the PDF now.
    Loop loop(Alternative);
    // The case is picked by its position, so this index has to follow if the table is reordered.
    // The names alone could not show which file was kept; the page count can, since "older" is not
    // a PDF.
    cases[2].setUp(loop);
    loop.settle();
    EXPECT_EQ(test::pdfPageCount(loop.snapshot.amovefolder + u"doc.pdf"_s), 1);
}

TEST(AlternativeHotFolder, AStopEndsTheLiveLoopsPassTheAlternativeOneFinishesIt)
{
    for (const Form form : kForms) {
        SCOPED_TRACE(form == Live ? "live" : "alternative");
        Loop loop(form);
        test::makePdf(loop.inHot(u"one.pdf"_s), 1);
        test::makePdf(loop.inHot(u"two.pdf"_s), 1);
        // This pass only notes the files. The stop is set before the pass that would take them,
        // where the live loop takes none and the alternative still converts both.
        loop.worker.runPass();
        loop.stop.store(true);
        EXPECT_EQ(loop.worker.runPass(), form == Live ? 0 : 2);
        const QStringList taken{u"one.tif:1"_s, u"two.tif:1"_s};
        EXPECT_EQ(loop.tiffs(), form == Live ? QStringList() : taken);
    }
}

TEST(AlternativeHotFolder, AutoHotProcess1RunsUntilAStopAsAPassStarts)
{
    TempDir dir;
    QDir(dir.path()).mkpath(u"hot"_s);
    AutomatorSnapshot snapshot;
    snapshot.ahotfolder = dir.file(u"hot/"_s);
    snapshot.asavein = dir.file(u"out/"_s);
    snapshot.adpi = u"72"_s;
    snapshot.atiffcompression = u"CCITT G4"_s;
    AutomatorLog log;
    fixLog(log);
    std::atomic<bool> stop{false};
    test::makePdf(snapshot.ahotfolder + u"scan.pdf"_s, 2);
    std::unique_ptr<QThread> loop(
        QThread::create([&] { AutoHotProcess1([&] { return snapshot; }, log, stop); }));
    loop->start();
    const QString tiff = snapshot.asavein + u"scan.tif"_s;
    // The TIFF may exist before the file is dealt with, so the test also waits for the source to
    // go before it sets the stop. Otherwise the message about removing it might not be logged yet.
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo::exists(tiff); }, 60000));
    EXPECT_TRUE(test::waitUntil(
        [&] { return !QFileInfo::exists(snapshot.ahotfolder + u"scan.pdf"_s); }, 60000));
    stop.store(true);
    // The thread uses the snapshot, log and flag of this function, so it must end before they do;
    // the log is read only after that.
    EXPECT_TRUE(loop->wait(30000));
    const QList<test::TiffDirectory> pages = test::tiffDirectories(tiff);
    ASSERT_EQ(pages.size(), 2);
    // In a TIFF's compression tag 4 means CCITT Group 4, the kind the snapshot asks for.
    EXPECT_EQ(pages[0].compression, 4);
    QStringList messages;
    for (const QString& line : log.lines())
        messages.prepend(line.section(u' ', 2));
    EXPECT_EQ(messages,
              (QStringList{u"Converting scan.pdf to scan.tif"_s, u"Removing scan.pdf"_s}));
}

}  // namespace
