/*
 * Checks the CSV parser and writer on their own and then against each other. The parser reports
 * through callbacks, so its tests install lambdas, run one parse and compare what the lambdas
 * recorded. Most parser cases pass through one helper that flattens rows, errors and the end
 * signal into a single list of strings, which puts their order under test too. The writer tests
 * write into an open memory buffer and compare its bytes. The last test feeds the writer's output
 * to the parser, so the quoting rules of both have to agree.
 */
#include "rename/CSVParser.h"
#include "rename/CSVWriter.h"

#include "support/TestSupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

// Rows as "row:field|field", errors as "!row,field message".
QStringList parsed(const QByteArray& input, bool headers = false)
{
    QStringList out;
    CSVParser parser;
    parser.treatFirstLineAsHeaders = headers;
    // Makes a row callback for a prefix: "" prints "1:a|b" and "H" prints "H1:h1|h2". The list is
    // captured by reference and outlives the parser, which is declared after it.
    const auto row = [&out](const char* kind) {
        return [&out, kind](qint64 r, const CSVParser::Fields& fields) {
            QStringList cells;
            for (const QByteArray& f : fields)
                cells << QString::fromUtf8(f);
            out << QString::fromLatin1(kind) + QString::number(r) + ':' + cells.join('|');
        };
    };
    parser.newLine = row("");
    parser.headers = row("H");
    parser.error = [&out](qint64 r, qint64 f, const QString& message) {
        // The message is appended after the numbers are filled in, so a percent sign in it is
        // never taken for a placeholder.
        out << QStringLiteral("!%1,%2 ").arg(r).arg(f) + message;
    };
    parser.finished = [&out] { out << "end"; };
    parser.parseText(input);
    return out;
}

