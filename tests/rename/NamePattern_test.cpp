/*
 * Pins down how a new file name is built from a pattern, the file's old name and dates, and its
 * row number. The main table starts each case from default settings and changes only what the case
 * is about, so the defaults are tested along with it. Other tests call the helpers directly for
 * running numbers, date formats, letter case and the check that a pattern can tell files apart.
 * One test ties the letter case options to the rows of the main window's popup, so the two lists
 * cannot drift apart unnoticed.
 */
#include "rename/NamePattern.h"

#include "mainwindow/ControlModel.h"

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

// Tests run in UTC, so local time is the time written here.
const QDateTime Created(QDate(2024, 3, 5), QTime(14, 7, 9));
// The years 2024, 1999 and 2031 differ, so a result shows which of the three dates it was made
// from.
const QDateTime Modified(QDate(1999, 12, 31), QTime(23, 58, 1));
const QDateTime Accessed(QDate(2031, 1, 2), QTime(3, 4, 5));

// The dates share one type, so swapping two of them would still compile; the order is created,
// modified, accessed.
NamePattern::File file(const QString& name)
{
    return {name, Created, Modified, Accessed};
}

TEST(NamePattern, NewNames)
{
    struct Case
    {
        const char* name;
        NamePattern::Settings settings;
        QString file;
        // Counted from 0 and added to the start number, so with the default start of 1 row 0 is
        // numbered 1.
        qint64 row;
        QString expected;
    };
    // Applies a change to fresh default settings and returns them, so no case can affect the next.
    const auto with = [](auto change) {
        NamePattern::Settings s;
        change(s);
        return s;
    };
    // The pattern replaces only the part before the last dot, and the extension is added behind
    // the result: "a.tar.gz" is "a.tar" plus ".gz". A dot at the very start or end parts nothing,
    // so ".profile" and "notes." count as names without an extension.
    const Case cases[] = {
        {"default pattern keeps the name", {}, "Scan 01.tif", 0, "Scan 01.tif"},
        {"no extension, no trailing dot", {}, "README", 0, "README"},
        {"trailing dot is no extension", {}, "notes.", 0, "notes."},
        {"leading dot is no extension", {}, ".profile", 0, ".profile"},
        {"last dot parts the extension", {}, "a.tar.gz", 0, "a.tar.gz"},
        {"empty pattern keeps the extension", with([](auto& s) { s.pattern.clear(); }), "a.pdf", 0,
         ".pdf"},
        {"prefix brings a running number", with([](auto& s) {
             s.pattern = "{Prefix}{Filename}";
             // The prefix goes in before the running number is replaced, so a token inside the
             // prefix is filled in as well: "Nr{RunningNo}-{Filename}" becomes "Nr1-a".
             s.prefix = "Nr{RunningNo}-";
         }),
         "a.pdf", 0, "Nr1-a.pdf"},
        {"tokens in any case", with([](auto& s) { s.pattern = "{filename}_{RUNNINGNO}"; }), "a.pdf",
         1, "a_2.pdf"},
        {"prefix and suffix as typed", with([](auto& s) {
             s.pattern = "{Prefix}{Filename}{Suffix}";
             s.prefix = " p ";
             s.suffix = "_s";
         }),
         "x.jpg", 0, " p x_s.jpg"},
        {"padding", with([](auto& s) {
             s.pattern = "{RunningNo}";
             s.digits = 3;
         }),
         "x.jpg", 2, "003.jpg"},
        {"padding never cuts", with([](auto& s) {
             s.pattern = "{RunningNo}";
             s.startNumber = 998;
             // The digits are a minimum width: 998 + 2 is 1000, which keeps its four digits.
             s.digits = 3;
         }),
         "x.jpg", 2, "1000.jpg"},
        {"start number", with([](auto& s) {
             s.pattern = "{Filename}-{RunningNo}";
             s.startNumber = 7;
         }),
         "x.jpg", 1, "x-8.jpg"},
        {"date tokens", with([](auto& s) {
             s.pattern = "{Date1}";
             // {MM} is the month and {NN} the minutes, so 14:07 on 5 March 2024 gives "05.03.24
             // 14:07".
             s.dateFormat1 = "{DD}.{MM}.{YY} {HH}:{NN}";
         }),
         "x.jpg", 0, "05.03.24 14:07.jpg"},
        {"long year and seconds", with([](auto& s) {
             s.pattern = "{Date1}";
             s.dateFormat1 = "{YYYY}{MM}{DD}{HH}{NN}{SS}";
         }),
         "x.jpg", 0, "20240305140709.jpg"},
        {"second date from the modification date", with([](auto& s) {
             s.pattern = "{Date2}_{Filename}";
             s.dateFormat2 = "{yyyy}-{mm}-{dd}";
             s.dateSource2 = 1;
         }),
         "x.jpg", 0, "1999-12-31_x.jpg"},
        {"access date at index 2", with([](auto& s) {
             s.pattern = "{Date1}";
             s.dateFormat1 = "{YYYY}";
             s.dateSource1 = 2;
         }),
         "x.jpg", 0, "2031.jpg"},
        {"unknown source is the creation date", with([](auto& s) {
             s.pattern = "{Date1}";
             s.dateFormat1 = "{YYYY}";
             // Source 1 is the modification date and 2 the access date; an index outside the list
             // falls back to the creation date.
             s.dateSource1 = -1;
         }),
         "x.jpg", 0, "2024.jpg"},
        {"empty date format vanishes", with([](auto& s) { s.pattern = "{Date1}{Filename}"; }),
         "x.jpg", 0, "x.jpg"},
        {"percent and unknown braces stay", with([](auto& s) {
             s.pattern = "{Date1}{Other}";
             s.dateFormat1 = "%Y{HH}";
         }),
         "x.jpg", 0, "%Y14{Other}.jpg"},
        {"second date inside the first format", with([](auto& s) {
             s.pattern = "{Date1}";
             // Works because {Date1} is replaced before {Date2}: the pattern first becomes
             // "2024{Date2}", and the seconds 09 then complete "202409".
             s.dateFormat1 = "{YYYY}{Date2}";
             s.dateFormat2 = "{SS}";
         }),
         "x.jpg", 0, "202409.jpg"},
        {"upper case includes the extension", with([](auto& s) { s.fileCase = FileCase::Upper; }),
         "Scan 01.tif", 0, "SCAN 01.TIF"},
        {"lower case", with([](auto& s) { s.fileCase = FileCase::Lower; }), "AbC.PDF", 0,
         "abc.pdf"},
        {"title case", with([](auto& s) { s.fileCase = FileCase::Title; }), "my SCAN-two.pdf", 0,
         "My Scan-Two.Pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NamePattern(c.settings).newName(file(c.file), c.row), c.expected);
    }
}

// Each row of `filecase` is its option, spelled as the popup spells it; another spelling
// changes no name, as a text no row holds.
TEST(NamePattern, FileCaseOptions)
{
    // Uses the real window's popup, so rewording, adding or moving a row there fails this test.
    const std::unique_ptr<ControlModel> controls(ControlModel::createMainWindow());
    const QStringList rows = controls->popup(QStringLiteral("filecase")).items();
    const FileCase options[] = {FileCase::AsIs, FileCase::Lower, FileCase::Upper, FileCase::Title};
    // Has to stop the test on a mismatch, because the loop indexes `options` by the popup's row.
    ASSERT_EQ(rows.size(), qsizetype(std::size(options)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows.at(i).toStdString());
        EXPECT_EQ(fileCaseOf(rows.at(i)), options[i]);
        EXPECT_EQ(fileCaseOf(rows.at(i).toLower()), FileCase::Unlisted);
    }
    EXPECT_EQ(fileCaseOf(QString()), FileCase::Unlisted);
    EXPECT_EQ(NamePattern::applyCase(QStringLiteral("aB c"), FileCase::Unlisted), "aB c");
}

TEST(NamePattern, RunningNumbers)
{
    // The sign does not count towards the width, so -3 with three digits is "-003". The last case
    // needs 64-bit arithmetic: 999999999999 + 1 has 13 digits and gets two zeros in front.
    const struct
    {
        qint64 start;
        qint64 row;
        int digits;
        QString expected;
    } cases[] = {
        {1, 0, 3, "001"}, {7, 2, 1, "9"},     {7, 0, 3, "007"},
        {0, 0, 0, "0"},   {-3, 0, 3, "-003"}, {999999999999, 1, 15, "001000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(NamePattern::runningNumber(c.start, c.row, c.digits), c.expected);
    }
}

TEST(NamePattern, PatternsThatNameFilesApart)
{
    // Prefix and suffix are the same for every file, so they do not count. {YYYY} does not either:
    // it has a meaning inside a date format, not in the file name pattern.
    const struct
    {
        const char* pattern;
        bool apart;
    } cases[] = {
        {"{filename}", true},        {"{RunningNo}", true}, {"x{DATE1}", true}, {"{Date2}", true},
        {"{Prefix}{Suffix}", false}, {"{YYYY}", false},     {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(NamePattern::namesFilesApart(QString::fromLatin1(c.pattern)), c.apart);
    }
}

TEST(NamePattern, UnreadableDatesGiveEmptyFields)
{
    // An invalid date empties each date token but leaves the text around it, here "a", "-" and
    // "b".
    EXPECT_EQ(NamePattern::formatDate("a{YYYY}-{SS}b", QDateTime()), "a-b");
}

}  // namespace
}  // namespace qrvn
