// Output naming: extension, name, folder and page ordinal of every page, and the rules that
// keep outputs inside the save-in folder and off the run's own inputs.
#include "engine/stages/NamePattern.h"
#include "engine/stages/PageStages.h"
#include "mainwindow/OutputModes.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace qrvn {
namespace {

using test::TempDir;

// Builds a job table row with just the cells that naming reads here. Unless a test gives a base
// folder, the row carries the marker for a file that was added by itself.
QStringList jobRow(const QString& fileName, const QString& pageCount, const QString& folder,
                   const QString& baseFolder = JobTable::NoBaseFolder)
{
    QStringList cells;
    // The list needs its full width first, because assigning through an index beyond its end is
    // invalid.
    for (int c = 0; c < JobTable::ConversionColumns; ++c)
        cells.append(QString());
    cells[JobTable::FileName] = fileName;
    cells[JobTable::PageCount] = pageCount;
    cells[JobTable::Folder] = folder;
    cells[JobTable::BaseFolder] = baseFolder;
    return cells;
}

// One run's worth of naming inputs; the test fills the snapshot and the table, then names
// pages in the driver's order.
struct NamingRun
{
    ConversionSnapshot snapshot;
    JobTable table;
    JobStatus status;
    EngineEnvironment env;
    // Kept between calls of name(), so page ordinals can run on from page to page. A test that
    // needs a clean start creates a new NamingRun.
    RunState state;

    NamingRun()
    {
        // Defaults for the tests that set no pattern of their own; a padding of 1 adds no zeros.
        snapshot.msinglenameformat = QStringLiteral("{filename} {pageno}");
        snapshot.mzeropadding = 1;
    }

