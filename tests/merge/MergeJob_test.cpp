/*
 * Merges small generated PDFs in a temporary folder through processmergepdfkit and judges the run
 * by the files it leaves and the text in JobStatus. The usual path is Inputs for the files,
 * tableOf for the rows, and consecutive or mergeAllInto for the MergeSnapshot. File n from Inputs
 * has n pages, so the page count of a merged file tells which inputs went into it. JobStatus puts
 * the newest line first, so expected logs read from the bottom up. Other cases write PDF objects
 * by hand to follow metadata, bookmarks and named destinations into the output.
 */
#include "merge/MergeJob.h"

#include "jobs/JobStatus.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/ToolLocator.h"
#include "support/FileSizeLimit.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <algorithm>
#include <memory>

namespace qrvn {
namespace {

using test::TempDir;

// A folder of inputs: file n (from 1) has n pages and is named "fn.pdf".
struct Inputs
{
    TempDir dir;
    QString out;
    Inputs()
    {
        // The output folder lies beside the input folder and not above it, so listing it shows
        // what the merge wrote and nothing else.
        out = dir.file(QStringLiteral("out"));
        QDir().mkpath(out);
    }
    // Creates the folder when it is needed. A different folder yields the same file name again:
    // make(1, "x") and make(1, "y") are two files both called f1.pdf, which the test for clashing
    // names relies on.
    QString make(int n, const QString& folder = QStringLiteral("in"))
    {
        QDir().mkpath(dir.file(folder));
        return test::makePdf(dir.file(folder + QStringLiteral("/f%1.pdf").arg(n)), n);
    }
};

// Each row holds name, path and password, here with an empty password. The name is cut from the
// path text without touching the disk, so a path to a missing file still gets its row.
JobTable tableOf(const QStringList& paths)
{
    JobTable table;
    for (const QString& path : paths)
        table.appendRow({QFileInfo(path).fileName(), path, QString()});
    return table;
}

// Leaves the output name empty, as each group's output is named after the group's first row.
// Metadata is not kept.
MergeSnapshot consecutive(const QString& folder, qint64 size)
{
    return MergeSnapshot{QStringLiteral("Merge Consecutive Files"), size, QString(), folder, false};
}

// Runs "Merge All" of `table` into `name` in the inputs' output folder; returns its path.
QString mergeAllInto(const Inputs& inputs, const QString& name, const JobTable& table,
                     JobStatus& status, bool keepMetadata = false)
{
    // The group size is 0 because one output takes all the rows.
    processmergepdfkit(
        MergeSnapshot{QStringLiteral("merge all"), 0, name, inputs.out, keepMetadata}, table,
        status);
    // The path is put together whether or not the merge wrote the file, so a caller has to check
    // the file itself.
    return QDir(inputs.out).filePath(name);
}

// Page counts are sums of row numbers, which shows where the groups were cut. Seven rows in threes
// give 1+2+3 = 6, 4+5+6 = 15 and a last short group of 7; two rows with a group size of 5 make one
// file of 1+2 = 3 pages.
TEST(MergeJob, MergesConsecutiveRunsNamedAfterTheirFirstRow)
{
    const struct
    {
        int rows;
        qint64 size;
        QStringList outputs;  // name:pages
    } cases[] = {
        {5, 2, {"f1.pdf:3", "f3.pdf:7", "f5.pdf:5"}},
        {7, 3, {"f1.pdf:6", "f4.pdf:15", "f7.pdf:7"}},
        {2, 5, {"f1.pdf:3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        Inputs inputs;
        QStringList paths;
        for (int n = 1; n <= c.rows; ++n)
            paths << inputs.make(n);
        JobStatus status;
        processmergepdfkit(consecutive(inputs.out, c.size), tableOf(paths), status);
        QStringList outputs;
        // Sorting by name gives row order here because the row numbers stay below ten.
        for (const QString& name : QDir(inputs.out).entryList(QDir::Files, QDir::Name))
            outputs << name + QLatin1Char(':') +
                           QString::number(test::pdfPageCount(QDir(inputs.out).filePath(name)));
        EXPECT_EQ(outputs, c.outputs);
        // Progress counts rows and not outputs: five rows in three files end at 5.
        EXPECT_EQ(status.nowvalue(), c.rows);
    }
}

TEST(MergeJob, MergeAllSkipsMissingFilesAndLogsEachRow)
{
    Inputs inputs;
    // This path is never created. It stands in the first row so that the merge has to begin with
    // the second row's file.
    const QString missing = inputs.dir.file(QStringLiteral("in/gone.pdf"));
    const JobTable table = tableOf({missing, inputs.make(1), inputs.make(2)});
    JobStatus status;
    const QString all = mergeAllInto(inputs, QStringLiteral("all.pdf"), table, status);
    // The missing row adds nothing, so the total is 0 + 1 + 2.
    EXPECT_EQ(test::pdfPageCount(all), 3);
    EXPECT_EQ(test::pdfText(all, 1), QStringLiteral("Page 1"));
    EXPECT_EQ(status.texttoadd(),
              QStringLiteral("Saving  all.pdf\nMerging f2.pdf \nMerging f1.pdf \n"
                             "Skipping gone.pdf as it is missing.\n"));
    // Hidden files are listed as well, so a temporary file left in the folder would fail this.
    EXPECT_EQ(QDir(inputs.out).entryList(QDir::Files | QDir::Hidden), QStringList{"all.pdf"});
}

TEST(MergeJob, FilesOpenedAheadAreMergedAndLoggedInRowOrder)
{
    // More rows than the pool has threads: file n has n % 3 + 1 pages, every 7th is damaged,
    // every other 5th missing.
    Inputs inputs;
    QDir().mkpath(inputs.dir.file(QStringLiteral("in")));
    QStringList paths;
    for (int n = 1; n <= 40; ++n) {
        const QString path = inputs.dir.file(QStringLiteral("in/r%1.pdf").arg(n));
        // The test for 7 comes first, so row 35 is damaged and not missing. Row 40 is missing,
        // which means the last output has to be saved after a row that gave no pages.
        if (n % 7 == 0)
            test::writeFile(path, "%PDF-1.4 not a document");
        else if (n % 5 != 0)
            test::makePdf(path, n % 3 + 1);
        paths << path;
    }
    // 0 stands for "Merge All" and 9 for groups of nine, which begin at rows 1, 10, 19, 28 and 37.
    // Row 10 is missing and row 28 is damaged, yet both still give their names to their group's
    // output.
    for (const qint64 group : {qint64(0), qint64(9)}) {
        SCOPED_TRACE(group);
        // Both rounds write an r1.pdf. Emptying the folder keeps the first round's file from being
        // taken for the second's or from standing in the way of its name.
        QDir(inputs.out).removeRecursively();
        QDir().mkpath(inputs.out);
        JobStatus status;
        const QString all = QDir(inputs.out).filePath(QStringLiteral("r1.pdf"));
        if (group == 0)
            mergeAllInto(inputs, QStringLiteral("r1.pdf"), tableOf(paths), status);
        else
            processmergepdfkit(consecutive(inputs.out, group), tableOf(paths), status);
        // The expected log, built oldest line first from the same rules that made the files.
        QStringList lines;
        QStringList texts;  // of the first output's pages
        for (int n = 1; n <= 40; ++n) {
            const QString name = QStringLiteral("r%1.pdf").arg(n);
            // Has to mirror the choice made when the files were written: a multiple of both 5 and
            // 7 exists but is damaged, so it gets no "missing" line.
            if (n % 5 == 0 && n % 7 != 0) {
                lines << QStringLiteral("Skipping ") + name + QStringLiteral(" as it is missing.");
            } else {
                // A damaged file is announced like a good one and then gets a second line with its
                // name and path.
                lines << QStringLiteral("Merging ") + name + QLatin1Char(' ');
                if (n % 7 == 0)
                    lines << QStringLiteral("Unable to Open ") + name + QStringLiteral(": ") +
                                 paths[n - 1];
                else if (group == 0 || n <= group)
                    for (int page = 1; page <= n % 3 + 1; ++page)
                        texts << QStringLiteral("Page %1").arg(page);
            }
            // A save line follows the last row of each group and the last row of the table. The
            // first row of row n's group is (n - 1) / 9 * 9 + 1 in whole numbers: row 18 gives 10,
            // row 40 gives 37.
            if ((group == 0 && n == 40) || (group > 0 && (n % group == 0 || n == 40)))
                lines << QStringLiteral("Saving  ") +
                             (group == 0
                                  ? QStringLiteral("r1.pdf")
                                  : QStringLiteral("r%1.pdf").arg((n - 1) / group * group + 1));
        }
        // The log has the newest line on top, so it is split and turned round to match the row
        // order. Skipping empty parts drops the piece after the final line break.
        QStringList logged = status.texttoadd().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        std::reverse(logged.begin(), logged.end());
        // The reason after the path is qpdf's own.
        for (qsizetype i = 0; i < std::min(logged.size(), lines.size()); ++i) {
            // The reason is cut off only when everything up to and including the path agrees, so a
            // wrong name or path still shows as a difference.
            if (lines[i].startsWith(QStringLiteral("Unable to Open ")) &&
                logged[i].startsWith(lines[i] + QStringLiteral(": ")))
                logged[i] = lines[i];
        }
        EXPECT_EQ(logged, lines);
        // For groups of nine the first output has 13 pages: rows 1 to 9 give 2+3+1+2+0+1+0+3+1,
        // with row 5 missing and row 7 damaged. It is an ASSERT because the loop below asks for
        // each of these pages by number.
        ASSERT_EQ(test::pdfPageCount(all), texts.size());
        for (qsizetype page = 0; page < texts.size(); ++page)
            EXPECT_EQ(test::pdfText(all, int(page) + 1), texts[page]) << page;
    }
}

// Both inputs open and merge; the failure comes when the output is saved. So the log has a line
// for each input, then the error with the system's reason, and no "Saving" line.
TEST(MergeJob, AnOutputTheDiskHasNoRoomForIsNamedAndNotLeftBehind)
{
    Inputs inputs;
    const JobTable table = tableOf({inputs.make(1), inputs.make(2)});
    JobStatus status;
    {
        // The block keeps the limit object alive for the merge alone, after the inputs have been
        // made and before the results are looked at.
        const test::FileSizeLimit limit(100);
        mergeAllInto(inputs, QStringLiteral("m.pdf"), table, status);
    }
    EXPECT_EQ(status.texttoadd(), QStringLiteral("Unable to Save m.pdf: ") +
                                      test::FileSizeLimit::reason() +
                                      QStringLiteral("\nMerging f2.pdf \nMerging f1.pdf \n"));
    // Lists folders and hidden entries too, so neither a partial output nor a temporary one can go
    // unnoticed.
    EXPECT_EQ(QDir(inputs.out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST(MergeJob, KeepsTheFirstFilesMetadataOrNoneAtAll)
{
    // The first file's strings go in as raw objects, numbered from 1 in list order, so "/Info 4 0
    // R" points at the fourth entry. Both files have a title, which shows whose title the output
    // took.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        Inputs inputs;
        // Plain-text strings, so the written bytes show whether they are still there.
        const QString first = test::makeRawPdf(
            inputs.dir.file(QStringLiteral("first.pdf")),
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> >>",
             "<< /Title (FirstSecretTitle) /Author (Ann) >>"},
            " /Info 4 0 R");
        const QString second = test::makeInfoPdf(inputs.dir.file(QStringLiteral("second.pdf")), 2,
                                                 {{"Title", QStringLiteral("SecondTitle")}});
        JobStatus status;
        const QString merged =
            mergeAllInto(inputs, QStringLiteral("m.pdf"), tableOf({first, second}), status, keep);
        EXPECT_EQ(test::pdfPageCount(merged), 3);
        EXPECT_EQ(test::pdfInfoField(merged, QStringLiteral("Title")),
                  keep ? QStringLiteral("FirstSecretTitle") : QString());
        EXPECT_EQ(test::pdfInfoField(merged, QStringLiteral("Author")),
                  keep ? QStringLiteral("Ann") : QString());
        // Written whole: no earlier revision holds the title either.
        QFile file(merged);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes.contains("FirstSecretTitle"), keep);
        // The second file's title must be absent in both rounds: metadata comes from the first
        // file or from none.
        EXPECT_FALSE(bytes.contains("SecondTitle"));
        // An incremental save would append another end marker after the first, so a count of 2
        // would mean that an older revision is still inside the file.
        EXPECT_EQ(bytes.count("%%EOF"), 1);
    }
}

// A PDF of two pages with one bookmark, `title`, to its second page.
QString bookmarkedPdf(const QString& path, const QByteArray& title)
{
    // References follow the position in this list: 5 0 R is the outline root and 6 0 R its one
    // bookmark, so inserting an object means renumbering the references. The title goes unescaped
    // into a PDF string in parentheses and must not hold an unbalanced parenthesis or a backslash.
    return test::makeRawPdf(
        path, {"<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
               "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> >>",
               "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>",
               "<< /Title (" + title + ") /Parent 5 0 R /Dest [4 0 R /Fit] >>"});
}

TEST(MergeJob, KeepsTheBookmarksOfTheFileTheOutputBeganWith)
{
    Inputs inputs;
    const QString first =
        bookmarkedPdf(inputs.dir.file(QStringLiteral("first.pdf")), "Chapter One");
    const QString second =
        bookmarkedPdf(inputs.dir.file(QStringLiteral("second.pdf")), "Chapter Two");
    JobStatus status;
    // The rows are in the reverse order of the variable names: the file with "Chapter Two" is
    // merged first, so its bookmark is the one to survive. Its two pages open the output, which
    // leaves the bookmark's target at page 2.
    const QString merged =
        mergeAllInto(inputs, QStringLiteral("m.pdf"), tableOf({second, first}), status);
    const platform::ProcessRunner::Result json = platform::ProcessRunner::run(
        platform::ToolLocator::qpdf(),
        {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"), merged});
    ASSERT_TRUE(json.ok());
    const QString text = QString::fromUtf8(json.standardOutput);
    EXPECT_TRUE(text.contains(QStringLiteral("\"title\": \"Chapter Two\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"destpageposfrom1\": 2")));
    EXPECT_FALSE(text.contains(QStringLiteral("Chapter One")));
}

// Where a reader takes each bookmark ("title:page") and each page's links ("page:target"),
// named destinations resolved, pages from 1; "nowhere" for one that leads nowhere.
QStringList bookmarksAndLinks(const QString& path)
{
    // Bookmarks come first, then links page by page, so a whole document compares against one flat
    // list.
    QStringList found;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // A file that will not load gives a word no expected list contains, so the comparison fails
    // with a readable message.
    if (!document)
        return {QStringLiteral("unreadable")};
    auto target = [](const Poppler::LinkDestination& destination) {
        return destination.pageNumber() > 0 ? QString::number(destination.pageNumber())
                                            : QStringLiteral("nowhere");
    };
    // Walks the top level of the outline only, which is enough here because the test files have no
    // nested bookmarks.
    for (const Poppler::OutlineItem& item : document->outline()) {
        const QSharedPointer<const Poppler::LinkDestination> destination = item.destination();
        found << item.name() + QLatin1Char(':') +
                     (destination ? target(*destination) : QStringLiteral("nowhere"));
    }
    for (int index = 0; index < document->numPages(); ++index) {
        std::unique_ptr<Poppler::Page> page = document->page(index);
        for (const std::unique_ptr<Poppler::Link>& link : page->links()) {
            // The cast gives null for a link that is not a GoTo, and such a link is reported as
            // that and not dropped.
            const auto* go = dynamic_cast<const Poppler::LinkGoto*>(link.get());
            found << QString::number(index + 1) + QLatin1Char(':') +
                         (go ? target(go->destination()) : QStringLiteral("not a GoTo"));
        }
    }
    return found;
}

TEST(MergeJob, KeepsTheNamedDestinationsOfEveryFileRenamingThoseTwoFilesShare)
{
    Inputs inputs;
    // Three pages, destinations in a name tree (ch1: page 3, shared: page 1, intro: page 2)
    // that its bookmarks and page 1's links name.
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >>";
    // Objects are numbered by their place in the list: 3 to 5 are pages, 6 to 9 the outline, 10
    // the name tree's leaf, 11 and 12 the links. The names are sorted, as a name tree requires.
    // Targets appear both as a bare array and as a dictionary with /D, and references both as
    // /Dest and as a GoTo action, so each form has to be carried over.
    const QString manual = test::makeRawPdf(
        inputs.dir.file(QStringLiteral("manual.pdf")),
        {"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /Names << /Dests << /Kids [10 0 R] >> >> "
         ">>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
         page + " /Annots [11 0 R 12 0 R] >>", page + " >>", page + " >>",
         "<< /Type /Outlines /First 7 0 R /Last 9 0 R /Count 3 >>",
         "<< /Title (Intro) /Parent 6 0 R /Next 8 0 R /Dest (intro) >>",
         "<< /Title (Chapter) /Parent 6 0 R /Prev 7 0 R /Next 9 0 R /A << /S /GoTo /D (ch1) >> >>",
         "<< /Title (Shared) /Parent 6 0 R /Prev 8 0 R /Dest (shared) >>",
         "<< /Limits [(ch1) (shared)] /Names [(ch1) [5 0 R /XYZ 0 100 0] (intro) [4 0 R /Fit]"
         " (shared) << /D [3 0 R /Fit] >>] >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest (ch1) >>",
         "<< /Type /Annot /Subtype /Link /Rect [60 0 110 50] /A << /S /GoTo /D (intro) >> >>"});
    // Two pages, destinations of the same names in the catalog's dictionary: shared is its
    // page 2, ch1 its page 1.
    const QString appendix = test::makeRawPdf(
        inputs.dir.file(QStringLiteral("appendix.pdf")),
        {"<< /Type /Catalog /Pages 2 0 R /Dests 7 0 R >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page + " /Annots [5 0 R] >>",
         page + " /Annots [6 0 R] >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest /shared >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /A << /S /GoTo /D /ch1 >> >>",
         "<< /shared [4 0 R /Fit] /ch1 [3 0 R /Fit] >>"});
    // The inputs are read first, so a mistake in the hand-written objects shows up here and is not
    // blamed on the merge.
    ASSERT_EQ(bookmarksAndLinks(manual),
              (QStringList{"Intro:2", "Chapter:3", "Shared:1", "1:3", "1:2"}));
    ASSERT_EQ(bookmarksAndLinks(appendix), (QStringList{"1:2", "2:1"}));
    JobStatus status;
    const QString merged =
        mergeAllInto(inputs, QStringLiteral("m.pdf"), tableOf({manual, appendix, manual}), status);
    // The manual fills pages 1 to 3, the appendix 4 and 5, and the second manual 6 to 8. The
    // appendix's link from its page 1 to its page 2 becomes 4:5, and the second manual's link to
    // its page 3 becomes 6:8. Bookmarks come from the first manual alone.
    EXPECT_EQ(bookmarksAndLinks(merged), (QStringList{"Intro:2", "Chapter:3", "Shared:1", "1:3",
                                                      "1:2", "4:5", "5:4", "6:8", "6:7"}));
    const platform::ProcessRunner::Result check = platform::ProcessRunner::run(
        platform::ToolLocator::qpdf(), {QStringLiteral("--check"), merged});
    EXPECT_TRUE(check.ok()) << check.standardOutput.toStdString();
    // One name tree, a second and third use of a name numbered.
    const platform::ProcessRunner::Result dests = platform::ProcessRunner::run(
        QStringLiteral("/usr/bin/pdfinfo"), {QStringLiteral("-dests"), merged});
    ASSERT_TRUE(dests.ok());
    QStringList names;
    // Takes the text after the first quotation mark and drops the closing one. Lines without a
    // quotation mark, such as a heading, are passed over.
    for (const QString& line : QString::fromUtf8(dests.standardOutput).split(u'\n'))
        if (const qsizetype quote = line.indexOf(u'"'); quote >= 0)
            names << line.mid(quote + 1).chopped(1);
    names.sort();
    // Eight names in all: three from the first manual, two from the appendix and three from the
    // second manual. The appendix has no intro, so that name gets no further than intro_2.
    EXPECT_EQ(names, (QStringList{"ch1", "ch1_2", "ch1_3", "intro", "intro_2", "shared", "shared_2",
                                  "shared_3"}));
}

TEST(MergeJob, OpensLockedInputsWithTheRowPasswordAndWritesInTheClear)
{
    Inputs inputs;
    // The locked copy keeps the two pages of its source, so a merge that opened it has 2 + 1
    // pages.
    const QString locked =
        test::makeLockedPdf(inputs.make(2), inputs.dir.file(QStringLiteral("locked.pdf")),
                            QStringLiteral("user"), QStringLiteral("owner"));
    JobTable table;
    // The password belongs to the row, so the open file in the next row can leave its own empty.
    table.appendRow({QStringLiteral("locked.pdf"), locked, QStringLiteral("user")});
    table.appendRow({QStringLiteral("f1.pdf"), inputs.make(1), QString()});
    JobStatus status;
    const QString merged = mergeAllInto(inputs, QStringLiteral("m.pdf"), table, status);
    EXPECT_EQ(test::pdfPageCount(merged), 3);
    EXPECT_TRUE(test::qpdfShowEncryption(merged).contains(QStringLiteral("File is not encrypted")));
}

TEST(MergeJob, WritesOnlyIntoTheSaveInFolder)
{
    const struct
    {
        const char* method;
        const char* name;  // the "Merge All" name, or the first row's name for groups
    } cases[] = {
        {"Merge All", "../escape.pdf"},
        {"Merge All", "ABSOLUTE"},
        {"Merge All", "sub/x.pdf"},
        {"Merge All", ".."},
        {"Merge Consecutive Files", "../escape.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Inputs inputs;
        // An existing PDF outside the save-in folder that an absolute name points at.
        const QString elsewhere = test::makePdf(inputs.dir.file(QStringLiteral("other.pdf")), 3);
        QString name = QString::fromLatin1(c.name);
        // The absolute path is known only once the temporary folder exists, so the table carries a
        // marker that is replaced here.
        if (name == QLatin1String("ABSOLUTE"))
            name = elsewhere;
        const QString input = inputs.make(1);
        JobTable table;
        table.appendRow({name, input, QString()});
        // The same name goes into the snapshot and the first row, so one expected message fits
        // both methods. The size of 2 matters for the consecutive groups.
        const MergeSnapshot snapshot{QString::fromLatin1(c.method), 2, name, inputs.out, false};
        JobStatus status;
        processmergepdfkit(snapshot, table, status);
        EXPECT_EQ(status.texttoadd(),
                  QStringLiteral("Unable to Save ") + name +
                      QStringLiteral(": the name is not a file name in the Save In Folder\n"));
        EXPECT_EQ(
            QDir(inputs.out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        // "../escape.pdf" seen from the output folder would land right here. Only files are
        // listed, so the input and output folders do not count.
        EXPECT_EQ(QDir(inputs.dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"other.pdf"});
        // The input has one page, so a replaced other.pdf would show 1 instead of 3.
        EXPECT_EQ(test::pdfPageCount(elsewhere), 3);
    }
}

TEST(MergeJob, NeverReplacesAListedInputAndNamesASecondOutputNew)
{
    Inputs inputs;
    // Two first rows of one name from different folders, then a group whose output would
    // be its own first input.
    const QString a = inputs.make(1, QStringLiteral("x"));
    const QString b = inputs.make(2, QStringLiteral("x"));
    const QString c = inputs.make(1, QStringLiteral("y"));
    const QString d = inputs.make(3, QStringLiteral("y"));
    QDir().mkpath(inputs.out);
    const QString e = test::makePdf(QDir(inputs.out).filePath(QStringLiteral("own.pdf")), 1);
    const QString f = inputs.make(4, QStringLiteral("y"));
    JobStatus status;
    // Groups of two: a and b give f1.pdf with 1+2 = 3 pages, and c and d give 1+3 = 4 pages under
    // f1_new.pdf because the first name is already used in this run. The group of e and f would be
    // named own.pdf, which is e itself, so it is skipped.
    processmergepdfkit(consecutive(inputs.out, 2), tableOf({a, b, c, d, e, f}), status);
    EXPECT_EQ(test::pdfPageCount(QDir(inputs.out).filePath(QStringLiteral("f1.pdf"))), 3);
    EXPECT_EQ(test::pdfPageCount(QDir(inputs.out).filePath(QStringLiteral("f1_new.pdf"))), 4);
    EXPECT_EQ(test::pdfPageCount(e), 1);
    // The last group's line is on top of the log, so checking the start is enough.
    EXPECT_TRUE(status.texttoadd().startsWith(
        QStringLiteral("Skipping own.pdf as the merged file would replace a listed file.\n")));
}

}  // namespace
}  // namespace qrvn
