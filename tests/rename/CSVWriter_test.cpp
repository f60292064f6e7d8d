// The CSV writer's three ways of being made (on a new file, on a device, empty with a
// device handed over later), its refusals with their exact texts, the pieces of a line
// and the per-type text callbacks.
#include "rename/CSVWriter.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QDate>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;

// The marker text keeps a file that cannot be opened from comparing equal to an empty file, which
// one test expects to find.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The message of the UnsupportedOperation `make` throws, or "" for none.
template <class F> std::string refusal(F make)
{
    // Only UnsupportedOperation is turned into text. Any other exception leaves this function and
    // fails the calling test.
    try {
        make();
    } catch (const CSVWriter::UnsupportedOperation& e) {
        return e.what();
    }
    // Every expected message has text, so a call that wrongly succeeds shows up as a mismatch.
    return {};
}

TEST(CSVWriterFile, WritesANewFileAndClosesIt)
{
    test::TempDir dir;
    const QString path = dir.file(u"new.csv"_s);
    // Braces are needed here: with round brackets the line would declare a function taking a
    // QFileInfo instead of making a writer.
    CSVWriter writer{QFileInfo(path)};
    EXPECT_TRUE(writer.writeLine({u"a"_s, u"b"_s}));
    // The file is read back through a second handle, so the writer is closed first to bring
    // anything still buffered into the file.
    writer.close();
    EXPECT_EQ(contents(path), "\"a\",\"b\"\n");
    EXPECT_EQ(refusal([&] { writer.writeLine({u"c"_s}); }), "Writer is closed");
    EXPECT_EQ(contents(path), "\"a\",\"b\"\n");
}

TEST(CSVWriterFile, RefusesWhatIsNoNewFile)
{
    test::TempDir dir;
    const QString empty = test::writeFile(dir.file(u"empty.csv"_s), QByteArray());
    const QString full = test::writeFile(dir.file(u"full.csv"_s), "kept");
    // Compared character for character, so the spelling has to match the thrown text exactly.
    const std::string existing =
        "Cant write a csv into an existing file using this method. Open the file as a text "
        "outoput stream and append to it using the other constructor.";
    // Existence decides, not size: an empty file is refused with the same message as one that
    // holds text.
    const struct
    {
        const char* name;
        QFileInfo item;
        std::string message;
    } cases[] = {
        {"no item", QFileInfo(), "Cant write a csv into a nil item"},
        {"a folder", QFileInfo(dir.path()), "Cant write a csv into a directory"},
        {"an empty file", QFileInfo(empty), existing},
        {"a file with text", QFileInfo(full), existing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor itself throws, so the writer is made inside the lambda.
        EXPECT_EQ(refusal([&] { CSVWriter writer(c.item); }), c.message);
    }
    // A refusal has to come before the file is opened for writing, since opening it that way could
    // empty it.
    EXPECT_EQ(contents(full), "kept");
    EXPECT_EQ(contents(empty), "");
}

TEST(CSVWriterFile, AFileThatCannotBeCreatedIsAnIOError)
{
    test::TempDir dir;
    // The parent folder does not exist, so creating the file fails. That is a different exception
    // type from the refusals above, and the parent folder must not be made on the way.
    EXPECT_THROW(CSVWriter{QFileInfo(dir.file(u"missing/sub.csv"_s))}, CSVWriter::IOError);
    EXPECT_FALSE(QFileInfo::exists(dir.file(u"missing"_s)));
}

TEST(CSVWriterEmpty, TakesItsDeviceFromSetupAtTheFirstLine)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    int asked = 0;
    CSVWriter writer;
    // Counts its calls. Assigning the callback asks for nothing, the first line asks once, and the
    // second line reuses the device it got.
    writer.setup = [&]() -> QIODevice* {
        ++asked;
        return &buffer;
    };
    EXPECT_EQ(asked, 0);
    writer.writeLine({u"a"_s});
    writer.writeLine({u"b"_s});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(buffer.data(), "\"a\"\n\"b\"\n");
    writer.close();
    EXPECT_TRUE(buffer.isOpen()) << "a device the writer was given is its owner's to close";
}

TEST(CSVWriterEmpty, WithoutADeviceRefusesEveryWrite)
{
    // refusal() returns a std::string, so the comparisons below are by text and not by pointer.
    const char* const nil = "Unable to write to nil output stream";
    CSVWriter noSetup;
    EXPECT_EQ(refusal([&] { noSetup.writeLine({u"a"_s}); }), nil);
    EXPECT_EQ(refusal([&] { noSetup.writeField(u"a"_s); }), nil);
    EXPECT_EQ(refusal([&] { noSetup.writeComma(); }), nil);
    EXPECT_EQ(refusal([&] { noSetup.writeEndOfLine(); }), nil);
    CSVWriter setupGivesNone;
    // A callback that hands over a null device counts as having no device, and even a line without
    // values is then refused.
    setupGivesNone.setup = [] { return nullptr; };
    EXPECT_EQ(refusal([&] { setupGivesNone.writeLine({}); }), nil);
}

