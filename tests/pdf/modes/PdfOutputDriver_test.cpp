/*
 * Runs whole PDF jobs through the output drivers and judges them by the files and log lines they
 * leave. A harness holds the settings of a job: a test changes them after construction, then calls
 * `run`, which builds the table, starts the driver and returns the log. Many tests repeat the same
 * job in several output modes, so that merged, per-file and per-page output keep to the same
 * rules. One test enters at `processallpdfwithin` to set a memory budget, and the last group
 * compares `processallpdf1` with `processallpdf`.
 */
#include "pdf/modes/PdfOutputDriver.h"

#include "engine/context/ConversionSnapshot.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

#include "pdf/pages/PdfStamps.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/system/FileDates.h"
#include "support/FileChecks.h"
#include "support/FileSizeLimit.h"
#include "support/ImageFixtures.h"
#include "support/PdfChecks.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>

namespace qrvn {
namespace {

using test::TempDir;
namespace cn = controlname;

// A PDF run over `rows` into `out`, with the given mode and the engine's defaults.
struct PdfRunHarness
{
    test::StageHarness h;

    PdfRunHarness(const QString& mode, const QString& out)
    {
        h.snapshot.mimageformat = mode;
        // The folder is stored with a trailing slash, unlike the paths that `TempDir` returns.
        h.snapshot.msavein = out + QLatin1Char('/');
        h.snapshot.mcombinefilename = QStringLiteral("Combined.pdf");
        // From here on the optional work is switched off: no resizing, no caption, no watermark
        // and no passwords. A test that wants a stamp has to set its alignment as well as its
        // content, since None suppresses it.
        h.snapshot.mresizingmethod = QStringLiteral("As Is");
        h.snapshot.mtextalignment = QStringLiteral("None");
        h.snapshot.mwatermarkalignment = QStringLiteral("None");
        h.snapshot.mpdfpasswordoptions = QStringLiteral("None");
        h.snapshot.msinglenameformat = QStringLiteral("{Filename} {PageNo}");
        h.snapshot.mpdfcompressionlevel = QStringLiteral("5");
    }
    using Driver = void (*)(const ConversionSnapshot&, const JobTable&, JobStatus&,
                            const EngineEnvironment&, int, const std::function<void(qint64)>&);
    // Runs the job with `driver` and returns the log, oldest line first.
    QStringList run(const QVector<QStringList>& rows, int threads = 1,
                    Driver driver = &processallpdf)
    {
        h.table = JobTable(rows);
        // The empty last argument is an unset callback, so these runs report no progress through
        // it.
        driver(h.context().snapshot, h.table, h.status, h.env, threads, {});
        // `texttoadd` gives the newest line first, which is why the lines are reversed before they
        // are returned. Empty lines are dropped.
        QStringList lines = h.status.texttoadd().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        std::reverse(lines.begin(), lines.end());
        return lines;
    }
};

// The three PDF output modes.
const QString kPdfModes[] = {QStringLiteral("Merge All Documents to a Single PDF File"),
                             QStringLiteral("Extract One File to One PDF File"),
                             QStringLiteral("Extract to Multiple Single Page PDF Files")};

// The files below `dir`, relative to it, sorted.
QStringList filesUnder(const QString& dir)
{
    QStringList found;
    // Hidden files are not listed, because the filter does not ask for them. A test that looks for
    // hidden leftovers has to list the folder itself.
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(dir).relativeFilePath(it.next());
    // Directory order depends on the file system; sorting makes the list comparable with a literal
    // one.
    found.sort();
    return found;
}

// The merged file should hold 3 pages of the PDF, 2 of the TIFF and 1 of the JPEG, 6 in all.
// Output page 1 is source page 2, and output page 4 is the first TIFF page.
TEST(PdfOutputModes, MergeTakesPdfRangeTiffPagesAndJpegInOrder)
{
    TempDir in;
    TempDir out;
    test::makePdf(in.file("doc.pdf"), 5);
    test::TiffOptions tiff;
    tiff.pages = 2;
    test::makeTiff(in.file("scan.tif"), tiff);
    test::makeJpeg(in.file("photo.jpg"));
    PdfRunHarness run(QStringLiteral("Merge All Documents to a Single PDF File"), out.path());
    const QStringList log =
        run.run({test::jobRow("doc.pdf", 5, in.path(), "2-4"),
                 test::jobRow("scan.tif", 2, in.path()), test::jobRow("photo.jpg", 1, in.path())});
    // The whole log is compared, so an additional line, a missing one or a changed order fails the
    // test.
    const QStringList expected = {
        "Merging All PDF Files",
        "doc.pdf Page 2 is being Processed",
        "doc.pdf Page 3 is being Processed",
        "doc.pdf Page 4 is being Processed",
        "scan.tif Page 1 is being Processed",
        "scan.tif Page 2 is being Processed",
        "photo.jpg Page 1 is being Processed",
    };
    EXPECT_EQ(log, expected);
    const QString merged = out.file("Combined.pdf");
    ASSERT_EQ(test::pdfPageCount(merged), 6);
    EXPECT_EQ(test::pdfText(merged, 1), "Page 2");
    EXPECT_EQ(test::pdfText(merged, 3), "Page 4");
    EXPECT_EQ(test::pdfPageInfo(merged, 4).size, QSizeF(64, 48));
    // One picture for each TIFF page and one for the JPEG; the PDF pages contribute none.
    EXPECT_EQ(test::pdfImageList(merged).size(), 3);
    EXPECT_EQ(test::pdfInfoFields(merged).value("Producer"), "Quorvane");
    EXPECT_EQ(test::pdfHeader(merged), "%PDF-1.4");
}

TEST(PdfOutputModes, ABrokenRowIsLoggedAndTheOthersAreWritten)
{
    TempDir in;
    test::makePdf(in.file("a.pdf"), 1);
    test::makePdf(in.file("c.pdf"), 1);
    {
        const auto document = platform::QpdfDocument::open(test::makePdf(in.file("plain.pdf"), 1));
        platform::QpdfWriteOptions options;
        options.encrypt = true;
        // Both passwords are the same text, and the job row below carries none, so this input
        // cannot be opened.
        options.userPassword = options.ownerPassword = QStringLiteral("secret");
        ASSERT_EQ(document->write(in.file("locked.pdf"), options), platform::QpdfError::None);
    }
    for (const QString& mode : kPdfModes) {
        SCOPED_TRACE(mode.toStdString());
        TempDir out;
        PdfRunHarness run(mode, out.path());
        // Good rows stand first and last, with four different failures between them: a locked
        // file, a missing one, an unsupported type and a page number beyond the end. picture.jfif
        // does not exist either, yet its message is about the type, so the type is judged before
        // the file is looked for.
        const QStringList log = run.run(
            {test::jobRow("a.pdf", 1, in.path()), test::jobRow("locked.pdf", 1, in.path()),
             test::jobRow("missing.tif", 1, in.path()), test::jobRow("picture.jfif", 1, in.path()),
             test::jobRow("a.pdf", 1, in.path(), "9"), test::jobRow("c.pdf", 1, in.path())});
        const QString text = log.join(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains(QStringLiteral("locked"))) << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("secret")));
        EXPECT_TRUE(text.contains(QStringLiteral("missing.tif: no such file"))) << qPrintable(text);
        EXPECT_TRUE(
            text.contains(QStringLiteral("picture.jfif: not a PDF, TIFF, JPEG or PNG file")));
        EXPECT_TRUE(text.contains(QStringLiteral("Unable to Extract Page 9")));
        // The second a.pdf row yields no page and therefore no file. The merged output has one
        // page from each good row, and the other modes give one file for each of them, with no
        // a_new.pdf.
        if (mode.startsWith(QStringLiteral("Merge"))) {
            EXPECT_EQ(filesUnder(out.path()), QStringList{"Combined.pdf"});
            EXPECT_EQ(test::pdfPageCount(out.file("Combined.pdf")), 2);
        } else if (mode.contains(QStringLiteral("One File"))) {
            EXPECT_EQ(filesUnder(out.path()), (QStringList{"a.pdf", "c.pdf"}));
        } else {
            EXPECT_EQ(filesUnder(out.path()), (QStringList{"a 1.pdf", "c 1.pdf"}));
        }
    }
}

