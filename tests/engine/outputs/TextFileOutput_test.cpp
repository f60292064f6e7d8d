// Text-file output: one UTF-8 file per input, written at its last listed page.
#include "engine/outputs/TextFileOutput.h"

#include "engine/run/ConversionDriver.h"
#include "mainwindow/OutputModes.h"
#include "platform/system/FileDates.h"
#include "support/FileChecks.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"
#include "support/WriterHarness.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::TempDir;
using test::WriterHarness;

// The expected text comes from `documentText` alone, so one plain picture serves for every page.
QImage page()
{
    return test::solidPage(20, 20);
}

// One document: the number of `pageTexts` is also its number of listed pages. `content` is
// compared byte for byte, and only when `written` is true.
struct TextCase
{
    const char* label;
    QStringList pageTexts;  // what each listed page adds to the document
    bool written;
    QByteArray content;
};

TEST(TextFileOutput, TheDocumentIsWrittenWhole)
{
    // The last literal is split because a hex escape takes in every hex digit that follows, and
    // "e" is one: "\xa9e" would be read as a single escape. Blanks around real text are kept as
    // they are, while a document of nothing but blanks and line ends counts as having no text.
    const TextCase cases[] = {
        {"three pages, no line end at the end",
         {"one\n", "  two ", "thr\u00e9e"},
         true,
         QByteArray("one\n  two thr\xc3\xa9"
                    "e")},
        {"one page with surrounding blanks", {"\n  text  \n"}, true, QByteArray("\n  text  \n")},
        {"only blanks and line ends", {" \n", "\t", "\r\n"}, false, QByteArray()},
        {"nothing", {"", ""}, false, QByteArray()},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new harness for each case gives it an empty output folder and a log of its own.
        WriterHarness w;
        w.h.snapshot.mimageformat = outputmode::TextFiles;
        // New log lines go in front of older ones, so this line has to end up last.
        w.h.status.addLine(QStringLiteral("earlier line"));
        InputState input = w.addInput(QStringLiteral("doc.pdf"), int(c.pageTexts.size()));
        const qint64 count = c.pageTexts.size();
        for (qint64 p = 1; p <= count; ++p) {
            // The text is added before the call, because the write for the last page puts out what
            // has been gathered by then.
            input.documentText += c.pageTexts[p - 1];
            w.write(input, page(), 150, true, p, count);
            if (p < count) {
                // Earlier pages write nothing and say nothing.
                EXPECT_TRUE(test::folderEntries(w.out.path()).isEmpty());
                EXPECT_EQ(w.log(), QStringLiteral("earlier line\n"));
            }
        }
        // The last page has already been handled, so this call must not add a second line; the
        // exact logs below would show one.
        w.finish(input);
        if (c.written) {
            EXPECT_EQ(test::fileBytes(w.output("doc.TXT")), c.content);
            EXPECT_EQ(w.log(), QStringLiteral("doc.TXT has been Saved\nearlier line\n"));
        } else {
            EXPECT_TRUE(test::folderEntries(w.out.path()).isEmpty());
            // Said as a line of its own: the earlier lines stay.
            EXPECT_EQ(w.log(), QStringLiteral("No Text Found\nearlier line\n"));
        }
    }
}

TEST(TextFileOutput, ADocumentWhoseLastPageFailedIsWrittenAtTheEndOfItsInput)
{
    WriterHarness w;
    w.h.snapshot.mimageformat = outputmode::TextFiles;
    w.h.snapshot.mkeepdates = true;
    const QDateTime sourceDate(QDate(2005, 6, 7), QTime(8, 9, 10));
    // The source has to exist on disk here, since the output's date is taken from it.
    platform::FileDates::setModified(test::writeFile(w.in.file(QStringLiteral("doc.pdf")), "x"),
                                     sourceDate);
    InputState input = w.addInput(QStringLiteral("doc.pdf"), 3);
    input.documentText = QStringLiteral("page one");
    w.write(input, page(), 150, true, 1, 3);
    input.documentText += QStringLiteral(" page two");
    w.write(input, page(), 150, true, 2, 3);
    // Page 2 of 3 is not the last one, so the text is still held back.
    EXPECT_FALSE(QFileInfo::exists(w.output("doc.TXT")));
    w.finish(input);  // page 3 never reached the writer

    EXPECT_EQ(test::fileBytes(w.output("doc.TXT")), QByteArray("page one page two"));
    // A file written by finish gets the source's date just as one written at its last page would.
    EXPECT_EQ(QFileInfo(w.output("doc.TXT")).lastModified(), sourceDate);
    EXPECT_EQ(w.log(), QStringLiteral("doc.TXT has been Saved\n"));
    // A second call finds the document already dealt with and neither writes nor logs again.
    w.finish(input);
    EXPECT_EQ(w.log(), QStringLiteral("doc.TXT has been Saved\n"));
}

