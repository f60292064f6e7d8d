/*
 * Puts real and missing files through RowAdder and checks the ListRow that each one becomes.
 * rowFor handles one file and returns nothing if the file gets no row; rowsFor takes a batch, puts
 * it in path order and leaves such files out. A scripted prompt supplies the passwords and records
 * each request, so the tests can also check how often the user was asked. The options of a folder
 * scan change how hidden names, the base folder and the creator are treated.
 */
#include "inputlist/RowAdder.h"

#include "inputlist/ConversionList.h"
#include "inputlist/ScriptedPasswordPrompt.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::TempDir;

// Fixtures made once: pictures, TIFFs and PDFs in one folder.
class RowAdderTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each TEST_F, so every test has its own folder and its
    // own prompt.
    RowAdderTest()
    {
        test::TiffOptions three;
        three.pages = 3;
        // A TIFF's document name ends up in the title cell and its image description in the
        // subject cell.
        three.documentName = QStringLiteral("Scanned letters");
        three.imageDescription = QStringLiteral("Three pages");
        test::makeTiff(dir.file(QStringLiteral("three.tif")), three);
        test::TiffOptions tiled;
        // This file has two pages, yet a tiled TIFF is expected in the list with page count 1.
        tiled.pages = 2;
        tiled.tiled = true;
        test::makeTiff(dir.file(QStringLiteral("tiled.TIFF")), tiled);
        test::writeFile(dir.file(QStringLiteral("broken.tif")), "II*\0 not a directory");
        test::makeInfoPdf(dir.file(QStringLiteral("twelve.pdf")), 12,
                          {{"Title", QStringLiteral("Annual report")},
                           {"Subject", QStringLiteral("Figures")},
                           {"Keywords", QStringLiteral("alpha, beta")},
                           {"Author", QStringLiteral("Ann Author")},
                           {"Creator", QStringLiteral("Writer 2")}});
        test::makeInfoPdf(dir.file(QStringLiteral("one.pdf")), 1, {});
        // plain.pdf is the source of locked.pdf. It has both an author and a creator so that the
        // locked file can show which of the two is read.
        test::makeInfoPdf(
            dir.file(QStringLiteral("plain.pdf")), 2,
            {{"Creator", QStringLiteral("Writer 2")}, {"Author", QStringLiteral("Ann Author")}});
        test::makeLockedPdf(dir.file(QStringLiteral("plain.pdf")),
                            dir.file(QStringLiteral("locked.pdf")), QStringLiteral("right"),
                            QStringLiteral("owner"));
        test::makeImage(dir.file(QStringLiteral("photo.jpg")), 20, 10, "JPG");
        test::makeImage(dir.file(QStringLiteral(".hidden.png")), 20, 10, "PNG");
        // Neither this name nor the next is a TIFF or a PDF; each gets a one-page row whatever the
        // file contains.
        test::writeFile(dir.file(QStringLiteral("note.jfif")), "not read");
        test::writeFile(dir.file(QStringLiteral("README")), "not read");
    }

    FilePair pair(const char* name) const
    {
        const QString n = QString::fromUtf8(name);
        return {dir.file(n), n};
    }

    // The cells a row shows, its tag and its unlock password, as one list of texts.
    static QStringList shown(const ListRow& row)
    {
        // The tag and the unlock password are kept under roles of the row and not in its cells, so
        // they are added behind the first 15 cells for one comparison.
        ListModel::Row r = ConversionList::makeRow(row);
        return r.cells.mid(0, ConversionList::Spare)
               << r.values.value(ConversionList::TiledRole).toString()
               << r.values.value(ConversionList::UnlockPasswordRole).toString();
    }

    TempDir dir;
    ScriptedPasswordPrompt prompt;
};

TEST_F(RowAdderTest, EachKindOfFileGetsItsCells)
{
    const QString folder = QDir::toNativeSeparators(dir.path());
    const QString none = JobTable::NoBaseFolder;
    // Empty cells mean that no row may come. TIFFs and PDFs need their pages counted, so a broken
    // or missing one is refused, while missing.png still gets a row of one page. The hidden
    // picture exists but is refused for its leading dot.
    const struct
    {
        const char* name;
        QStringList cells;  // 0 .. 14, then the tag and the unlock password
    } cases[] = {
        {"three.tif",
         {"three.tif", "3", "1-3", "", "", "Scanned letters", "Three pages", "", "", folder, "",
          "no", "yes", none, "", "tiled~no", ""}},
        {"tiled.TIFF",
         {"tiled.TIFF", "1", "1", "", "", "", "", "", "", folder, "", "no", "yes", none, "",
          "tiled~yes", ""}},
        {"twelve.pdf",
         {"twelve.pdf", "12", "1-12", "", "", "Annual report", "Figures", "alpha, beta",
          "Ann Author", folder, "", "yes", "yes", none, "Writer 2", "tiled~no", ""}},
        {"one.pdf",
         {"one.pdf", "1", "1", "", "", "", "", "", "", folder, "", "yes", "yes", none, "",
          "tiled~no", ""}},
        {"photo.jpg",
         {"photo.jpg", "1", "1", "", "", "", "", "", "", folder, "", "no", "yes", none, "",
          "tiled~no", ""}},
        {"note.jfif",
         {"note.jfif", "1", "1", "", "", "", "", "", "", folder, "", "no", "yes", none, "",
          "tiled~no", ""}},
        {"README",
         {"README", "1", "1", "", "", "", "", "", "", folder, "", "no", "yes", none, "", "tiled~no",
          ""}},
        {"missing.png",
         {"missing.png", "1", "1", "", "", "", "", "", "", folder, "", "no", "yes", none, "",
          "tiled~no", ""}},
        {"broken.tif", {}},
        {"missing.tif", {}},
        {"missing.pdf", {}},
        {".hidden.png", {}},
    };
    // One adder serves all the cases, so a title or author left over from one file would show up
    // in the next: tiled.TIFF follows a TIFF with a title, and one.pdf follows a PDF with full
    // details.
    RowAdder adder(prompt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ListRow> row = adder.rowFor(pair(c.name), {});
        ASSERT_EQ(row.has_value(), !c.cells.isEmpty());
        if (row) {
            EXPECT_EQ(shown(*row), c.cells);
        }
    }
    // Missing and broken files are turned down without asking for a password.
    EXPECT_TRUE(prompt.requests().isEmpty());
}