TEST(CSVWriterPieces, ShapeALineByHand)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CSVWriter writer(buffer);
    writer.setEOLStyle(CSVWriter::EOLStyles::Windows);
    // The line end is fixed by the first line; the pieces write whatever it is then.
    writer.writeEndOfLine();
    // Before any line has been written there is no fixed line end, so the call above adds nothing.
    EXPECT_EQ(buffer.data(), "");
    // A line without values is enough to fix the Windows style; it writes just CR LF, and the
    // later writeEndOfLine() repeats that.
    writer.writeLine({});
    writer.writeField(u"x\"y"_s);
    writer.writeComma();
    writer.writeField(qint64(3));
    writer.writeEndOfLine();
    EXPECT_EQ(buffer.data(), "\r\n\"x\"\"y\",3\r\n");
}

// With a value outside the enumeration no line end is written, so two lines run together as
// `"a""b"`, which CSV quoting reads as the single field `a"b`.
TEST(CSVWriterPieces, AStyleOfNoKnownValueWritesNoLineEnd)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CSVWriter writer(buffer);
    writer.setEOLStyle(static_cast<CSVWriter::EOLStyles>(7));
    writer.writeLine({u"a"_s});
    writer.writeLine({u"b"_s});
    EXPECT_EQ(buffer.data(), "\"a\"\"b\"");
}

TEST(CSVWriterReformat, EachTypeTakesItsOwnCallback)
{
    // No device is needed, because fieldText() only returns the text of a field and writes
    // nothing.
    CSVWriter writer;
    writer.reformatBoolean = [](bool b) { return b ? u"yes"_s : u"no"_s; };
    writer.reformatColor = [](const QColor& c) { return c.name(); };
    writer.reformatDate = [](const QDate& d) { return d.toString(u"dd.MM.yyyy"_s); };
    writer.reformatDateTime = [](const QDateTime& d) { return d.toString(u"HH:mm"_s); };
    writer.reformatDouble = [](double d) { return u"d"_s + QString::number(d); };
    writer.reformatInt32 = [](qint32 i) { return u"i"_s + QString::number(i); };
    writer.reformatInt64 = [](qint64 i) { return u"l"_s + QString::number(i); };
    writer.reformatNil = [] { return u"nil"_s; };
    writer.reformatSingle = [](float f) { return u"f"_s + QString::number(f); };
    // The callback's result is still quoted afterwards: `a"b` becomes `A"B` and then `"A""B"`. The
    // other callbacks' results are used bare, so a boolean gives yes without quotes.
    writer.reformatString = [](const QString& s) { return s.toUpper(); };
    // Takes the values whose type has no callback of its own, such as the unsigned 32-bit 7, which
    // becomes "v7".
    writer.reformatValue = [](const QVariant& v) { return u"v"_s + v.toString(); };
    const struct
    {
        const char* name;
        QVariant value;
        QString text;
    } cases[] = {
        {"boolean", true, u"yes"_s},
        {"colour", QColor(255, 0, 0), u"#ff0000"_s},
        {"date", QDate(2024, 2, 29), u"29.02.2024"_s},
        {"date-time", QDateTime(QDate(2024, 1, 1), QTime(7, 5)), u"07:05"_s},
        {"double", 1.5, u"d1.5"_s},
        {"32-bit integer", qint32(-4), u"i-4"_s},
        {"64-bit integer", qint64(42), u"l42"_s},
        {"nil", QVariant(), u"nil"_s},
        {"single", 0.25f, u"f0.25"_s},
        {"text, still enclosed", u"ab"_s, u"\"AB\""_s},
        {"any other type", QVariant(quint32(7)), u"v7"_s},
        {"a callback's quote is still doubled", u"a\"b"_s, u"\"A\"\"B\""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writer.fieldText(c.value), c.text);
    }
    // Without callbacks each value keeps its own text.
    const CSVWriter plain;
    // A boolean and a number fall back to their plain text without quotes, and a null value to an
    // empty one.
    EXPECT_EQ(plain.fieldText(true), u"true"_s);
    EXPECT_EQ(plain.fieldText(qint32(-4)), u"-4"_s);
    EXPECT_EQ(plain.fieldText(QVariant()), QString());
}

}  // namespace
}  // namespace qrvn