    // Names one page of a row that must already be in the table. position is the page's place
    // among the pages listed for the input, and pageNumber is its number within the input: if only
    // page 4 is listed, they are 1 and 4.
    PageState name(qint64 row, qint64 position, qint64 pageNumber, bool colour = false)
    {
        InputState input;
        input.row = row;
        input.fileName = table.cell(row, JobTable::FileName);
        input.folderPath = table.cell(row, JobTable::Folder);
        PageState page;
        page.position = position;
        page.pageNumber = pageNumber;
        page.ispdfcolor = colour;
        // Runs on every call, after the test has filled the snapshot, so that nameOutput sees the
        // settings as they stand now.
        parseChoices(snapshot);
        const RunContext run{snapshot, table, status, env};
        nameOutput(run, input, page, state);
        return page;
    }
};

// Every page lands inside the save-in folder, under a name that is one path component.
void expectInsideSaveIn(const PageState& page, const QString& savein)
{
    EXPECT_FALSE(page.outputName.contains(QLatin1Char('/')));
    EXPECT_FALSE(page.outputName.contains(QChar(u'\0')));
    EXPECT_NE(page.outputName, QStringLiteral("."));
    EXPECT_NE(page.outputName, QStringLiteral(".."));
    EXPECT_FALSE(page.outputName.isEmpty());
    // cleanPath resolves "." and ".." in the text alone, so a name that climbed out would show up
    // here as a path with another beginning. Links are not followed.
    const QString target =
        QDir::cleanPath(QFileInfo(page.outputFolder + '/' + page.outputName).absoluteFilePath());
    // The slash is added after cleaning, so a save-in folder given as "out/" still ends in just
    // one. Without it, a sibling such as "out2" would pass as being inside "out".
    const QString root = QDir::cleanPath(QFileInfo(savein).absoluteFilePath()) + '/';
    EXPECT_TRUE(target.startsWith(root)) << target.toStdString();
}

TEST(OutputNameText, PadExpandAndSanitise)
{
    // The second argument is a minimum width: 0 and 1 both leave a single digit alone, and a
    // number wider than the padding keeps its digits.
    EXPECT_EQ(padNumber(3, 2), "03");
    EXPECT_EQ(padNumber(7, 1), "7");
    EXPECT_EQ(padNumber(7, 0), "7");
    EXPECT_EQ(padNumber(1234, 3), "1234");
    EXPECT_EQ(padNumber(5, 20), "00000000000000000005");

    EXPECT_EQ(expandNamePattern("{Filename} Page {PageNo}", "scan", 3, 1, 2), "scan Page 03");
    EXPECT_EQ(expandNamePattern("{filename}_{pageno}", "scan", 3, 1, 2), "scan_03");
    // Shows the order of the arguments: page number 9, running number 2, width 3. Both numbers are
    // padded to the same width, and tokens match in any case.
    EXPECT_EQ(expandNamePattern("{RUNNINGNO}-{PageNo}-{runningno}", "s", 9, 2, 3), "002-009-002");
    // A token inside the file name is expanded too, so the name has to be put in before the page
    // number is replaced.
    EXPECT_EQ(expandNamePattern("{Filename} {PageNo}", "x{PageNo}", 2, 1, 1), "x2 2");

    EXPECT_EQ(baseNameOf("scan.tif"), "scan");
    // Just the last extension goes, even when the one before it is the same in another case.
    EXPECT_EQ(baseNameOf("scan.TIF.tif"), "scan.TIF");
    EXPECT_EQ(baseNameOf("noext"), "noext");

    EXPECT_EQ(safePathComponent("a/b"), "a_b");
    // Slashes and NULs become underscores one for one, while leading dots may stay, since without
    // a slash they no longer lead to a parent folder.
    EXPECT_EQ(safePathComponent("../x"), ".._x");
    EXPECT_EQ(safePathComponent(QString("a") + QChar(u'\0') + "b"), "a_b");
    // A name that is exactly "." or ".." would still mean a folder, so its dots are replaced as
    // well. An empty name becomes "_", and "...x" is an ordinary name.
    EXPECT_EQ(safePathComponent(".."), "__");
    EXPECT_EQ(safePathComponent("."), "_");
    EXPECT_EQ(safePathComponent(""), "_");
    EXPECT_EQ(safePathComponent("...x"), "...x");

    // The suffix goes in front of the extension so that the file type is kept, or at the end when
    // there is none.
    EXPECT_EQ(withNewSuffix("a.tif"), "a_new.tif");
    EXPECT_EQ(withNewSuffix("a"), "a_new");
}

struct ExtensionCase
{
    const char* label;
    QString mode;
    bool colour;
    // In the custom mode a colour page takes its format from cformat and any other page from
    // bformat; the cases in other modes leave both empty.
    const char* cformat;
    const char* bformat;
    const char* extension;
    bool multipage;
    PageWriterKind writer;
};

TEST(OutputNaming, ExtensionMultipageFlagAndWriterByMode)
{
    using namespace outputmode;
    using W = PageWriterKind;
    // A custom format that is not recognised gives no extension and no writer, whereas an empty
    // mode falls back to a multipage TIFF. Mode and format texts are matched without regard to
    // case.
    const ExtensionCase cases[] = {
        {"jpeg", SinglePageJpeg, false, "", "", ".JPG", false, W::Jpeg},
        {"png", SinglePagePng, false, "", "", ".PNG", false, W::Png},
        {"heic", SinglePageHeic, false, "", "", ".HEIC", false, W::Heic},
        {"single tiff", SinglePageTiff, false, "", "", ".TIF", false, W::Tiff},
        {"mode in other case", SinglePageJpeg.toUpper(), false, "", "", ".JPG", false, W::Jpeg},
        {"custom colour page", CustomPageFormat, true, "PNG", "TIFF", ".PNG", false, W::Png},
        {"custom gray page", CustomPageFormat, false, "PNG", "TIFF", ".TIF", false, W::Tiff},
        {"custom jpeg", CustomPageFormat, false, "PNG", "jpeg", ".JPG", false, W::Jpeg},
        {"custom unknown format", CustomPageFormat, false, "PNG", "GIF", "", false, W::None},
        {"text", TextFiles, false, "", "", ".TXT", false, W::Text},
        {"merge", MergeMultipageTiff, false, "", "", ".TIF", true, W::Multipage},
        {"one file one tiff", OneFileOneMultipageTiff, false, "", "", ".TIF", true, W::Multipage},
        {"no mode", "", false, "", "", ".TIF", true, W::Multipage},
    };
    TempDir dir;
    for (const ExtensionCase& c : cases) {
        SCOPED_TRACE(c.label);
        NamingRun run;
        run.snapshot.mimageformat = c.mode;
        run.snapshot.msavein = dir.path();
        run.snapshot.mmultitiffilename = "Combine.tif";
        run.snapshot.cformat = c.cformat;
        run.snapshot.bformat = c.bformat;
        run.table.appendRow(jobRow("scan.pdf", "1", dir.file("in")));
        const PageState page = run.name(0, 1, 1, c.colour);
        EXPECT_EQ(page.extension, c.extension);
        EXPECT_EQ(page.multipagetiff, c.multipage);
        // The flag has to be set on the run's state as well as on the page.
        EXPECT_EQ(run.state.multipagetiff, c.multipage);
        EXPECT_EQ(page.writer, c.writer);
    }
}

struct NameCase
{
    const char* label;
    QString mode;
    const char* fileName;
    // Text, as in the table cell. 1, 0 and "abc" all lead to the plain base name without the
    // pattern.
    const char* pageCount;
    const char* pattern;
    qint64 padding;
    qint64 pageNumber;
    qint64 position;
    const char* expected;
};

TEST(OutputNaming, NamesByModeAndPattern)
{
    using namespace outputmode;
    const char* worked = "{Filename} Page {PageNo}";
    // With padding 2, page 3 of "scan.tif" turns the worked pattern into "scan Page 03" and then
    // adds ".JPG". {RunningNo} follows position instead: page 4 in second place gives "02". The
    // page count is that of the whole input, so a single listed page out of ten still uses the
    // pattern. The multipage and text modes name one file per input and ignore the pattern.
    const NameCase cases[] = {
        {"worked example, first page", SinglePageJpeg, "scan.tif", "12", worked, 2, 3, 1,
         "scan Page 03.JPG"},
        {"worked example, last page", SinglePageJpeg, "scan.tif", "12", worked, 2, 5, 3,
         "scan Page 05.JPG"},
        {"running number", SinglePageJpeg, "scan.tif", "12", "{Filename}-{RunningNo}", 2, 4, 2,
         "scan-02.JPG"},
        {"one-page input ignores the pattern", SinglePageJpeg, "photo.png", "1", worked, 2, 1, 1,
         "photo.JPG"},
        {"page count 0", SinglePagePng, "photo.png", "0", worked, 2, 1, 1, "photo.PNG"},
        {"page count not a number", SinglePagePng, "photo.png", "abc", worked, 2, 1, 1,
         "photo.PNG"},
        {"only page 4 of ten listed", SinglePageTiff, "scan.tif", "10", worked, 2, 4, 1,
         "scan Page 04.TIF"},
        {"padding 1 adds no zeros", SinglePageHeic, "scan.tif", "12", "{Filename} {PageNo}", 1, 7,
         1, "scan 7.HEIC"},
        {"a number is never cut", SinglePageJpeg, "scan.tif", "2000", "{Filename} {PageNo}", 3,
         1234, 1, "scan 1234.JPG"},
        {"tokens in lower case", SinglePageJpeg, "scan.tif", "12", "{filename}_{pageno}", 2, 3, 1,
         "scan_03.JPG"},
        {"file name holding a token", SinglePageJpeg, "x{PageNo}.tif", "5", "{Filename} {PageNo}",
         1, 2, 1, "x2 2.JPG"},
        {"one multipage file per input", OneFileOneMultipageTiff, "scan.tif", "12", worked, 2, 3, 1,
         "scan.TIF"},
        {"text file per input", TextFiles, "scan.pdf", "12", worked, 2, 3, 1, "scan.TXT"},
        {"custom format without extension", CustomPageFormat, "scan.pdf", "12", worked, 2, 3, 1,
         "scan Page 03"},
        {"last extension only", SinglePageJpeg, "scan.v2.tif", "1", worked, 2, 1, 1, "scan.v2.JPG"},
    };
    TempDir dir;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        NamingRun run;
        run.snapshot.mimageformat = c.mode;
        run.snapshot.msavein = dir.file("out");
        run.snapshot.msinglenameformat = c.pattern;
        run.snapshot.mzeropadding = c.padding;
        // GIF is not a format the custom mode knows, so its case ends without an extension; the
        // cases in other modes are not affected.
        run.snapshot.cformat = "GIF";
        run.snapshot.bformat = "GIF";
        run.table.appendRow(jobRow(c.fileName, c.pageCount, dir.file("in")));
        const PageState page = run.name(0, c.position, c.pageNumber);
        EXPECT_EQ(page.outputName, c.expected);
        EXPECT_EQ(page.outputFolder, dir.file("out"));
    }
}