TEST(CSVParser, Rows)
{
    // A line end closes a row, so a final one opens no further row, while two in succession leave
    // an empty row between them. CR directly followed by LF counts once; LF then CR counts twice,
    // so "a\n\rb" gives rows 1, 2 (empty) and 3.
    const struct
    {
        const char* name;
        QByteArray input;
        // A stray quote is reported before its row, and the row then arrives without the bad
        // field: `ab"c,d` gives the error for field 1, then "1:d". An unterminated quote yields no
        // row for its line, but the end signal still follows.
        QStringList rows;
    } cases[] = {
        {"plain", "a,b,c\n", {"1:a|b|c", "end"}},
        {"no final line end", "a,b,c", {"1:a|b|c", "end"}},
        {"comma in quotes", "\"a,b\",c\n", {"1:a,b|c", "end"}},
        {"doubled quotes", "\"say\"\"hi\"\"\"\n", {"1:say\"hi\"", "end"}},
        {"empty fields", "a,,b\n,\na,b,", {"1:a||b", "2:|", "3:a|b|", "end"}},
        {"empty line is a row", "a\n\nb\n", {"1:a", "2:", "3:b", "end"}},
        {"CR LF", "a\r\nb\n", {"1:a", "2:b", "end"}},
        {"lone CR", "a\rb\r", {"1:a", "2:b", "end"}},
        {"LF then CR", "a\n\rb", {"1:a", "2:", "3:b", "end"}},
        {"line end inside quotes", "\"x\ny\",z\nw", {"1:x\ny|z", "2:w", "end"}},
        {"closed then empty quoted", "\"x\",\"\"", {"1:x|", "end"}},
        {"text after closing quote", "\"ab\"c\",d\n", {"1:abc|d", "end"}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "a,b\n",
         {"1:a|b", "end"}},
        {"mark only at the start", "a\nx\xEF\xBB\xBF\n", {"1:a", "2:x\xEF\xBB\xBF", "end"}},
        {"high bytes pass", "\xC3\xA9t\xC3\xA9,x", {"1:\xC3\xA9t\xC3\xA9|x", "end"}},
        {"empty input", "", {"end"}},
        {"quote inside a field",
         "ab\"c,d\n",
         {"!1,1 An error occured reading field 1 of line 1", "1:d", "end"}},
        {"quote inside a later field",
         "x,ab\"\ny\n",
         {"!1,2 An error occured reading field 2 of line 1", "1:x", "2:y", "end"}},
        {"unterminated quote keeps the rows before",
         "a,b\nc,d\n\"abc",
         {"1:a|b", "2:c|d", "!3,1 Unterminated quote on line 3 field 1", "end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsed(c.input), c.rows);
    }
}

TEST(CSVParser, HeadersComeApart)
{
    // The header line counts as row 1, so the first data row is numbered 2.
    EXPECT_EQ(parsed("h1,h2\na,b\n", true), (QStringList{"H1:h1|h2", "2:a|b", "end"}));
}

TEST(CSVParser, ReadsAFileAcrossChunks)
{
    test::TempDir dir;
    // Rows that straddle the 131072-byte chunk, a CR LF split by it included.
    QByteArray bytes;
    int rows = 0;
    // Stops at the first row that brings the size to 393216 bytes or more, so the file crosses the
    // chunk borders at 131072 and 262144.
    while (bytes.size() < 3 * 131072) {
        bytes += "\"row " + QByteArray::number(rows) + "\",x\r\n";
        ++rows;
    }
    const QString path = test::writeFile(dir.file("big.csv"), bytes);
    CSVParser parser;
    int seen = 0;
    bool inOrder = true;
    parser.newLine = [&](qint64 r, const CSVParser::Fields& fields) {
        // Once false, the flag stays false. Row numbers start at 1 and `seen` at 0, so row 1 must
        // hold "row 0". The size is tested before the field is read.
        inOrder = inOrder && r == seen + 1 && fields.size() == 2 &&
                  fields.at(0) == "row " + QByteArray::number(seen);
        ++seen;
    };
    parser.parse(path);
    EXPECT_EQ(seen, rows);
    EXPECT_TRUE(inOrder);
}

TEST(CSVWriter, Bytes)
{
    // Texts are always enclosed and numbers are bare. A null value leaves its field wholly empty,
    // which keeps it apart from an empty text, written as two quotes.
    const struct
    {
        const char* name;
        QVariantList values;
        QByteArray bytes;
    } cases[] = {
        {"two texts", {QString("a"), QString("b")}, "\"a\",\"b\"\n"},
        {"quote doubled", {QString("a\"b")}, "\"a\"\"b\"\n"},
        {"empty text", {QString("")}, "\"\"\n"},
        {"null then text", {QVariant(), QString("x")}, ",\"x\"\n"},
        {"number bare", {qint64(42)}, "42\n"},
        {"no value", {}, "\n"},
        {"comma in text", {QString("a,b")}, "\"a,b\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CSVWriter writer(buffer);
        EXPECT_TRUE(writer.writeLine(c.values));
        EXPECT_EQ(buffer.data(), c.bytes);
    }
}

TEST(CSVWriter, LineEndIsFixedByTheFirstLineAndCloseRefuses)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CSVWriter writer(buffer);
    writer.setEOLStyle(CSVWriter::EOLStyles::Windows);
    writer.writeLine({QString("a")});
    // Comes too late to matter: the first line was written with the Windows style, so the second
    // also ends in CR LF.
    writer.setEOLStyle(CSVWriter::EOLStyles::Unix);
    writer.writeLine({QString("b")});
    writer.close();
    EXPECT_THROW(writer.writeLine({QString("c")}), CSVWriter::UnsupportedOperation);
    EXPECT_EQ(buffer.data(), "\"a\"\r\n\"b\"\r\n");
}

TEST(CSVWriter, WhatItWritesReadsBack)
{
    const QStringList names{"plain.pdf", "with,comma.pdf", "with \"quotes\".pdf", "line\nend",
                            "",          "caf\u00e9.jpg"};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CSVWriter writer(buffer);
    for (const QString& name : names)
        writer.writeLine({name, name + "!"});
    QStringList back;
    CSVParser parser;
    parser.newLine = [&back](qint64, const CSVParser::Fields& f) {
        back << QString::fromUtf8(f.value(0));
        // The second field is the name plus "!", so a shift of fields or a wrongly split name
        // shows up even for the empty name, whose line is `"","!"`.
        EXPECT_EQ(QString::fromUtf8(f.value(1)), QString::fromUtf8(f.value(0)) + "!");
    };
    parser.parseText(buffer.data());
    EXPECT_EQ(back, names);
}

}  // namespace
}  // namespace qrvn