// Workers may finish pages in any order, but log and output must come out as if one had done them
// in turn. The rows include a descending range, a page 9 that the four-page file lacks and a
// missing picture, so failures have to keep their place too.
TEST(PdfOutputModes, APoolOfWorkersGivesTheLogAndPagesOfOne)
{
    TempDir in;
    test::makePdf(in.file("doc.pdf"), 4);
    test::TiffOptions tiff;
    tiff.pages = 3;
    test::makeTiff(in.file("scan.tif"), tiff);
    test::makeJpeg(in.file("photo.jpg"));
    const QVector<QStringList> rows = {
        test::jobRow("scan.tif", 3, in.path()), test::jobRow("doc.pdf", 4, in.path(), "4-2,9"),
        test::jobRow("gone.png", 1, in.path()), test::jobRow("photo.jpg", 1, in.path())};
    for (const QString& mode : kPdfModes) {
        SCOPED_TRACE(mode.toStdString());
        QStringList logs[2];
        QStringList pages[2];
        const int threads[] = {1, 4};
        for (int t = 0; t < 2; ++t) {
            // Each thread count gets a folder of its own; in a shared one the second run would
            // find its names taken and write under others.
            TempDir out;
            PdfRunHarness run(mode, out.path());
            run.h.snapshot.mtextcaption = QStringLiteral("C");
            run.h.snapshot.mtextalignment = QStringLiteral("Top Left");
            run.h.snapshot.mtextappearon = QStringLiteral("Even Pages");
            logs[t] = run.run(rows, threads[t]);
            for (const QString& file : filesUnder(out.path())) {
                const QString path = out.file(file);
                // A run is summed up as each file's name and page count, followed by the first
                // five columns of its image list, which hold page, number, type, width and height.
                // A stamp on the wrong page would show up there.
                pages[t] << file + QLatin1Char(':') + QString::number(test::pdfPageCount(path));
                for (const QStringList& image : test::pdfImageList(path))
                    pages[t] << image.mid(0, 5).join(QLatin1Char(' '));
            }
        }
        EXPECT_EQ(logs[1], logs[0]);
        EXPECT_EQ(pages[1], pages[0]);
        // Guards against both runs having written nothing, which would make the comparison above
        // pass.
        EXPECT_FALSE(pages[0].isEmpty());
    }
}