struct MergeCase
{
    const char* label;
    // Put into the run's state by the test before naming starts; it leads to the "n_" prefix.
    bool collision;
    bool useFirstName;
    const char* combineName;
    const char* firstInput;
    bool saveInInputFolder;
    const char* expected;
};

TEST(OutputNaming, MergedFileName)
{
    // With the first input's name, "a.TIF" is cut to "a" and given ".tif". Saved beside that
    // input, "a.tif" would differ from it only in case, so it becomes "a_new.tif". A typed name
    // keeps a TIFF extension as written, loses others, even two in a row as in "report.pdf.PDF",
    // and falls back to Combine.tif when empty.
    const MergeCase cases[] = {
        {"combine name", false, false, "Combine.tif", "scan.tif", false, "Combine.tif"},
        {"an input is named like the merged file", true, false, "combine.TIF", "Combine.tif", false,
         "n_combine.TIF"},
        {"first input's name", false, true, "Combine.tif", "a.TIF", false, "a.tif"},
        {"first input's name with collision", true, true, "Combine.tif", "a.TIF", false, "n_a.tif"},
        {"first input's name beside that input", false, true, "Combine.tif", "a.TIF", true,
         "a_new.tif"},
        // The merged file is a TIFF whatever the field says.
        {"a PDF name", false, false, "report.pdf", "scan.tif", false, "report.tif"},
        {"a PDF name, twice", false, false, "report.pdf.PDF", "scan.tif", false, "report.tif"},
        {"a JPEG name", false, false, "photo.JPG", "scan.tif", false, "photo.tif"},
        {"no extension", false, false, "notes", "scan.tif", false, "notes.tif"},
        {"a TIFF extension in capitals", false, false, "Scan.TIFF", "scan.tif", false, "Scan.TIFF"},
        {"no name", false, false, "", "scan.tif", false, "Combine.tif"},
        {"no name beside an input named like it", true, false, "", "Combine.tif", false,
         "n_Combine.tif"},
    };
    TempDir dir;
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.label);
        NamingRun run;
        run.snapshot.mimageformat = outputmode::MergeMultipageTiff;
        run.snapshot.msavein = c.saveInInputFolder ? dir.file("in") : dir.file("out");
        run.snapshot.mmultitiffilename = c.combineName;
        run.snapshot.musefirstname = c.useFirstName;
        run.state.collision = c.collision;
        run.table.appendRow(jobRow(c.firstInput, "3", dir.file("in")));
        // The second input has another name and folder, so a page of row 1 fails the check if
        // naming looks at its own input instead of the first one.
        run.table.appendRow(jobRow("other.pdf", "2", dir.file("elsewhere")));
        // Every page of every input goes to the same file.
        for (const PageState& page : {run.name(0, 1, 1), run.name(0, 2, 2), run.name(1, 1, 1)}) {
            EXPECT_EQ(page.outputName, c.expected);
            EXPECT_EQ(page.outputFolder, run.snapshot.msavein);
            EXPECT_TRUE(page.multipagetiff);
        }
    }
}

