/*
 * Runs batesprocessall() on PDFs made in a temporary folder, then reads the numbered copies back
 * to check their words, page size, encryption and info fields. A BatesSnapshot holds the stamp
 * settings and a JobTable the inputs in order, while a JobStatus carries text and progress out of
 * the job and the stop request into it. One counter runs through the whole table, so the number
 * expected in a later copy depends on the pages of the files before it. Status lines are added on
 * top, so expected texts list the last event first.
 */
#include "bates/BatesJob.h"

#include "jobs/JobStatus.h"
#include "pdf/pages/BatesPDFPage.h"
#include "support/FileSizeLimit.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <thread>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::TempDir;

// Sources normally go in `dir` and copies in `out`, so a listing of `out` shows just what the job
// wrote.
struct Folder
{
    TempDir dir;
    QString out;
    Folder()
    {
        // The slash is part of the value, because the tests append bare file names to it.
        out = dir.file(QStringLiteral("out")) + QLatin1Char('/');
        QDir().mkpath(out);
    }
};

// With these settings the first stamp is ABC-000001, at the bottom right in Helvetica 14. Tests
// change single fields afterwards; the corner test also relies on this font and size when it works
// out the pad height.
BatesSnapshot snapshotFor(const QString& savein)
{
    BatesSnapshot snapshot;
    snapshot.mbstartingno = 1;
    snapshot.mbnoofdigits = 6;
    snapshot.mbprefix = QStringLiteral("ABC-");
    snapshot.mbalignment = QStringLiteral("Bottom Right");
    snapshot.mbfonttype = QStringLiteral("Helvetica");
    snapshot.mbfontsize = 14;
    snapshot.mbsavein = savein;
    return snapshot;
}

// Every row gets the same password. A test that mixes locked and open files appends the locked row
// itself.
JobTable tableOf(const QStringList& paths, const QString& password = {})
{
    JobTable table;
    for (const QString& path : paths)
        table.appendRow({path, QFileInfo(path).fileName(), password});
    return table;
}

// The words of a page that begin with `prefix`.
QStringList stampsOf(const QString& path, int page, const QString& prefix)
{
    QStringList stamps;
    for (const test::PdfWord& word : test::pdfWords(path, page)) {
        // The whole word is kept, not just the prefix, so a suffix or a wrong digit shows up in
        // the comparison.
        if (word.text.startsWith(prefix))
            stamps << word.text;
    }
    return stamps;
}