// A merged file has no single row to describe it and takes the job's title, while the other two
// modes take the row's. The passwords come from the row in all three. The per-page case looks at
// page 2, which shows that finishing is not limited to the first file.
TEST(PdfOutputModes, EveryModeFinishesItsFilesWithPasswordsAndInformation)
{
    const struct
    {
        const char* mode;
        const char* file;  // an output of the run
        const char* title;
    } cases[] = {
        {"Merge All Documents to a Single PDF File", "Combined.pdf", "Job title"},
        {"Extract One File to One PDF File", "a.pdf", "Row title"},
        {"Extract to Multiple Single Page PDF Files", "a 2.pdf", "Row title"},
    };
    TempDir in;
    test::makePdf(in.file("a.pdf"), 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir out;
        PdfRunHarness run(QString::fromLatin1(c.mode), out.path());
        run.h.snapshot.mpdfpasswordoptions = QStringLiteral("Use Per File Entry Passwords");
        run.h.snapshot.mallowprint = true;
        run.h.snapshot.mpdftitle = QStringLiteral("Job title");
        // Version choice 4 stands for PDF 1.7, as the header check at the end confirms.
        run.h.snapshot.mpdfversionnumber = 4;
        QStringList row = test::jobRow("a.pdf", 2, in.path());
        row[JobTable::UserPassword] = QStringLiteral("opens");
        row[JobTable::MasterPassword] = QStringLiteral("guards");
        row[JobTable::Title] = QStringLiteral("Row title");
        const QStringList log = run.run({row});
        // The owner password is used in finishing but must not reach the log.
        EXPECT_FALSE(log.join('\n').contains(QStringLiteral("guards")));
        const QString path = out.file(QString::fromLatin1(c.file));
        const auto encryption = test::pdfEncryption(path, QStringLiteral("guards"));
        EXPECT_EQ(encryption.value("R"), "4");
        EXPECT_EQ(encryption.value("method"), "AESv2");
        EXPECT_EQ(encryption.value("owner"), "yes");
        EXPECT_EQ(encryption.value("user password"), "opens");
        EXPECT_EQ(encryption.value("print high resolution"), "allowed");
        EXPECT_EQ(encryption.value("extract for any purpose"), "not allowed");
        EXPECT_EQ(test::pdfEncryption(path, QStringLiteral("opens")).value("user"), "yes");
        const auto info = test::pdfInfoFields(path, QStringLiteral("guards"));
        EXPECT_EQ(info.value("Title"), c.title);
        EXPECT_EQ(info.value("Producer"), "Quorvane");
        EXPECT_EQ(test::pdfHeader(path), "%PDF-1.7");
    }
}

// A page-tree entry that is no page is that page's failure in every mode, resized or not;
// the input's other pages are written.
TEST(PdfOutputModes, AnEntryThatIsNoPageFailsThatPageOnly)
{
    // The second of three page entries is the bad one. Files with several pages close the gap and
    // have 2 pages, whereas per-page files keep the source numbers, so "damaged 2.pdf" is missing
    // and "damaged 3.pdf" is not renumbered.
    const struct
    {
        const char* mode;
        QStringList written;
        int pages;  // of each file written
    } modes[] = {
        {"Merge All Documents to a Single PDF File", {"Combined.pdf"}, 2},
        {"Extract One File to One PDF File", {"damaged.pdf"}, 2},
        {"Extract to Multiple Single Page PDF Files", {"damaged 1.pdf", "damaged 3.pdf"}, 1},
    };
    TempDir in;
    // The bad entry is in turn a plain number and two references. With three modes and two
    // resizing methods this makes 18 runs.
    for (const char* kid : {"42", "5 0 R", "99 0 R"}) {
        test::makeDamagedKidPdf(in.file("damaged.pdf"), kid);
        for (const auto& m : modes) {
            for (const char* method : {"As Is", "By Percentage"}) {
                SCOPED_TRACE(std::string(kid) + " " + m.mode + " " + method);
                TempDir out;
                PdfRunHarness run(QString::fromLatin1(m.mode), out.path());
                run.h.snapshot.mresizingmethod = QString::fromLatin1(method);
                // Has a bearing only on the runs that resize by percentage.
                run.h.snapshot.mpercentage = 50;
                const QStringList log = run.run({test::jobRow("damaged.pdf", 3, in.path())});
                // Exactly one line: the failure must be neither passed over nor reported by more
                // than one stage.
                EXPECT_EQ(log.count(QStringLiteral("Unable to Extract Page 2")), 1)
                    << qPrintable(log.join('\n'));
                EXPECT_EQ(filesUnder(out.path()), m.written);
                QStringList texts;
                for (const QString& file : filesUnder(out.path())) {
                    ASSERT_EQ(test::pdfPageCount(out.file(file)), m.pages) << qPrintable(file);
                    for (int page = 1; page <= m.pages; ++page)
                        texts << test::pdfText(out.file(file), page);
                }
                // In every mode the remaining pages are the first and the third, in that order,
                // whether they share a file or have one each.
                EXPECT_EQ(texts, (QStringList{"One", "Three"}));
            }
        }
    }
}

// A JPEG whose data does not hold the 65000 x 65000 picture its header states is refused
// with a line of its own, in every mode; the other rows are written.
TEST(PdfOutputModes, AJpegThatDoesNotDecodeIsRefused)
{
    TempDir in;
    // Takes the bytes of an ordinary JPEG and changes only the size stated in its header, so the
    // data falls far short of the picture announced.
    test::writeFile(in.file("huge.jpg"), test::withStatedSize(test::jpegBytes({}), 65000, 65000));
    test::makeJpeg(in.file("good.jpg"));
    const struct
    {
        const char* mode;
        QStringList written;
    } modes[] = {
        {"Merge All Documents to a Single PDF File", {"Combined.pdf"}},
        {"Extract One File to One PDF File", {"good.pdf"}},
        {"Extract to Multiple Single Page PDF Files", {"good 1.pdf"}},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        TempDir out;
        PdfRunHarness run(QString::fromLatin1(m.mode), out.path());
        const QStringList log = run.run(
            {test::jobRow("huge.jpg", 1, in.path()), test::jobRow("good.jpg", 1, in.path())});
        EXPECT_TRUE(log.contains(QStringLiteral("huge.jpg: the data ends before the picture does")))
            << qPrintable(log.join('\n'));
        EXPECT_EQ(filesUnder(out.path()), m.written);
        EXPECT_EQ(test::pdfPageCount(out.file(m.written.first())), 1);
        // The surviving page has the size of good.jpg, so it does not come from the refused
        // picture.
        EXPECT_EQ(test::pdfPageInfo(out.file(m.written.first())).size, QSizeF(64, 48));
    }
}