struct FolderCase
{
    const char* label;
    QString mode;
    bool keepTree;
    bool oneFolder;
    const char* fileName;
    const char* folder;      // below the test's root
    const char* baseFolder;  // below the root, or the no-base marker as typed
    const char* expected;    // below the root
    bool logs;               // a folder outside the save-in folder is reported
};

TEST(OutputNaming, FoldersByKeepTreeAndOneFolderPerInput)
{
    using namespace outputmode;
    // A kept tree appends the part of the input folder below its base folder: "in/a/b" under "in"
    // gives "out/a/b". An own folder comes after that and is named after the file without its last
    // extension, so "...tif" yields ".." and then "__". "in/../../etc" starts with the base folder
    // as text but leads out of it, so it falls back to the save-in folder and is logged.
    const FolderCase cases[] = {
        {"plain", SinglePageJpeg, false, false, "s.tif", "in/a/b", "in", "out/", false},
        {"kept tree", SinglePageJpeg, true, false, "s.tif", "in/a/b", "in", "out/a/b", false},
        {"kept tree, file in the base folder", SinglePageJpeg, true, false, "s.tif", "in", "in",
         "out/", false},
        {"kept tree, base folder in other case", SinglePageJpeg, true, false, "s.tif", "in/a", "IN",
         "out/a", false},
        {"file added by itself", SinglePageJpeg, true, false, "s.tif", "in/a", "^N..A^", "out/",
         false},
        {"file added by itself, spaced marker", SinglePageJpeg, true, false, "s.tif", "in/a",
         "  ^n..a^ ", "out/", false},
        {"one folder per input", SinglePageJpeg, false, true, "report.pdf", "in", "in",
         "out/report", false},
        {"one folder per input, same base name", SinglePagePng, false, true, "report.tif", "in",
         "in", "out/report", false},
        {"one folder per input in the text mode", TextFiles, false, true, "report.pdf", "in", "in",
         "out/report", false},
        {"no own folder in a multipage mode", OneFileOneMultipageTiff, false, true, "report.pdf",
         "in", "in", "out/", false},
        {"no own folder when merging", MergeMultipageTiff, true, true, "report.pdf", "in", "in",
         "out/", false},
        {"kept tree and own folder", SinglePageJpeg, true, true, "report.pdf", "in/a", "in",
         "out/a/report", false},
        // A kept folder must stay under the save-in folder.
        {"input not under its base folder", SinglePageJpeg, true, false, "s.tif", "other/a", "in",
         "out/", true},
        {"dot-dot in the input folder", SinglePageJpeg, true, false, "s.tif", "in/../../etc", "in",
         "out/", true},
        {"own folder named dot-dot", SinglePageJpeg, false, true, "...tif", "in", "in", "out/__",
         false},
        {"own folder from a name with slashes", SinglePageJpeg, false, true, "../../x.tif", "in",
         "in", "out/.._.._x", false},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const QString root = dir.path() + '/';
        auto below = [&](const char* p) { return root + p; };
        ASSERT_TRUE(QDir().mkpath(dir.file("out")));
        NamingRun run;
        run.snapshot.mimageformat = c.mode;
        // The trailing slash is deliberate input: where nothing is appended, the expected folder
        // is "out/" with the slash kept.
        run.snapshot.msavein = below("out/");
        run.snapshot.mmultitiffilename = "Combine.tif";
        run.snapshot.mkeeptree = c.keepTree;
        run.snapshot.monefileonefolder = c.oneFolder;
        // A cell with "^" is a marker and goes into the table as typed; prefixed with the root it
        // would turn into an ordinary path and no longer be recognised.
        const QString base =
            QString(c.baseFolder).contains(QLatin1String("^")) ? c.baseFolder : below(c.baseFolder);
        run.table.appendRow(jobRow(c.fileName, "1", below(c.folder), base));
        const PageState page = run.name(0, 1, 1);
        EXPECT_EQ(page.outputFolder, below(c.expected));
        // The test creates only "out", so folders such as "out/a/report" have to be made while the
        // page is being named.
        EXPECT_TRUE(QFileInfo(page.outputFolder).isDir());
        EXPECT_EQ(run.status.texttoadd().contains(QLatin1String("outside the save-in folder")),
                  c.logs)
            << run.status.texttoadd().toStdString();
        expectInsideSaveIn(page, run.snapshot.msavein);
    }
}

