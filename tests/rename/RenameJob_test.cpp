/*
 * Runs renames, CSV imports and CSV exports on real files in temporary folders, then checks what
 * is on disk, what the status text says and what the window's controls show. The first tests drive
 * the rename job alone, with rows of old name, new name and path. The page tests share a fixture
 * in which a controller and its file list work on the main window's control model, so a test sets
 * controls, acts, and reads the outcome from the same controls. Status text puts the newest line
 * first, so expected texts read backwards in time.
 */
#include "rename/RenameController.h"
#include "rename/RenameJob.h"

#include "jobs/JobStatus.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace qrvn {
namespace {

namespace cn = controlname;
using test::TempDir;

// A fixed time well in the past, so a file whose modification time was touched by a rename stands
// out.
const QDateTime Old(QDate(2001, 2, 3), QTime(4, 5, 6));

// The file's own name is part of its contents, so after a rename the contents still tell which
// file it was: "a.txt" holds "xa.txt".
QString makeFile(const TempDir& dir, const QString& name, const QByteArray& bytes = "x")
{
    const QString path = test::writeFile(dir.file(name), bytes + name.toUtf8());
    QFile file(path);
    // The time can only be set through an open file, and this mode does not empty it as plain
    // writing would. The time is set after the contents, because writing would change it again.
    file.open(QIODevice::ReadWrite);
    file.setFileTime(Old, QFileDevice::FileModificationTime);
    return path;
}

// An unreadable file looks the same as an empty one here, so the callers compare with contents
// that are not empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const TempDir& dir)
{
    // System entries take in links whose target is gone, and hidden ones any dot file left behind
    // by a save. Subfolders are not listed. Sorting by name makes the list comparable.
    return QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

TEST(RenameJob, RenamesInPlaceAndRefusesWhatIsUnsafe)
{
    TempDir dir;
    const QString a = makeFile(dir, "a.txt");
    const QString b = makeFile(dir, "b.txt");
    makeFile(dir, "taken.txt");
    const QString c = makeFile(dir, "c.txt");
    const QString d = makeFile(dir, "d.txt");
    const QString e = makeFile(dir, "e.txt");
    const QString same = makeFile(dir, "same.txt");
    const QString target = makeFile(dir, "target.txt");
    const QString hard = makeFile(dir, "hard.txt");
    // Makes two names for one file. The system's rename() reports success for such a pair and does
    // nothing, so the job has to notice the taken name itself.
    ASSERT_EQ(::link(QFile::encodeName(hard).constData(),
                     QFile::encodeName(dir.file("hard2.txt")).constData()),
              0);
    const QString link = dir.file("link.txt");
    // The target is a bare name, so it is looked up in the link's own folder and still resolves
    // after the link is renamed there.
    ASSERT_TRUE(QFile::link("target.txt", link));
    // The rows run in order. The ninth finds b2.txt only because the second has just made it. The
    // tenth names a.txt, which the first has already moved away, and is refused for its long name
    // before its absence is noticed.
    const std::vector<RenameJobRow> rows{
        {"a.txt", "A renamed.txt", a},
        {"b.txt", "b2.txt", b},
        {"c.txt", "taken.txt", c},
        {"d.txt", "sub/d.txt", d},
        {"e.txt", "..", e},
        {"gone.txt", "x.txt", dir.file("gone.txt")},
        {"same.txt", "same.txt", same},
        {"link.txt", "link2.txt", link},
        {"b2.txt", "b2.txt", dir.file("b2.txt")},
        {"a.txt", QString(300, 'n'), a},
        {"hard.txt", "hard2.txt", hard},
    };
    JobStatus status;
    // Counts the rows that were refused. Of eleven, five go through (a, b, same, link and b2, two
    // of them keeping their name) and six are reported.
    EXPECT_EQ(RenameJob(rows, status).DoNameChange(), 6);
    // Refused rows move the progress on as well, so it ends at the number of rows.
    EXPECT_EQ(status.nowvalue(), qint64(rows.size()));

    EXPECT_EQ(entries(dir),
              (QStringList{"A renamed.txt", "b2.txt", "c.txt", "d.txt", "e.txt", "hard.txt",
                           "hard2.txt", "link2.txt", "same.txt", "taken.txt", "target.txt"}));
    // Nothing replaced: the taken name keeps its own file.
    EXPECT_EQ(contents(dir.file("taken.txt")), "xtaken.txt");
    EXPECT_EQ(contents(dir.file("A renamed.txt")), "xa.txt");
    // The link itself got the new name and still points where it did.
    const QFileInfo renamedLink(dir.file("link2.txt"));
    EXPECT_TRUE(renamedLink.isSymLink());
    // The link's target is reported as an absolute path, which is why it is compared with the full
    // path of target.txt.
    EXPECT_EQ(renamedLink.symLinkTarget(), target);
    for (const char* name : {"A renamed.txt", "b2.txt", "same.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(QFileInfo(dir.file(name)).lastModified(), Old);
    }
    // One line for each refusal, the last row's first. Rows whose new name equals the old one add
    // nothing.
    EXPECT_EQ(status.texttoadd(),
              hard + " was not renamed: a file named hard2.txt is already in its folder\n" + a +
                  " was not renamed: the new name is longer than 255 bytes\n" +
                  dir.file("gone.txt") + " was not renamed: it is no longer in its folder\n" + e +
                  " was not renamed: the new name \"..\" is not a single file name\n" + d +
                  " was not renamed: the new name \"sub/d.txt\" is not a single file name\n" + c +
                  " was not renamed: a file named taken.txt is already in its folder\n");
}

TEST(RenameJob, NewNamesThatAreNoSingleEntry)
{
    // The limit is 255 bytes in UTF-8, not characters: a character of two bytes fits 127 times
    // (254) but not 128 times (256). A null character is refused because a system call would take
    // the name as ending there. Three dots are an ordinary name, unlike one or two.
    const struct
    {
        QString name;
        bool valid;
    } cases[] = {
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {QString("a") + QChar(0) + "b", false},
        {QString(255, 'x'), true},
        {QString(256, 'x'), false},
        {QString(127, QChar(0xe9)), true},  // 254 bytes
        {QString(128, QChar(0xe9)), false},
        {"...", true},
        {" a:b ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(RenameJob::validName(c.name), c.valid);
    }
}

// Gives each page test its own folder, control model, controller and file list, with no window on
// screen. Message boxes are collected in a list, where a test can check their texts and order.
class RenamePage : public ::testing::Test
{
protected:
    RenamePage()
        : controls(ControlModel::createMainWindow()), controller(*controls),
          list(controller.renameList())
    {
        // Keeps the text of each message box and drops its second argument.
        QObject::connect(&controller, &RenameController::messageBox,
                         [this](const QString& text, const QString&) { messages << text; });
    }
    // Starts a run and waits until the controller reports none active. A start that is refused
    // leaves no run active, so this returns then too. A timeout ends only this helper, not the
    // test that called it, which goes on to its own checks.
    void run()
    {
        controller.start();
        ASSERT_TRUE(test::waitUntil([this] { return !controller.runActive(); }));
    }
    QString log() const { return controls->text(cn::statustext2).text(); }

    TempDir dir;
    // Members are built in the order declared here and destroyed in reverse: the controller needs
    // the model, and the list is a reference to the one the controller owns.
    std::unique_ptr<ControlModel> controls;
    RenameController controller;
    RenameList& list;
    QStringList messages;
};

TEST_F(RenamePage, StartRenamesByThePatternAndCarriesTheNumberOver)
{
    list.loadfiles2({makeFile(dir, "x.pdf"), makeFile(dir, "y.pdf"), makeFile(dir, "README")});
    // The blanks at both ends do not reach the new names, so the pattern is trimmed before it is
    // used.
    controls->text(cn::filenameformat).setText(" {Prefix}{RunningNo}_{Filename} ");
    controls->text(cn::prefix).setText("p");
    controls->text(cn::startno).setText("12");
    controls->popup(cn::noofdigits).selectText("3");
    controls->checkBox(cn::restartnumber).setChecked(true);
    run();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // Start 12 with three digits numbers the rows 012, 013 and 014. README has no extension, so
    // nothing follows its name.
    EXPECT_EQ(entries(dir), (QStringList{"p012_x.pdf", "p013_y.pdf", "p014_README"}));
    // The next free number, 12 plus three files, is written back to the field for a later run.
    EXPECT_EQ(controls->text(cn::startno).text(), "15");
    EXPECT_EQ(controller.therunningno(), 15);
    EXPECT_EQ(controls->range(cn::ProgressBar1).value(), 3);
    EXPECT_EQ(log(), "All Files have been renamed\n\nStarting the Name Changing Engine\n"
                     "3 Files added to the list\n");
    EXPECT_EQ(QFileInfo(dir.file("p012_x.pdf")).lastModified(), Old);

    // The list keeps the old paths: a second run finds nothing there and says so.
    run();
    EXPECT_TRUE(log().startsWith("3 Files have not been renamed\n\n")) << log().toStdString();
    // The number moves on by three again although no file was renamed, so refused rows use up
    // numbers too.
    EXPECT_EQ(controls->text(cn::startno).text(), "18");
}

TEST_F(RenamePage, StartRefusesAPatternThatDoesNotNameFilesApart)
{
    list.loadfiles2({makeFile(dir, "x.pdf")});
    // Both parts are the same for every file, so all new names would be equal.
    controls->text(cn::filenameformat).setText("{Prefix}{Suffix}");
    run();
    EXPECT_EQ(messages, QStringList{"The Filenames would need to be unique or else they will be "
                                    "overwritten by the last file"});
    EXPECT_TRUE(log().startsWith("The Filename Format need to contain unique strings such as the "
                                 "Filename, Running No or Date\n"));
    // The refusal comes before any file is touched.
    EXPECT_EQ(entries(dir), QStringList{"x.pdf"});

    // Names kept as typed skip the pattern check.
    messages.clear();
    // Typing a name also ticks the box that keeps the list's names, so the run takes them from the
    // list. The unsuitable pattern is still in its field but is not used.
    list.editNewName(0, "typed");
    run();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(entries(dir), QStringList{"typed.pdf"});
}

TEST_F(RenamePage, EditingANewNameKeepsTheExtension)
{
    list.loadfiles2({makeFile(dir, "IMG_1.jpg"), makeFile(dir, "README")});
    // The old extension wins over another typed one, but a typed extension that differs only in
    // letter case stays as typed. README has no extension to protect, so "notes.txt" is taken
    // whole.
    const struct
    {
        int row;
        QString typed;
        QString kept;
    } cases[] = {
        {0, "holiday", "holiday.jpg"},
        {0, "holiday.png", "holiday.jpg"},
        {0, "holiday.JPG", "holiday.JPG"},
        {1, "notes.txt", "notes.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each case starts with the box off, the list unchanged and the old name in the cell.
        // Otherwise the checks below could pass on what the case before had left.
        controls->checkBox(cn::dontmesswiththelist).setChecked(false);
        list.setIsdirty(false);
        list.list().setCell(c.row, RenameList::NewName,
                            list.list().cell(c.row, RenameList::OldName));
        list.editNewName(c.row, c.typed);
        EXPECT_EQ(list.list().cell(c.row, RenameList::NewName), c.kept);
        EXPECT_TRUE(list.isdirty());
        EXPECT_TRUE(controls->checkBox(cn::dontmesswiththelist).isChecked());
    }
    // An edit that changes nothing (a key that moves or copies) switches nothing.
    controls->checkBox(cn::dontmesswiththelist).setChecked(false);
    list.setIsdirty(false);
    // The cell already holds this name from the third case above, so the edit changes nothing.
    list.editNewName(0, "holiday.JPG");
    EXPECT_FALSE(list.isdirty());
    EXPECT_FALSE(controls->checkBox(cn::dontmesswiththelist).isChecked());
    // This box can only be used while the list's names are kept.
    EXPECT_FALSE(controls->checkBox(cn::justcheckthefilecase).isEnabled());
}

TEST_F(RenamePage, CheckBoxesPresetsAndPreviewMessages)
{
    CheckBoxControl& keep = controls->checkBox(cn::dontmesswiththelist);
    CheckBoxControl& caseOnly = controls->checkBox(cn::justcheckthefilecase);
    keep.setChecked(true);
    caseOnly.setChecked(true);
    // Switching off the kept names clears and disables the case-only box. Switching them on again
    // enables it but does not bring its tick back.
    keep.setChecked(false);
    EXPECT_FALSE(caseOnly.isChecked());
    EXPECT_FALSE(caseOnly.isEnabled());
    keep.setChecked(true);
    EXPECT_TRUE(caseOnly.isEnabled());
    EXPECT_FALSE(caseOnly.isChecked());

    controls->text(cn::dateformat).setText("anything");
    // Choosing a preset overwrites whatever was typed in its date field; the second popup fills
    // the second field.
    controls->popup(cn::preformatdate).setSelectedIndex(22);
    EXPECT_EQ(controls->text(cn::dateformat).text(), "{DD}-{MM}-{YYYY} {HH}{NN}");
    controls->popup(cn::preformatdate2).setSelectedIndex(8);
    EXPECT_EQ(controls->text(cn::dateformat2).text(), "{YYYY}_{MM}_{DD}");

    // Kept names without the case change: nothing to compute, even on an empty list.
    controller.previewNewFilenames();
    // Now the names would have to be computed, so the empty list is noticed and reported.
    keep.setChecked(false);
    controller.previewNewFilenames();
    EXPECT_EQ(messages, (QStringList{"All Done", "Nothing to Process"}));
}

TEST_F(RenamePage, AddersAndTheCounter)
{
    // Made before a.txt, so the order in the list after loading the folder shows that it is sorted
    // by name.
    const QString b = makeFile(dir, "b.txt");
    const QString a = makeFile(dir, "a.txt");
    makeFile(dir, ".hidden");
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    test::writeFile(dir.file("sub/inner.txt"), "x");
    ASSERT_TRUE(QFile::link("a.txt", dir.file("link.txt")));
    const auto rows = [this] {
        QStringList out;
        for (int r = 0; r < list.list().rowCount(); ++r)
            out << list.list().cell(r, RenameList::OldName);
        return out;
    };
    const auto counter = [this] { return controls->text(cn::totalCount).text(); };

    list.loadfolders2(QString());  // a cancelled dialog
    EXPECT_EQ(counter(), "Number Of Files : 0");
    list.loadfolders2(dir.path());
    // Loading a folder skips its hidden file and does not go into its subfolder.
    EXPECT_EQ(rows(), (QStringList{"a.txt", "b.txt", "link.txt"}));
    // A link is listed under its own path, not its target's, so that a rename would act on the
    // link.
    EXPECT_EQ(list.list().cell(2, RenameList::FilePath), dir.file("link.txt"));
    list.list().removeAllRows();
    // Files picked one by one keep the order given, and a hidden one is taken. The folder and the
    // missing path are left out without a message.
    list.loadfiles2({b, dir.file(".hidden"), dir.file("sub"), dir.file("missing")});
    EXPECT_EQ(rows(), (QStringList{"b.txt", ".hidden"}));
    EXPECT_EQ(counter(), "Number Of Files : 2");
    list.loadfiles2({});  // cancelled: no status line
    list.list().removeAllRows();
    // A dropped folder is not opened: inner.txt does not appear.
    list.dropFiles({dir.file("sub"), a});
    EXPECT_EQ(rows(), QStringList{"a.txt"});
    EXPECT_EQ(counter(), "Number Of File : 1");
    // The cancelled folder dialog did write a line, the oldest one here. The status line uses the
    // singular for 0 and 1, while the counter uses it only for 1.
    EXPECT_EQ(log(), "1 File added to the list\n2 Files added to the list\n"
                     "3 Files added to the list\n0 File added to the list\n");
}

TEST_F(RenamePage, CaseChangeKeepsTypedNamesForAsIs)
{
    list.loadfiles2({makeFile(dir, "a.pdf")});
    // Also ticks the box that keeps the list's names, on which the case-only box below depends.
    list.editNewName(0, "Typed Name");
    controls->checkBox(cn::justcheckthefilecase).setChecked(true);
    controls->popup(cn::filecase).selectText("All Lowercase");
    controller.previewNewFilenames();
    EXPECT_EQ(list.list().cell(0, RenameList::NewName), "typed name.pdf");
    controls->popup(cn::filecase).selectText("As Is");
    controller.previewNewFilenames();
    // The capitals return although the cell held lowercase text, so the typed spelling has to be
    // stored apart from the name shown.
    EXPECT_EQ(list.list().cell(0, RenameList::NewName), "Typed Name.pdf");
}

TEST_F(RenamePage, CsvImportTakesOnlyFilesOfItsFolder)
{
    makeFile(dir, "a.jpg");
    makeFile(dir, "README");
    makeFile(dir, "c,d.jpg");
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    // The mark at the start and the blanks around names are removed, and an empty new name keeps
    // the old one. A path is refused with a message. The folder, the missing file and the empty
    // old name are skipped in silence, and the unterminated last line adds no row.
    const QString csv = test::writeFile(dir.file("list.csv"), "\xEF\xBB\xBF"
                                                              "a.jpg,b\n"
                                                              " README , notes.txt \r\n"
                                                              "\"c,d.jpg\",\n"
                                                              "../a.jpg,x.jpg\n"
                                                              "sub,y\n"
                                                              "missing.jpg,z.jpg\n"
                                                              ",empty\n"
                                                              "a.jpg,\"unterminated\n");
    list.loadcsv(csv);
    const ListControl& l = list.list();
    // Stops the test if a row is missing, since the loop below reads three.
    ASSERT_EQ(l.rowCount(), 3);
    // Columns are old name, new name, path and a second copy of the new name. "b" gains the old
    // file's extension; "notes.txt" stays, as README has none.
    const QStringList expected[] = {
        {"a.jpg", "b.jpg", dir.file("a.jpg"), "b.jpg"},
        {"README", "notes.txt", dir.file("README"), "notes.txt"},
        {"c,d.jpg", "c,d.jpg", dir.file("c,d.jpg"), "c,d.jpg"},
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(l.cell(r, c), expected[r][c]);
    }
    EXPECT_EQ(log(), "3 Files added to the list\n"
                     "\"../a.jpg\" was not added: only names of files in the CSV file's folder "
                     "are taken\n" +
                         csv + ": Unterminated quote on line 8 field 2\n");
    // Ticked by the import, so that the imported names are not replaced by ones made from the
    // pattern.
    EXPECT_TRUE(controls->checkBox(cn::dontmesswiththelist).isChecked());
    EXPECT_TRUE(controls->checkBox(cn::justcheckthefilecase).isEnabled());
    EXPECT_EQ(controls->text(cn::totalCount).text(), "Number Of Files : 3");
}

TEST_F(RenamePage, CsvExportReadsBackAndAFailedOneLeavesTheOldFile)
{
    // The result is the text for the user, on success and on failure alike.
    EXPECT_EQ(list.savecsv(dir.file("none.csv")), "There is Nothing to Export");
    list.loadfiles2({makeFile(dir, "a \"q\".pdf"), makeFile(dir, "b.pdf")});
    list.editNewName(1, "renamed");
    const QString csv = dir.file("out.csv");
    EXPECT_EQ(list.savecsv(csv), "CSV Export Saved to " + csv);
    // Only the old and the new name are exported, not the path. An import looks the files up
    // beside the CSV file.
    EXPECT_EQ(contents(csv),
              "\"a \"\"q\"\".pdf\",\"a \"\"q\"\".pdf\"\n\"b.pdf\",\"renamed.pdf\"\n");

    // The export of a long list fails past the size limit; the old file stays whole.
    for (int i = 0; i < 200; ++i)
        list.list().addRow({QString(100, 'n'), QString(100, 'm'), dir.file("n"), QString()});
    {
        // Each added row takes 206 bytes, so 200 of them come to 41200, far past the limit. The
        // enclosing braces end the limit before the file is read again.
        test::FileSizeLimit limit(4096);
        EXPECT_TRUE(list.savecsv(csv).startsWith("The CSV File could not be saved to " + csv));
    }
    EXPECT_EQ(contents(csv),
              "\"a \"\"q\"\".pdf\",\"a \"\"q\"\".pdf\"\n\"b.pdf\",\"renamed.pdf\"\n");

    // What was exported imports again, beside its files.
    list.list().removeAllRows();
    // Finds the files because out.csv lies in the same folder as they do.
    list.loadcsv(csv);
    ASSERT_EQ(list.list().rowCount(), 2);
    EXPECT_EQ(list.list().cell(0, RenameList::OldName), "a \"q\".pdf");
    EXPECT_EQ(list.list().cell(1, RenameList::NewName), "renamed.pdf");
}

TEST_F(RenamePage, CsvExportThatMeetsAFullDiskIsReportedAndLeavesTheOldFile)
{
    const QString csv = dir.file("out.csv");
    const QByteArray old = "\"an\",\"earlier export\"\n";
    // A short export fits in a write buffer, so it reaches the disk only when the file is
    // closed; a long one fails while it is written.
    const struct
    {
        const char* name;
        int rows;
    } cases[] = {{"short", 2}, {"long", 200}};
    // Two rows make 412 bytes and two hundred make 41200, so both sizes exceed the limit, one at
    // closing and the other while writing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.list().removeAllRows();
        for (int i = 0; i < c.rows; ++i)
            list.list().addRow({QString(100, 'n'), QString(100, 'm'), dir.file("n"), QString()});
        // Written before the limit applies, and again for each case, so each starts from an intact
        // earlier export.
        test::writeFile(csv, old);
        {
            // Just enough for the earlier export itself, so any longer file is cut off.
            test::FileSizeLimit limit(old.size());
            EXPECT_EQ(list.savecsv(csv), "The CSV File could not be saved to " + csv + ": " +
                                             test::FileSizeLimit::reason());
        }
        EXPECT_EQ(contents(csv), old);
        // Hidden files are listed too, so a partly written file left beside the old one would show
        // up here.
        EXPECT_EQ(entries(dir), QStringList{"out.csv"});
    }
}

TEST_F(RenamePage, CsvExportOverALinkReplacesTheLinkAndLeavesTheFileItNamed)
{
    // A second folder, so the linked file lies outside the one that is exported to.
    const TempDir elsewhere;
    const QString named = test::writeFile(elsewhere.file("kept.csv"), "kept");
    const QString csv = dir.file("out.csv");
    ASSERT_TRUE(QFile::link(named, csv));
    list.loadfiles2({makeFile(dir, "a.pdf")});
    EXPECT_EQ(list.savecsv(csv), "CSV Export Saved to " + csv);
    // Checked apart from the contents, because reading the path would follow a link and could not
    // tell the two apart.
    EXPECT_FALSE(QFileInfo(csv).isSymLink());
    EXPECT_EQ(contents(csv), "\"a.pdf\",\"a.pdf\"\n");
    // Writing through the link would have replaced this text.
    EXPECT_EQ(contents(named), "kept");
}

}  // namespace
}  // namespace qrvn