// The three permission boxes reach every encrypted output as the window has them.
TEST(PdfOutputModes, PermissionsFollowTheirCheckBoxes)
{
    // Four of the eight combinations are enough for each box to appear both ticked and cleared.
    const struct
    {
        bool copy;
        bool print;
        bool annotate;
    } cases[] = {
        {true, true, true},
        {false, false, true},
        {true, true, false},
        {false, true, false},
    };
    const auto allowed = [](bool yes) {
        return QString::fromLatin1(yes ? "allowed" : "not allowed");
    };
    TempDir in;
    test::makePdf(in.file("a.pdf"), 1);
    for (const QString& mode : {QStringLiteral("Merge All Documents to a Single PDF File"),
                                QStringLiteral("Extract to Multiple Single Page PDF Files")}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(mode.toStdString() + " copy " + std::to_string(c.copy) + " print " +
                         std::to_string(c.print) + " annotate " + std::to_string(c.annotate));
            TempDir out;
            // Goes the way of a real job: the settings are made on controls and read from there,
            // so the test also covers the step from check box to snapshot.
            const std::unique_ptr<ControlModel> controls(ControlModel::createMainWindow());
            controls->popup(cn::imageformat).selectText(mode);
            controls->popup(cn::pdfpasswordoptions)
                .selectText(QStringLiteral("Use Default Passwords"));
            // Only the owner password is entered, so the files open without one and the
            // permissions are what restricts them.
            controls->text(cn::pdfmasterpassword).setText(QStringLiteral("guards"));
            controls->checkBox(cn::allowcopy).setChecked(c.copy);
            controls->checkBox(cn::allowprint).setChecked(c.print);
            controls->checkBox(cn::allowannotation).setChecked(c.annotate);
            PdfRunHarness run(mode, out.path());
            // `populatesettings` replaces the entire snapshot, including where the output goes.
            // This copy keeps the harness values so that folder, merged name and name pattern can
            // be put back afterwards.
            const ConversionSnapshot chosen = run.h.snapshot;
            run.h.snapshot = populatesettings(*controls);
            run.h.snapshot.msavein = chosen.msavein;
            run.h.snapshot.mcombinefilename = chosen.mcombinefilename;
            run.h.snapshot.msinglenameformat = chosen.msinglenameformat;
            run.run({test::jobRow("a.pdf", 1, in.path())});
            const QStringList written = filesUnder(out.path());
            ASSERT_EQ(written.size(), 1);
            const auto encryption =
                test::pdfEncryption(out.file(written.first()), QStringLiteral("guards"));
            EXPECT_EQ(encryption.value("method"), "AESv2");
            EXPECT_EQ(encryption.value("extract for any purpose"), allowed(c.copy));
            EXPECT_EQ(encryption.value("print high resolution"), allowed(c.print));
            EXPECT_EQ(encryption.value("modify annotations"), allowed(c.annotate));
            // The annotation box governs form filling too, so both permissions are expected to
            // move together, while other changes stay forbidden in every case.
            EXPECT_EQ(encryption.value("modify forms"), allowed(c.annotate));
            EXPECT_EQ(encryption.value("modify other"), "not allowed");
        }
    }
}

TEST(PdfOutputModes, PerPageNamesFollowThePatternAndPadding)
{
    TempDir in;
    TempDir out;
    test::TiffOptions tiff;
    tiff.pages = 6;
    test::makeTiff(in.file("scan.tif"), tiff);
    PdfRunHarness run(QStringLiteral("Extract to Multiple Single Page PDF Files"), out.path());
    run.h.snapshot.msinglenameformat = QStringLiteral("{Filename} {PageNo}-{RunningNo}");
    // Pads both numbers to two digits. {PageNo} is the page's number in its source and {RunningNo}
    // counts the files written, so page 5 taken first becomes "scan 05-01.pdf".
    run.h.snapshot.mzeropadding = 2;
    const QStringList log = run.run({test::jobRow("scan.tif", 6, in.path(), "5-6")});
    EXPECT_EQ(log.first(), "Working On scan.tif");
    EXPECT_EQ(filesUnder(out.path()), (QStringList{"scan 05-01.pdf", "scan 06-02.pdf"}));
    EXPECT_EQ(test::pdfPageCount(out.file("scan 06-02.pdf")), 1);
}

// In per-page mode each of the three pages fails with a line of its own, and in merge mode the
// single file fails once.
TEST(PdfOutputModes, FilesTheDiskHasNoRoomForAreNamedAndNoneIsLeftBehind)
{
    const char* const modes[] = {"Extract to Multiple Single Page PDF Files",
                                 "Merge All Documents to a Single PDF File"};
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        TempDir in;
        TempDir out;
        test::makePdf(in.file("doc.pdf"), 3);
        PdfRunHarness run(QString::fromLatin1(mode), out.path());
        QStringList log;
        {
            // The input was written before the limit began, and the limit ends with the block, so
            // it affects nothing but the run.
            const test::FileSizeLimit limit(100);
            log = run.run({test::jobRow("doc.pdf", 3, in.path(), "1-3")});
        }
        // Nothing may remain, whether a partial output or a temporary file.
        EXPECT_EQ(test::folderEntries(out.path()), QStringList());
        const QStringList failed = log.filter(QStringLiteral(": ") + test::FileSizeLimit::reason());
        EXPECT_EQ(failed.size(), QString::fromLatin1(mode).startsWith(u"Merge") ? 1 : 3)
            << log.join(u'\n').toStdString();
        for (const QString& line : failed) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("Unable to Save ") + out.path()))
                << line.toStdString();
        }
    }
}