TEST_F(RowAdderTest, RowsComeInPathOrderAndKeepNothingOfTheFileBefore)
{
    RowAdder adder(prompt);
    // The batch is given out of order on purpose. Sorted by path it becomes one, photo, three,
    // twelve.
    const std::vector<ListRow> rows = adder.rowsFor(
        {pair("twelve.pdf"), pair("photo.jpg"), pair("one.pdf"), pair("three.tif")}, {});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].fileName, QStringLiteral("one.pdf"));
    EXPECT_EQ(rows[1].fileName, QStringLiteral("photo.jpg"));
    EXPECT_EQ(rows[2].fileName, QStringLiteral("three.tif"));
    EXPECT_EQ(rows[3].fileName, QStringLiteral("twelve.pdf"));

    // A JPEG after a PDF with an author and a creator keeps neither.
    const std::vector<ListRow> after = adder.rowsFor({pair("twelve.pdf"), pair("zz.jpg")}, {});
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].author, QString());
    EXPECT_EQ(after[1].creator, QString());

    // A folder import's hits carry its base folder, keep hidden names for the scan to
    // decide and leave the creator out.
    RowAdder::Options scan;
    scan.baseFolder = QStringLiteral("/root");
    scan.fromFolderScan = true;
    // A dot sorts before letters, so .hidden.png is at index 0 and the PDF at index 1. Without the
    // scan option the hidden file would get no row.
    const std::vector<ListRow> hits =
        adder.rowsFor({pair("twelve.pdf"), pair(".hidden.png")}, scan);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].fileName, QStringLiteral("twelve.pdf"));
    EXPECT_EQ(hits[1].creator, QString());
    EXPECT_EQ(hits[1].baseFolder, QStringLiteral("/root"));
}

// A locked PDF: the prompt comes again with the same message after a wrong password; the
// right one becomes the row's unlock password and the creator is not read. Cancel skips
// the file and the next one is still added.
TEST_F(RowAdderTest, ALockedPdfAsksUntilUnlockedOrCancelled)
{
    const QString locked = dir.file(QStringLiteral("locked.pdf"));
    // Answers belong to a path and are used up in order: the first try gets "wrong", the second
    // "right".
    prompt.setAnswers(locked, {QStringLiteral("wrong"), QStringLiteral("right")});
    RowAdder adder(prompt);
    const std::optional<ListRow> row = adder.rowFor(pair("locked.pdf"), {});
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->unlockPassword, QStringLiteral("right"));
    EXPECT_EQ(row->pageCount, 2);
    EXPECT_EQ(row->pageRange, QStringLiteral("1-2"));
    EXPECT_TRUE(row->pdf);
    // The author is read once the file is unlocked. The creator stays empty although plain.pdf had
    // one.
    EXPECT_EQ(row->author, QStringLiteral("Ann Author"));
    EXPECT_EQ(row->creator, QString());
    const QVector<PasswordRequest> asked = prompt.requests();
    ASSERT_EQ(asked.size(), 2);
    for (const PasswordRequest& r : asked) {
        // The request carries the full path, while its message shows the file name alone.
        EXPECT_EQ(r.filePath, locked);
        EXPECT_EQ(r.message(), QStringLiteral("locked.pdf is encrypted. Please Enter It's Unlock "
                                              "Password to include this file to the list"));
    }

    // No answers left: Cancel.
    const std::vector<ListRow> rows = adder.rowsFor({pair("locked.pdf"), pair("one.pdf")}, {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fileName, QStringLiteral("one.pdf"));
    EXPECT_EQ(prompt.requests().size(), 3);
}

TEST(PasswordRequest, AFileNameIsNeverMarkup)
{
    const PasswordRequest request{QStringLiteral("/in/<img src=x>.pdf"),
                                  QStringLiteral("<img src=x>.pdf")};
    // The plain message shows the name as it is, so it must be displayed as plain text.
    EXPECT_TRUE(request.message().startsWith(QStringLiteral("<img src=x>.pdf is encrypted.")));
    const QString rich = request.richMessage();
    // The rich message is markup, so the angle brackets of the name have to be escaped; otherwise
    // a file name could insert an element of its own. The expected text also shows that the span
    // closes right after the name, so the rest of the sentence lies outside it.
    EXPECT_FALSE(rich.contains(QStringLiteral("<img"))) << qPrintable(rich);
    EXPECT_TRUE(rich.contains(QStringLiteral("&lt;img src=x&gt;.pdf</span> is encrypted.")))
        << qPrintable(rich);
    EXPECT_TRUE(rich.contains(QStringLiteral("color:#ff0000")));
}

}  // namespace
}  // namespace qrvn