struct NewFileCase
{
    const char* label;
    QString mode;
    std::vector<const char*> inputs;  // all in "in"; the first is named
    const char* savein;               // below the root
    bool keepTree;
    const char* expected;
    const char* second;  // the name of the second input's page, when there is one
};

TEST(OutputNaming, OutputNeverReplacesAnInput)
{
    using namespace outputmode;
    // "scan.tif" saved as TIFF would be "scan.TIF", the same name apart from case, so it becomes
    // "scan_new.TIF". When "Scan_New.tif" is an input too, the suffix is added once more. The
    // check covers the other inputs of the run, not just the page's own, but files written earlier
    // are no obstacle: two reports may both be "report.JPG".
    const NewFileCase cases[] = {
        {"kept tree onto the base folder",
         SinglePageTiff,
         {"scan.tif"},
         "in/",
         true,
         "scan_new.TIF",
         nullptr},
        {"save-in is the input folder",
         SinglePageTiff,
         {"scan.tif"},
         "in",
         false,
         "scan_new.TIF",
         nullptr},
        {"another input of the run",
         SinglePageJpeg,
         {"a.png", "a.jpg"},
         "in",
         false,
         "a_new.JPG",
         "a_new.JPG"},
        {"the _new name is an input too",
         SinglePageTiff,
         {"scan.tif", "Scan_New.tif"},
         "in",
         false,
         "scan_new_new.TIF",
         "Scan_New_new.TIF"},
        {"save-in reached through a link",
         SinglePageTiff,
         {"scan.tif"},
         "link",
         false,
         "scan_new.TIF",
         nullptr},
        {"one multipage file per input",
         OneFileOneMultipageTiff,
         {"scan.TIF"},
         "in",
         false,
         "scan_new.TIF",
         nullptr},
        {"no input in the way", SinglePageTiff, {"scan.tif"}, "out", false, "scan.TIF", nullptr},
        {"an earlier output may be replaced",
         SinglePageJpeg,
         {"report.pdf", "report.tif"},
         "out",
         false,
         "report.JPG",
         "report.JPG"},
    };
    for (const NewFileCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const QString in = dir.file("in");
        ASSERT_TRUE(QDir().mkpath(in));
        ASSERT_TRUE(QDir().mkpath(dir.file("out")));
        // "link" leads to the input folder, so a clash is only found if folders are compared by
        // where they lead, not by their paths as text.
        ASSERT_TRUE(QFile::link(in, dir.file("link")));
        NamingRun run;
        run.snapshot.mimageformat = c.mode;
        run.snapshot.msavein = dir.file(c.savein);
        run.snapshot.mkeeptree = c.keepTree;
        for (const char* name : c.inputs) {
            test::writeFile(in + '/' + name, "x");
            // The base folder is the input folder itself, so a kept tree adds nothing and the
            // output lands right in the save-in folder.
            run.table.appendRow(jobRow(name, "1", in, in));
        }
        EXPECT_EQ(run.name(0, 1, 1).outputName, c.expected);
        // A null second name means that the case checks the first input only.
        if (c.second) {
            EXPECT_EQ(run.name(1, 1, 1).outputName, c.second);
        }
    }
}