TEST(PdfOutputModes, NoOutputReplacesAnInputOrAnEarlierOutput)
{
    TempDir in;
    test::makePdf(in.file("a.pdf"), 2);
    test::makeTiff(in.file("a.tif"));
    // The output folder is the input folder, so the natural name of both outputs, a.pdf, is
    // already an input.
    PdfRunHarness run(QStringLiteral("Extract One File to One PDF File"), in.path());
    run.run({test::jobRow("a.tif", 1, in.path()), test::jobRow("a.pdf", 2, in.path())});
    // The TIFF comes first, finds a.pdf taken and becomes a_new.pdf. The PDF then finds both names
    // taken and gets the suffix twice. The page counts, 1 and 2, tell the two outputs apart and
    // show that the input is still whole.
    EXPECT_EQ(filesUnder(in.path()), (QStringList{"a.pdf", "a.tif", "a_new.pdf", "a_new_new.pdf"}));
    EXPECT_EQ(test::pdfPageCount(in.file("a.pdf")), 2);
    EXPECT_EQ(test::pdfPageCount(in.file("a_new.pdf")), 1);
    EXPECT_EQ(test::pdfPageCount(in.file("a_new_new.pdf")), 2);

    TempDir same;
    test::makePdf(same.file("b.pdf"), 2);
    PdfRunHarness first(QStringLiteral("Merge All Documents to a Single PDF File"), same.path());
    // The merged file is now named after the first row instead of Combined.pdf, which makes it
    // collide with its own input.
    first.h.snapshot.musefirstname = true;
    first.run({test::jobRow("b.pdf", 2, same.path())});
    EXPECT_EQ(filesUnder(same.path()), (QStringList{"b.pdf", "b_new.pdf"}));
    EXPECT_EQ(test::pdfPageCount(same.file("b.pdf")), 2);
}

TEST(PdfOutputModes, KeptTreesAreNestedMirrorsInsideTheSaveInFolder)
{
    TempDir in;
    TempDir out;
    QDir(in.path()).mkpath(QStringLiteral("x/y"));
    test::makePdf(in.file("x/y/deep.pdf"), 1);
    test::makePdf(in.file("top.pdf"), 1);
    PdfRunHarness run(QStringLiteral("Extract to Multiple Single Page PDF Files"), out.path());
    run.h.snapshot.mkeeptree = true;
    // Adds a folder for each input below the mirrored path: x/y comes from the tree and deep from
    // this setting, giving "x/y/deep/deep 1.pdf".
    run.h.snapshot.monefileonefolder = true;
    QStringList deep = test::jobRow("deep.pdf", 1, in.file("x/y"));
    deep[JobTable::BaseFolder] = in.path();
    QStringList outside = test::jobRow("top.pdf", 1, in.path());
    // The base folder x does not contain top.pdf, so there is no relative path to mirror. The file
    // is still written, straight below the output folder, and the log says why.
    outside[JobTable::BaseFolder] = in.file("x");
    const QStringList log = run.run({deep, outside});
    EXPECT_EQ(filesUnder(out.path()), (QStringList{"top/top 1.pdf", "x/y/deep/deep 1.pdf"}));
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("is outside its base folder")));
}

TEST(PdfOutputModes, StampsFollowTheirAppearOnRule)
{
    TempDir in;
    TempDir out;
    test::makePdf(in.file("doc.pdf"), 5);
    PdfRunHarness run(QStringLiteral("Merge All Documents to a Single PDF File"), out.path());
    run.h.snapshot.mtextcaption = QStringLiteral("STAMPED");
    run.h.snapshot.mtextalignment = QStringLiteral("Top Left");
    run.h.snapshot.mtextappearon = QStringLiteral("Odd Pages");
    run.h.snapshot.mtextsize = 12;
    run.run({test::jobRow("doc.pdf", 5, in.path(), "3-5")});
    // A caption is drawn as a picture with its soft mask: pages 1 and 3 (source pages 3, 5).
    QStringList stampedPages;
    // Column 0 is the page number. A caption lists both its picture and its mask, so the same page
    // occurs more than once until the duplicates are removed.
    for (const QStringList& image : test::pdfImageList(out.file("Combined.pdf")))
        stampedPages << image.at(0);
    stampedPages.removeDuplicates();
    EXPECT_EQ(stampedPages, (QStringList{"1", "3"}));
}