TEST(BatesJob, OneCounterRunsOverAllPagesOfAllFiles)
{
    // The digit count is a minimum width: 12345 with 4 digits is written in full and 7 would
    // become 0007. Zero is a valid start and gives 0000.
    const struct
    {
        qint64 start;
        qint64 digits;
        const char* suffix;
        QStringList expected;  // per page of a.pdf (2 pages), then c.pdf (1 page)
    } cases[] = {
        {1, 6, "", {"ABC-000001", "ABC-000002", "ABC-000003"}},
        {12345, 4, "-X", {"ABC-12345-X", "ABC-12346-X", "ABC-12347-X"}},
        {0, 4, "", {"ABC-0000", "ABC-0001", "ABC-0002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Folder folder;
        const QString a = test::makePdf(folder.dir.file(QStringLiteral("a.pdf")), 2);
        const QString c1 = test::makePdf(folder.dir.file(QStringLiteral("c.pdf")), 1);
        BatesSnapshot snapshot = snapshotFor(folder.out);
        snapshot.mbstartingno = c.start;
        snapshot.mbnoofdigits = c.digits;
        snapshot.mbsuffix = QString::fromLatin1(c.suffix);
        JobStatus status;
        // The file in the middle does not exist. It uses up no number, so c.pdf follows straight
        // on from a.pdf: 1 and 2 go to a.pdf, 3 to c.pdf.
        batesprocessall(snapshot, tableOf({a, folder.dir.file(QStringLiteral("gone.pdf")), c1}),
                        status);
        const QString outA = folder.out + QStringLiteral("a.pdf");
        const QString outC = folder.out + QStringLiteral("c.pdf");
        // The pages are joined in run order, so a page without a stamp, or with two, makes the
        // list differ from the expected three.
        const QStringList got = stampsOf(outA, 1, QStringLiteral("ABC-")) +
                                stampsOf(outA, 2, QStringLiteral("ABC-")) +
                                stampsOf(outC, 1, QStringLiteral("ABC-"));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(status.texttoadd(), QStringLiteral("Now Adding Bates Numbering to c.pdf\n"
                                                     "Now Adding Bates Numbering to gone.pdf\n"
                                                     "Now Adding Bates Numbering to a.pdf\n"));
        // The missing file counts as progress too: three rows give 3, although only two copies
        // were written.
        EXPECT_EQ(status.nowvalue(), 3);
    }
}

TEST(BatesJob, StopsBeforeTheNextFileOrPageAndWritesNoCopyInPart)
{
    Folder folder;
    // Long enough to be stopped in: one page listed over and over.
    const QString many =
        test::makePageTreePdf(folder.dir.file(QStringLiteral("many.pdf")), 1, 20000, true);
    // Stands second in the table, so a copy of it would show that the run went on after the stop.
    const QString one = test::makePdf(folder.dir.file(QStringLiteral("one.pdf")), 1);
    // The first round asks for the stop before the job begins, the second while it is working on
    // many.pdf.
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "before the run" : "during the first file");
        JobStatus status;
        status.setPleasestop(before);
        // A second thread is needed because batesprocessall() blocks this one. It waits until the
        // progress reaches 1 and then asks for the stop.
        std::thread stopper([&status] {
            while (status.nowvalue() < 1)
                std::this_thread::yield();
            status.setPleasestop(true);
        });
        batesprocessall(snapshotFor(folder.out), tableOf({many, one}), status);
        // Releases the stopper if the job returned before its progress reached 1, as it may when
        // the stop was set beforehand. Without this the thread would spin for ever and join()
        // would hang.
        status.setNowvalue(1);
        stopper.join();
        EXPECT_FALSE(QFile::exists(folder.out + QStringLiteral("many.pdf")));
        EXPECT_FALSE(QFile::exists(folder.out + QStringLiteral("one.pdf")));
        // Hidden files are listed as well, so a leftover work file under a dotted name would also
        // fail the test.
        EXPECT_EQ(QDir(folder.out).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

TEST(BatesJob, PutsEveryNumberInTheNamedCornerOfThePageAsShown)
{
    Folder folder;
    const QString flat = test::makePdf(folder.dir.file(QStringLiteral("flat.pdf")), 1);
    QStringList sources;
    // Makes four sources from one upright page, differing only in the page's rotation entry. Their
    // order matters below: the index gives both the shown page shape and the expected number.
    for (const int rotation : {0, 90, 180, 270}) {
        const QString path = folder.dir.file(QStringLiteral("r%1.pdf").arg(rotation));
        test::runQpdf({QStringLiteral("--rotate=%1").arg(rotation), flat, path});
        sources << path;
    }
    // Must use the font and size set in snapshotFor(), or the taller page expected for
    // manipulation 1 would be wrong.
    const qint64 pad = BatesPDFPage::padHeight(QStringLiteral("Helvetica"), 14);
    for (const char* corner : {"Top Left", "Top Right", "Bottom Left", "Bottom Right"}) {
        for (const qint64 manipulation : {0, 1, 2}) {
            SCOPED_TRACE(corner);
            SCOPED_TRACE(manipulation);
            BatesSnapshot snapshot = snapshotFor(folder.out);
            snapshot.mbalignment = QString::fromLatin1(corner);
            snapshot.mbpagemanipulation = manipulation;
            JobStatus status;
            batesprocessall(snapshot, tableOf(sources), status);
            for (int i = 0; i < sources.size(); ++i) {
                // Each of the twelve rounds writes the same four names, so the checks also depend
                // on a new run replacing the copies of the round before.
                const QString out = folder.out + QFileInfo(sources.at(i)).fileName();
                SCOPED_TRACE(out.toStdString());
                // Odd indexes are the 90 and 270 degree sources, which a viewer shows as
                // landscape: r90.pdf is expected at 792 by 612, r180.pdf at 612 by 792.
                const QSizeF shown = i % 2 ? QSizeF(792, 612) : QSizeF(612, 792);
                // Only manipulation 1 changes the page size, adding the pad to the height as
                // shown; 0 and 2 keep it.
                const QSizeF size = shown + QSizeF(0, manipulation == 1 ? pad : 0);
                const test::PdfPageInfo info = test::pdfPageInfo(out);
                EXPECT_EQ(info.size, size);
                // The copy has no rotation entry left, so its own width and height must already be
                // those of the page as shown, and the word boxes can be compared with them
                // directly.
                EXPECT_EQ(info.rotation, 0);
                // One page per source, so the number is the index plus one: r180.pdf at index 2
                // carries ABC-000003. The fixed zeros fit because there are fewer than ten
                // sources.
                const QString number = QStringLiteral("ABC-00000%1").arg(i + 1);
                // Stays null if the number is not on the page, and the check below then ends the
                // test before any edge is compared.
                QRectF box;
                for (const test::PdfWord& word : test::pdfWords(out))
                    if (word.text == number)
                        box = word.box;
                ASSERT_FALSE(box.isNull());
                // Left stamps start on the page edge, but right ones end 4 short of it: on a page
                // 612 wide the right side is expected at 608.
                if (snapshot.mbalignment.endsWith(QLatin1String("Left")))
                    EXPECT_NEAR(box.left(), 0, 0.5);
                else
                    EXPECT_NEAR(box.right(), size.width() - 4, 0.5);
                // Heights count down from the top of the page. The bottom is measured against the
                // full new height, so with manipulation 1 a bottom stamp has to sit at the foot of
                // the enlarged page.
                if (snapshot.mbalignment.startsWith(QLatin1String("Top")))
                    EXPECT_NEAR(box.top(), 0, 8);
                else
                    EXPECT_NEAR(box.bottom(), size.height(), 4);
            }
        }
    }
}

TEST(BatesJob, KeepsTheSourcesEncryptionProducerAndVersion)
{
    Folder folder;
    const QString plain = test::makeInfoPdf(folder.dir.file(QStringLiteral("plain.pdf")), 2,
                                            {{"Producer", QStringLiteral("Old Press 2.0")}});
    const QString v15 = folder.dir.file(QStringLiteral("v15.pdf"));
    // Both versions come from the same plain file, so a difference between the two copies can only
    // stem from the version.
    test::runQpdf({QStringLiteral("--force-version=1.5"), plain, v15});
    const QString v17 = folder.dir.file(QStringLiteral("v17.pdf"));
    test::runQpdf({QStringLiteral("--force-version=1.7"), plain, v17});
    const QString locked = test::makeLockedPdf(plain, folder.dir.file(QStringLiteral("locked.pdf")),
                                               QStringLiteral("user"), QStringLiteral("owner"));
    JobTable table = tableOf({v15, v17});
    // This row needs its own password, which tableOf() could only give to all rows alike.
    table.appendRow({locked, QStringLiteral("locked.pdf"), QStringLiteral("user")});
    JobStatus status;
    batesprocessall(snapshotFor(folder.out), table, status);

    EXPECT_EQ(
        test::pdfInfoField(folder.out + QStringLiteral("v15.pdf"), QStringLiteral("PDF version")),
        QStringLiteral("1.5"));
    EXPECT_EQ(
        test::pdfInfoField(folder.out + QStringLiteral("v17.pdf"), QStringLiteral("PDF version")),
        QStringLiteral("1.7"));
    // The extension level is looked for in the raw bytes, as the version field tells only 1.7.
    // That works only while the entry is stored uncompressed.
    QFile v17out(folder.out + QStringLiteral("v17.pdf"));
    ASSERT_TRUE(v17out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(v17out.readAll().contains("/ExtensionLevel 8"));
    EXPECT_EQ(
        test::pdfInfoField(folder.out + QStringLiteral("v15.pdf"), QStringLiteral("Producer")),
        QStringLiteral("Old Press 2.0"));

    const QString stamped = folder.out + QStringLiteral("locked.pdf");
    // Leaves out the line that reports the user password, so the comparison covers the remaining
    // encryption settings, such as the permissions.
    const auto encryptionLines = [](const QString& text) {
        QStringList lines = text.split(QLatin1Char('\n'));
        lines.removeIf(
            [](const QString& line) { return line.startsWith(QLatin1String("User password")); });
        return lines;
    };
    // Opening both files with the owner password also proves that this password still works on the
    // copy.
    EXPECT_EQ(encryptionLines(test::qpdfShowEncryption(stamped, QStringLiteral("owner"))),
              encryptionLines(test::qpdfShowEncryption(locked, QStringLiteral("owner"))));
    const QString clear = folder.dir.file(QStringLiteral("clear.pdf"));
    // stampsOf() takes no password, so the copy is decrypted first; doing that with the user
    // password shows that it was kept too.
    test::runQpdf({QStringLiteral("--password=user"), QStringLiteral("--decrypt"), stamped, clear});
    // The two files before it have two pages each and use 1 to 4, so the second page of the locked
    // file gets 6.
    EXPECT_EQ(stampsOf(clear, 2, QStringLiteral("ABC-")), QStringList{"ABC-000006"});
    EXPECT_EQ(test::pdfInfoField(stamped, QStringLiteral("Producer"), QStringLiteral("user")),
              QStringLiteral("Old Press 2.0"));
}

// An RC4 file whose encryption dictionary lost its /Length: qpdf reads it, but a copy
// written with the same encryption would no longer decode.
QString makeLengthlessRc4Pdf(const QString& plain, const QString& path)
{
    // AES is turned off to get RC4 with a 128 bit key. Object streams are disabled so that the
    // objects stay plain text, which the search below depends on.
    test::runQpdf({QStringLiteral("--allow-weak-crypto"), QStringLiteral("--encrypt"), QString(),
                   QString(), QStringLiteral("128"), QStringLiteral("--use-aes=n"),
                   QStringLiteral("--"), QStringLiteral("--object-streams=disable"), plain, path});
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return {};
    QByteArray data = file.readAll();
    const qsizetype standard = data.indexOf("/Filter /Standard");
    // The search starts at the security handler's name and the hit must lie before that object's
    // end; otherwise the /Length of some other object could be changed instead. An empty path
    // tells the caller that the pattern was not found.
    const qsizetype length = data.indexOf("/Length 128", standard);
    if (standard < 0 || length < 0 || length > data.indexOf("endobj", standard))
        return {};
    // Turns /Length into /Wength, a key that readers do not know.
    data[length + 1] = 'W';  // same size, so the cross-reference table stays right
    // readAll() left the position at the end, where write() would append a second copy of the
    // data.
    file.seek(0);
    file.write(data);
    return path;
}

TEST(BatesJob, RefusesACopyWhosePagesWouldNotDecode)
{
    Folder folder;
    const QString plain = test::makePdf(folder.dir.file(QStringLiteral("plain.pdf")), 1);
    const QString broken =
        makeLengthlessRc4Pdf(plain, folder.dir.file(QStringLiteral("lengthless.pdf")));
    ASSERT_FALSE(broken.isEmpty());
    JobStatus status;
    batesprocessall(snapshotFor(folder.out), tableOf({broken, plain}), status);
    EXPECT_FALSE(QFileInfo::exists(folder.out + QStringLiteral("lengthless.pdf")));
    EXPECT_TRUE(status.texttoadd().contains(
        QStringLiteral("Unable to Save lengthless.pdf: the written copy does not read back")))
        << status.texttoadd().toStdString();
    // The run goes on with the next file.
    EXPECT_EQ(stampsOf(folder.out + QStringLiteral("plain.pdf"), 1, QStringLiteral("ABC-")),
              QStringList{"ABC-000002"});
    EXPECT_EQ(QDir(folder.out).entryList(QDir::Files | QDir::Hidden), QStringList{"plain.pdf"});
}

// Two inputs share the name doc.pdf and a third already lies in the output folder, where its copy
// would have the input's own path.
TEST(BatesJob, NeverReplacesAListedInputAndNamesASecondCopyNew)
{
    Folder folder;
    QDir().mkpath(folder.dir.file(QStringLiteral("x")));
    QDir().mkpath(folder.dir.file(QStringLiteral("y")));
    const QString first = test::makePdf(folder.dir.file(QStringLiteral("x/doc.pdf")), 1);
    const QString second = test::makePdf(folder.dir.file(QStringLiteral("y/doc.pdf")), 2);
    const QString inOut = test::makePdf(folder.out + QStringLiteral("own.pdf"), 1);
    QFile original(inOut);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The bytes are taken before the run, so any rewrite of the input shows, even one that leaves
    // a valid PDF.
    const QByteArray before = original.readAll();
    JobStatus status;
    batesprocessall(snapshotFor(folder.out), tableOf({first, second, inOut}), status);
    EXPECT_EQ(stampsOf(folder.out + QStringLiteral("doc.pdf"), 1, QStringLiteral("ABC-")),
              QStringList{"ABC-000001"});
    // The first doc.pdf takes number 1, so the two pages of the second take 2 and 3, and its last
    // page is the one checked.
    EXPECT_EQ(stampsOf(folder.out + QStringLiteral("doc_new.pdf"), 2, QStringLiteral("ABC-")),
              QStringList{"ABC-000003"});
    QFile after(inOut);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    // The skipped file is the last row, so its line is on top, with no line above it saying that
    // it is being numbered.
    EXPECT_TRUE(status.texttoadd().startsWith(
        QStringLiteral("Skipping own.pdf as its numbered copy would replace a listed file.\n")));
}

TEST(BatesJob, ACopyTheDiskHasNoRoomForIsNamedAndNotLeftBehind)
{
    Folder folder;
    const QString source = test::makePdf(folder.dir.file(QStringLiteral("a.pdf")), 2);
    JobStatus status;
    {
        // The block keeps the limit to the job alone. The source is made before it, and the checks
        // run after it has been lifted.
        const test::FileSizeLimit limit(100);
        batesprocessall(snapshotFor(folder.out), tableOf({source}), status);
    }
    // The file is announced before it is written, so the failure stands above that line, with the
    // system's reason in between.
    EXPECT_EQ(status.texttoadd(), QStringLiteral("Unable to Save a.pdf: ") +
                                      test::FileSizeLimit::reason() +
                                      QStringLiteral("\nNow Adding Bates Numbering to a.pdf\n"));
    // Lists folders as well as hidden files, so nothing at all may remain of the failed copy.
    EXPECT_EQ(QDir(folder.out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

}  // namespace
}  // namespace qrvn