struct OrdinalCase
{
    const char* label;
    QString mode;
    std::vector<std::pair<qint64, qint64>> pages;  // (row, position) in the driver's order
    std::vector<qint64> expected;
};

TEST(OutputNaming, OutputPageOrdinal)
{
    using namespace outputmode;
    // The ordinal is the page's place within its output file. With one file per page it stays 1;
    // with a file per input it restarts when the row changes, even if the new row begins at
    // position 2 because its first page was skipped. Merging gives one file, so the count runs on
    // from 2 to 3 at the second input.
    const OrdinalCase cases[] = {
        {"one file per page", SinglePageJpeg, {{0, 1}, {0, 2}, {1, 1}}, {1, 1, 1}},
        {"restarts with every input",
         OneFileOneMultipageTiff,
         {{0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}},
         {1, 2, 3, 1, 2}},
        {"text files restart too", TextFiles, {{0, 1}, {0, 2}, {1, 1}}, {1, 2, 1}},
        {"first listed page skipped",
         OneFileOneMultipageTiff,
         {{0, 1}, {0, 2}, {1, 2}, {1, 3}},
         {1, 2, 1, 2}},
        {"runs on across inputs when merging",
         MergeMultipageTiff,
         {{0, 1}, {0, 2}, {1, 1}, {1, 2}},
         {1, 2, 3, 4}},
    };
    TempDir dir;
    for (const OrdinalCase& c : cases) {
        SCOPED_TRACE(c.label);
        NamingRun run;
        run.snapshot.mimageformat = c.mode;
        run.snapshot.msavein = dir.path();
        run.snapshot.mmultitiffilename = "Combine.tif";
        run.table.appendRow(jobRow("a.pdf", "3", dir.file("in")));
        run.table.appendRow(jobRow("b.pdf", "3", dir.file("in")));
        std::vector<qint64> ordinals;
        // The pages go through one run in the order listed, since each ordinal depends on the
        // pages named before it. The position also serves as the page number.
        for (const auto& [row, position] : c.pages)
            ordinals.push_back(run.name(row, position, position).ordinal);
        EXPECT_EQ(ordinals, c.expected);
    }
}