TEST(PdfOutputModes, AStampThatCannotBeMadeNamesItsFileAndPage)
{
    TempDir in;
    // Page 2's content claims Flate but is not.
    test::writeFile(
        in.file("broken.pdf"),
        test::rawPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>",
                      "<< /Length 11 >>\nstream\n0 0 m 9 9 l\nendstream",
                      "<< /Length 12 /Filter /FlateDecode >>\nstream\nnot deflated\nendstream"}));
    // Page 1 has a valid content stream and page 2 does not, so the failure belongs to one page.
    // Each mode must report it with the name of the input and the page number.
    for (const QString& mode : kPdfModes) {
        SCOPED_TRACE(mode.toStdString());
        TempDir out;
        PdfRunHarness run(mode, out.path());
        run.h.snapshot.mtextcaption = QStringLiteral("C");
        run.h.snapshot.mtextalignment = QStringLiteral("Top Left");
        run.h.snapshot.mtextappearon = QStringLiteral("Every Page");
        run.h.snapshot.mtextsize = 12;
        const QStringList log = run.run({test::jobRow("broken.pdf", 2, in.path())});
        EXPECT_TRUE(log.contains(QStringLiteral(
            "Unable to Stamp broken.pdf Page 2: the content stream does not decode")))
            << qPrintable(log.join(QLatin1Char('\n')));
        // A line beginning with "page " would be a bare message that does not say which input it
        // is about.
        for (const QString& line : log)
            EXPECT_FALSE(line.startsWith(QStringLiteral("page "))) << qPrintable(line);
    }
}

// `last` matters only to the last-page rule: page 2 is refused or shown depending on it. Where the
// first page is excluded, it stays so even if it is also the last page of the job, as the
// EveryPageExceptFirst row shows.
TEST(PdfOutputModes, ShouldShowOnAnswersByRule)
{
    const struct
    {
        AppearOn rule;
        qint64 n;
        bool last;
        bool shown;
    } cases[] = {
        {AppearOn::EveryPage, 3, false, true},
        {AppearOn::FirstPage, 1, false, true},
        {AppearOn::FirstPage, 2, false, false},
        {AppearOn::LastPage, 2, false, false},
        {AppearOn::LastPage, 2, true, true},
        {AppearOn::EvenPages, 2, false, true},
        {AppearOn::OddPages, 2, false, false},
        {AppearOn::OddExceptFirst, 1, false, false},
        {AppearOn::OddExceptFirst, 3, false, true},
        {AppearOn::EveryPageExceptFirst, 1, true, false},
        {AppearOn::NoPage, 1, true, false},
    };
    for (const auto& c : cases) {
        // A scoped enumeration has no stream output, so the rule is shown as its number.
        SCOPED_TRACE(testing::Message() << int(c.rule) << " " << c.n << " " << c.last);
        EXPECT_EQ(shouldshowon(c.rule, c.n, c.last), c.shown);
    }
}

TEST(PdfOutputModes, AStopBeforeARowStillWritesTheMergedPages)
{
    TempDir in;
    TempDir out;
    test::makePdf(in.file("a.pdf"), 2);
    PdfRunHarness run(QStringLiteral("Merge All Documents to a Single PDF File"), out.path());
    // The stop is requested before the run starts, so no row is read and no page is taken. A
    // merged file without pages is not written; the log reports that after the line about the
    // termination.
    run.h.status.setPleasestop(true);
    const QStringList log = run.run({test::jobRow("a.pdf", 2, in.path())});
    EXPECT_EQ(log, (QStringList{"Merging All PDF Files", "Processing Terminated by User ",
                                "No page could be taken: " + out.file("Combined.pdf") +
                                    " was not written"}));
}