TEST(TextFileOutput, AFileThatCannotBeWrittenIsNotReportedSaved)
{
    WriterHarness w;
    w.h.snapshot.mimageformat = outputmode::TextFiles;
    // This folder is never created, so opening the output in it fails.
    w.h.snapshot.msavein = w.out.file(QStringLiteral("missing"));
    InputState input = w.addInput(QStringLiteral("doc.pdf"));
    input.documentText = QStringLiteral("text");
    // The input has a single page, so this call is already the last one and tries to write; finish
    // is not needed.
    w.write(input, page());

    EXPECT_TRUE(w.log().startsWith(QStringLiteral("Unable to Save doc.TXT: ")))
        << w.log().toStdString();
    EXPECT_FALSE(w.log().contains(QStringLiteral("has been Saved")));
    EXPECT_TRUE(test::folderEntries(w.out.path()).isEmpty());
}

TEST(TextFileDriver, APdfsTextBecomesOneFileAndABlankDocumentNone)
{
    TempDir in, saveIn;
    test::makePdf(in.file(QStringLiteral("doc.pdf")), 3);
    // The painter callback draws nothing, which gives a page without text.
    test::makePdf(in.file(QStringLiteral("blank.pdf")), 1, [](QPainter&, int) {});
    ConversionSnapshot snap;
    snap.mimageformat = outputmode::TextFiles;
    snap.msavein = saveIn.path() + QLatin1Char('/');
    // The name format asks for a page number, yet the text file is named doc.TXT: it stands for
    // the whole input, not for one page.
    snap.msinglenameformat = QStringLiteral("{Filename} {PageNo}");
    snap.mzeropadding = 1;
    snap.mdotperinch = Resolution(72);
    parseChoices(snap);
    JobTable table;
    // The range runs backwards, so the pages are taken as 3, 2, 1 and their texts must follow that
    // order, not the PDF's.
    table.appendRow(test::jobRow(QStringLiteral("doc.pdf"), 3, in.path(), QStringLiteral("3-1")));
    JobStatus status;
    EngineEnvironment env;
    env.softwareText = QStringLiteral("Quorvane v5.1.9");
    ConversionDriver(snap, table, status, env).processall();

    const QString text = QString::fromUtf8(test::fileBytes(saveIn.file("doc.TXT")));
    const qsizetype third = text.indexOf(QStringLiteral("Page 3"));
    const qsizetype first = text.indexOf(QStringLiteral("Page 1"));
    EXPECT_GE(third, 0) << text.toStdString();
    // With the text expected below, "Page 3" is at 0 and "Page 1" at 14, after two lines of 7
    // characters each.
    EXPECT_GT(first, third) << text.toStdString();
    // Each page's text starts on a line of its own.
    EXPECT_EQ(text, QStringLiteral("Page 3\nPage 2\nPage 1"));
    EXPECT_TRUE(status.texttoadd().startsWith(QStringLiteral("doc.TXT has been Saved\n")))
        << status.texttoadd().toStdString();
    // Three pages make one file, so there is one such line and not one for each page.
    EXPECT_EQ(status.texttoadd().count(QStringLiteral("has been Saved")), 1);

    // The second run has its own table and status but saves into the same folder, so doc.TXT must
    // still be the only file there at the end.
    JobTable blankTable;
    blankTable.appendRow(test::jobRow(QStringLiteral("blank.pdf"), 1, in.path()));
    JobStatus blankStatus;
    ConversionDriver(snap, blankTable, blankStatus, env).processall();
    EXPECT_TRUE(blankStatus.texttoadd().startsWith(QStringLiteral("No Text Found\n")))
        << blankStatus.texttoadd().toStdString();
    EXPECT_TRUE(blankStatus.texttoadd().contains(QStringLiteral("blank.pdf is being Processed\n")));
    EXPECT_EQ(test::folderEntries(saveIn.path()), QStringList{"doc.TXT"});
}

TEST(TextFileDriver, AFileThatCannotBeLoadedStaysOnRecordBeforeABlankDocument)
{
    TempDir in, saveIn;
    // The bytes open like a JPEG but hold no picture, so the file is found and then fails to load.
    test::writeFile(in.file(QStringLiteral("broken.jpg")), "\xff\xd8\xff\xe0 nothing");
    test::makePdf(in.file(QStringLiteral("blank.pdf")), 1, [](QPainter&, int) {});
    ConversionSnapshot snap;
    snap.mimageformat = outputmode::TextFiles;
    snap.msavein = saveIn.path() + QLatin1Char('/');
    snap.mdotperinch = Resolution(72);
    parseChoices(snap);
    JobTable table;
    // The broken file goes first, so that the blank document's message comes after the load error
    // and could wipe it out.
    table.appendRow(test::jobRow(QStringLiteral("broken.jpg"), 1, in.path()));
    table.appendRow(test::jobRow(QStringLiteral("blank.pdf"), 1, in.path()));
    JobStatus status;
    EngineEnvironment env;
    ConversionDriver(snap, table, status, env).processall();

    const QString log = status.texttoadd();
    // The newest line stands first, which puts the blank document's message above the load error.
    EXPECT_TRUE(log.startsWith(QStringLiteral("No Text Found\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(loadErrorLine(QStringLiteral("broken.jpg")) + QLatin1Char('\n')))
        << log.toStdString();
    // Each listed path follows a line end, so the list starts with one. The blank document is not
    // in it: having no text is not an error.
    EXPECT_EQ(status.errorlist(), QLatin1Char('\n') + in.path() + QStringLiteral("/broken.jpg"));
    EXPECT_TRUE(test::folderEntries(saveIn.path()).isEmpty());
}

}  // namespace
}  // namespace qrvn