struct SafetyCase
{
    const char* label;
    QString mode;
    QString pattern;
    QString combineName;
    const char* fileName;
    const char* pageCount;
    const char* expected;
};

TEST(OutputNaming, NamesStayOnePathComponent)
{
    using namespace outputmode;
    // Built from a QChar because a NUL inside a string literal would end the text when it is
    // converted to a QString.
    const QString nul = QString(QChar(u'\0'));
    // For page 2, "/etc/{Filename} {PageNo}" expands to "/etc/s 2" and is cleaned to "_etc_s 2"
    // before ".PNG" is added. Cleaning after expansion also covers slashes that come from the file
    // name. The input named ".." loses everything from its last dot, which leaves "." and then
    // "_".
    const SafetyCase cases[] = {
        {"dot-dot in the pattern", SinglePageJpeg, "../x {PageNo}", "", "s.tif", "3", ".._x 2.JPG"},
        {"slash in the pattern", SinglePageJpeg, "a/b {PageNo}", "", "s.tif", "3", "a_b 2.JPG"},
        {"absolute pattern", SinglePagePng, "/etc/{Filename} {PageNo}", "", "s.tif", "3",
         "_etc_s 2.PNG"},
        {"NUL in the pattern", SinglePageJpeg, "a" + nul + "b {PageNo}", "", "s.tif", "3",
         "a_b 2.JPG"},
        {"merged name dot-dot", MergeMultipageTiff, "", "..", "s.tif", "3", "__.tif"},
        {"merged name climbing out", MergeMultipageTiff, "", "../../evil.tif", "s.tif", "3",
         ".._.._evil.tif"},
        {"merged name with NUL", MergeMultipageTiff, "", "a" + nul + "b.tif", "s.tif", "3",
         "a_b.tif"},
        {"file name dot-dot, no extension", CustomPageFormat, "", "", "..", "1", "_"},
        {"file name with slashes", SinglePageJpeg, "", "", "../../x.tif", "1", ".._.._x.JPG"},
    };
    for (const SafetyCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        NamingRun run;
        run.snapshot.mimageformat = c.mode;
        run.snapshot.msavein = dir.file("out");
        run.snapshot.msinglenameformat = c.pattern;
        run.snapshot.mmultitiffilename = c.combineName;
        // Makes the custom mode add no extension, so the cleaned name has to stand on its own
        // there.
        run.snapshot.bformat = "GIF";
        run.table.appendRow(jobRow(c.fileName, c.pageCount, dir.file("in")));
        // Position 1 with page number 2, so the 2 in the expected names can only come from
        // {PageNo}.
        const PageState page = run.name(0, 1, 2);
        EXPECT_EQ(page.outputName, c.expected);
        expectInsideSaveIn(page, run.snapshot.msavein);
    }
}

TEST(OutputNaming, FolderThatCannotBeCreatedIsLogged)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("out")));
    // "in/a/b" below "in" asks for "out/a/b", which cannot be made while "out/a" is a regular
    // file.
    test::writeFile(dir.file("out/a"), "a file where a folder should go");
    NamingRun run;
    run.snapshot.mimageformat = outputmode::SinglePageJpeg;
    run.snapshot.msavein = dir.file("out");
    run.snapshot.mkeeptree = true;
    run.table.appendRow(jobRow("s.tif", "1", dir.file("in/a/b"), dir.file("in")));

    // Declared outside the macro, which puts its statement in a block of its own, so that the page
    // can be checked afterwards.
    PageState page;
    EXPECT_NO_THROW(page = run.name(0, 1, 1));
    // A failed folder does not stop the naming: folder and name are still filled in as if it
    // existed, and the failure shows only in the status text.
    EXPECT_EQ(page.outputFolder, dir.file("out/a/b"));
    EXPECT_EQ(page.outputName, "s.JPG");
    // Only the start of the message is compared, so whatever follows the folder path is left open.
    EXPECT_TRUE(run.status.texttoadd().startsWith("Unable to Create Folder " + dir.file("out/a/b")))
        << run.status.texttoadd().toStdString();
}

}  // namespace
}  // namespace qrvn