TEST(PdfOutputModes, AStopBetweenPagesWritesNoFileOfAnInputInPart)
{
    TempDir in;
    // Long enough to be stopped in: one page listed over and over.
    constexpr int kPages = 5000;
    // A single page object is listed 5000 times, which keeps the fixture small while the run lasts
    // long enough to be interrupted.
    test::makePageTreePdf(in.file("long.pdf"), 1, kPages, true);
    const struct
    {
        QString mode;
        bool merged;   // the merged file holds the pages taken
        bool perPage;  // each page taken has its file
    } cases[] = {
        {kPdfModes[0], true, false}, {kPdfModes[1], false, false}, {kPdfModes[2], false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        TempDir out;
        PdfRunHarness run(c.mode, out.path());
        JobStatus& status = run.h.status;
        // Shared by both threads, hence atomic. It tells the watcher that the run is over, in case
        // the awaited line never appears.
        std::atomic<bool> ended{false};
        // Follows the log from a second thread and asks for the stop once page 3 is reported. Each
        // round reads only what was added since the position remembered in `seen`.
        std::thread stopper([&] {
            JobStatus::LogPosition seen;
            while (!ended) {
                JobStatus::LogChanges changes = status.logSince(seen);
                seen = changes.position;
                if (changes.lines.contains(QStringLiteral("long.pdf Page 3 is being Processed")))
                    break;
                std::this_thread::yield();
            }
            status.setPleasestop(true);
        });
        const QStringList log = run.run({test::jobRow("long.pdf", kPages, in.path())});
        // Has to be set before the join. If the run ended without the awaited line, the watcher
        // would otherwise loop for ever and the join would not return.
        ended = true;
        stopper.join();
        EXPECT_TRUE(log.contains(QStringLiteral("Processing Terminated by User ")));
        const QStringList files = filesUnder(out.path());
        // Lists hidden files as well, which `filesUnder` leaves out, so that a temporary file with
        // a hidden name cannot go unnoticed.
        const QStringList hidden = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
        if (c.merged) {
            ASSERT_EQ(files, QStringList{"Combined.pdf"});
            const int pages = test::pdfPageCount(out.file("Combined.pdf"));
            // The stop came after page 3 was reported, so at least three pages were taken; fewer
            // than 5000 shows that it took effect before the end.
            EXPECT_GE(pages, 3);
            EXPECT_LT(pages, kPages);
        } else if (c.perPage) {
            EXPECT_GE(files.size(), 3);
            EXPECT_LT(files.size(), kPages);
            // Equal counts mean that no hidden file lies beside the finished ones.
            EXPECT_EQ(hidden.size(), files.size());
        } else {
            // In this mode a file would claim to be the whole input, so a stop in the middle must
            // leave none at all.
            EXPECT_EQ(hidden, QStringList());
        }
    }
}

TEST(PdfOutputModes, PagesInFlightStayWithinTheMemoryBudget)
{
    TempDir in;
    // 40 pages of 1000 x 1000 points: one page object listed over and over.
    constexpr int kPages = 40;
    // The kids array names object 3 forty times, so all pages share one size and one cost.
    QByteArray kids;
    for (int i = 0; i < kPages; ++i)
        kids += "3 0 R ";
    test::writeFile(in.file("big.pdf"),
                    test::rawPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [" + kids + "] /Count 40 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1000 1000] >>"}));
    test::PngFixture square;
    square.width = square.height = 1000;
    for (int i = 0; i < 4; ++i)
        test::makePng(in.file(QStringLiteral("p%1.png").arg(i)), square);
    // The cost of one page as the driver's own function computes it. Budgets and limits below are
    // multiples of it, so the test does not depend on the actual number of bytes.
    const qint64 page = stampWorkingBytes(QSizeF(1000, 1000));
    QVector<QStringList> pictures;
    for (int i = 0; i < 4; ++i)
        pictures << test::jobRow(QStringLiteral("p%1.png").arg(i), 1, in.path());
    // A budget of 3.5 pages has room for three at a time. With half a page, every page costs more
    // than the budget, yet all forty must be written, so the run has to let such a page through
    // instead of waiting for room that cannot come.
    const struct
    {
        QString mode;
        QVector<QStringList> rows;
        qint64 budget;
        qint64 besideDearPage;  // the most pages in flight beside a page dearer than the budget
    } cases[] = {
        {kPdfModes[2], {test::jobRow("big.pdf", kPages, in.path())}, page * 7 / 2, 0},
        {kPdfModes[2], {test::jobRow("big.pdf", kPages, in.path())}, page / 2, 1},
        // A picture page counts the page its header gives.
        {kPdfModes[0], pictures, page * 7 / 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.toStdString() + " " + std::to_string(c.budget));
        TempDir out;
        PdfRunHarness run(c.mode, out.path());
        run.h.snapshot.mwatermarkalignment = QStringLiteral("Top Left");
        run.h.snapshot.mwatermarkappearon = QStringLiteral("Every Page");
        // A watermark as large as the page makes stamping cost the full page area, although the
        // picture itself is only 40 x 30 pixels.
        run.h.snapshot.mwatermarksizep = QStringLiteral("Same Size As Page");
        run.h.env.watermark = QImage(40, 30, QImage::Format_ARGB32);
        run.h.env.watermark.fill(Qt::red);
        // `run` is not used here because it cannot pass on a memory budget, so the table is set by
        // hand.
        run.h.table = JobTable(c.rows);
        PdfRunMemory memory;
        memory.budget = c.budget;
        // 15 workers are far more than the three pages the larger budget admits, so it is the
        // budget and not the number of threads that holds the pages back.
        processallpdfwithin(run.h.context().snapshot, run.h.table, run.h.status, run.h.env, 15, {},
                            memory);
        EXPECT_EQ(memory.peakPagesBesideDearPage, c.besideDearPage);
        // The byte limits make sense only where a page fits the budget: the peak then lies between
        // 3 and 3.5 pages. A page dearer than the budget exceeds it by itself.
        if (c.besideDearPage == 0) {
            EXPECT_LE(memory.peakBytes, c.budget);
            EXPECT_GE(memory.peakBytes, 3 * page);  // the window still holds pages side by side
        }
        if (c.mode == kPdfModes[2])
            EXPECT_EQ(filesUnder(out.path()).size(), kPages);
        else
            EXPECT_EQ(test::pdfPageCount(out.file("Combined.pdf")), 4);
    }
}

// What a reader sees of an output PDF but its document dates, which only the alternative
// form keeps (and the file size they change): the information, and every page's text and
// pictures.
QStringList pdfContent(const QString& path)
{
    QMap<QString, QString> info = test::pdfInfoFields(path);
    for (const char* key : {"CreationDate", "ModDate", "File size"})
        info.remove(QString::fromLatin1(key));
    QStringList content;
    // A QMap is walked in key order, so two files with the same information give the same lines.
    for (auto it = info.cbegin(); it != info.cend(); ++it)
        content << it.key() + QStringLiteral(": ") + it.value();
    for (int page = 1; page <= test::pdfPageCount(path); ++page)
        content << test::pdfText(path, page);
    // The full image row is kept, including encoding and size, so pictures that were compressed
    // differently would count as different content.
    for (const QStringList& image : test::pdfImageList(path))
        content << image.join(QLatin1Char(' '));
    return content;
}

// `processallpdf1` writes what the live driver writes, file for file, with the same log.
TEST(AlternativePdfOutput, WritesTheLiveFilesAndLog)
{
    TempDir in;
    test::makePdf(in.file("doc.pdf"), 3);
    test::TiffOptions tiff;
    tiff.pages = 2;
    test::makeTiff(in.file("scan.tif"), tiff);
    // The rows contain pages out of order and a missing file, so page order and error lines are
    // compared along with the ordinary output.
    const QVector<QStringList> rows = {test::jobRow("doc.pdf", 3, in.path(), "3,1"),
                                       test::jobRow("gone.png", 1, in.path()),
                                       test::jobRow("scan.tif", 2, in.path())};
    for (const QString& mode : kPdfModes) {
        SCOPED_TRACE(mode.toStdString());
        TempDir liveOut;
        TempDir alternativeOut;
        PdfRunHarness live(mode, liveOut.path());
        PdfRunHarness alternative(mode, alternativeOut.path());
        // Both runs must be set up alike; any difference found later then comes from the driver.
        for (PdfRunHarness* run : {&live, &alternative}) {
            run->h.snapshot.mtextcaption = QStringLiteral("C");
            run->h.snapshot.mtextalignment = QStringLiteral("Top Left");
            run->h.snapshot.mtextappearon = QStringLiteral("Last Page");
        }
        const QStringList liveLog = live.run(rows, 2);
        EXPECT_EQ(alternative.run(rows, 2, &processallpdf1), liveLog);
        const QStringList files = filesUnder(liveOut.path());
        // With no files the loop below would compare nothing and the test would pass without
        // meaning.
        ASSERT_FALSE(files.isEmpty());
        EXPECT_EQ(filesUnder(alternativeOut.path()), files);
        for (const QString& file : files) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_EQ(pdfContent(alternativeOut.file(file)), pdfContent(liveOut.file(file)));
        }
    }
}

// A stop asked for before the run ends the live run at its first row; the alternative
// one clears it and writes every file.
TEST(AlternativePdfOutput, AStopEndsOnlyTheLiveRun)
{
    TempDir in;
    test::makePdf(in.file("a.pdf"), 1);
    test::makePdf(in.file("b.pdf"), 1);
    const QVector<QStringList> rows = {test::jobRow("a.pdf", 1, in.path()),
                                       test::jobRow("b.pdf", 1, in.path())};
    const struct
    {
        const char* name;
        PdfRunHarness::Driver driver;
        QStringList files;
    } drivers[] = {{"live", &processallpdf, {}},
                   {"alternative", &processallpdf1, {"a.pdf", "b.pdf"}}};
    for (const auto& driver : drivers) {
        SCOPED_TRACE(driver.name);
        TempDir out;
        // Index 1 of the mode list is the mode that writes one file for each input, which is why
        // the names expected are those of the inputs.
        PdfRunHarness run(kPdfModes[1], out.path());
        // Set on the status that the driver receives, before it starts; whether the driver
        // respects or clears it is what separates the two cases.
        run.h.status.setPleasestop(true);
        const QStringList log = run.run(rows, 1, driver.driver);
        EXPECT_EQ(filesUnder(out.path()), driver.files);
        // The termination line and the output exclude each other: it is logged exactly when no
        // file is expected.
        EXPECT_EQ(log.contains(QStringLiteral("Processing Terminated by User ")),
                  driver.files.isEmpty());
    }
}

// Dates: the live form gives a file its input's file date with "Keep Dates"; the
// alternative one does not, but keeps a PDF input's document dates in its per-page files
// and, from the first row, in the merged file.
TEST(AlternativePdfOutput, DatesByProfile)
{
    TempDir in;
    const QString source = test::makeInfoPdf(in.file("a.pdf"), 2,
                                             {{"CreationDate", QStringLiteral("D:20010203040506")},
                                              {"ModDate", QStringLiteral("D:20020304050607")}});
    // The file date lies in 2003 and the two document dates in 2001 and 2002, so no check can
    // succeed by picking up the wrong one.
    const QDateTime old(QDate(2003, 4, 5), QTime(6, 7, 8));
    // Done after the file is written, since writing sets the modification time anew.
    ASSERT_TRUE(platform::FileDates::setModified(source, old));
    test::makeTiff(in.file("b.tif"));
    // Only page 2 of the PDF is taken, hence "a 2.pdf". In the merged file the PDF is the first
    // row, so its document dates are the ones expected there, although a TIFF follows.
    const QVector<QStringList> rows = {test::jobRow("a.pdf", 2, in.path(), "2"),
                                       test::jobRow("b.tif", 1, in.path())};
    const struct
    {
        const char* name;
        PdfRunHarness::Driver driver;
        bool fileDate;
        QString creationDate;
        QString modDate;
    } drivers[] = {{"live", &processallpdf, true, QString(), QString()},
                   {"alternative", &processallpdf1, false, QStringLiteral("D:20010203040506"),
                    QStringLiteral("D:20020304050607")}};
    const struct
    {
        const QString& mode;
        QString output;
    } outputs[] = {{kPdfModes[2], QStringLiteral("a 2.pdf")},
                   {kPdfModes[0], QStringLiteral("Combined.pdf")}};
    for (const auto& driver : drivers) {
        for (const auto& output : outputs) {
            SCOPED_TRACE(std::string(driver.name) + " " + output.mode.toStdString());
            TempDir out;
            PdfRunHarness run(output.mode, out.path());
            // Switched on for both drivers; only the live one is expected to act on it.
            run.h.snapshot.mkeepdates = true;
            run.run(rows, 1, driver.driver);
            const QString written = out.file(output.output);
            ASSERT_TRUE(QFileInfo(written).isFile()) << qPrintable(run.h.status.texttoadd());
            // Compares two truth values: the dates must be equal for the live driver and must
            // differ for the alternative one.
            EXPECT_EQ(QFileInfo(written).lastModified() == old, driver.fileDate);
            const auto document = platform::QpdfDocument::open(written);
            ASSERT_TRUE(document);
            EXPECT_EQ(document->infoText(QStringLiteral("CreationDate")), driver.creationDate);
            EXPECT_EQ(document->infoText(QStringLiteral("ModDate")), driver.modDate);
            EXPECT_EQ(document->infoText(QStringLiteral("Producer")), QStringLiteral("Quorvane"));
        }
    }
}

}  // namespace
}  // namespace qrvn
