#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace qrvn {

class BufferedBinaryInputStream;

// Reads comma-separated text into rows of byte fields and hands each row to its owner as it
// is read: separator ",", a field optionally enclosed in double quotes, a doubled quote
// inside an enclosed field standing for one. CR LF, a lone CR and a lone LF all end a row;
// a line end inside an enclosed field belongs to the field. A UTF-8 byte-order mark at the
// very start is skipped. Fields are bytes as read: no encoding is assumed.
//
// Malformed input is reported through `error` and the parse goes on where it can: a
// quote inside an unenclosed field drops that field (the row keeps its others); an
// enclosed field still open at the end drops its row alone, every row before it having
// been handed out already. A file that cannot be read raises `error` with row 0.
//
// A parse runs on its caller's thread and calls the callbacks synchronously; one parse at
// a time per object. Unset callbacks are skipped.
class CSVParser
{
public:
    using Fields = QList<QByteArray>;

    // The first byte of each counts.
    QByteArray fieldseparator = QByteArrayLiteral(",");
    QByteArray fieldenclosure = QByteArrayLiteral("\"");
    // When not empty, taken out of every field value ("XX" stands for one "X").
    QByteArray FieldsEscapedBy;
    // Row 1 comes as `headers` instead of `newLine`.
    bool treatFirstLineAsHeaders = false;

    // Row numbers count rows from 1 (an empty line is a row; a line end inside a field is
    // not); field numbers count from 1 within the row.
    std::function<void(qint64 row, qint64 field, const QString& message)> error;
    std::function<void()> finished;
    std::function<void(qint64 row, const Fields& fields)> headers;
    std::function<void(qint64 row, const Fields& fields)> newLine;

    void parse(const QString& path);
    void parseText(const QByteArray& text);

    // "An error occured reading field " + f + " of line " + r
    static QString fieldErrorMessage(qint64 row, qint64 field);
    // "Unterminated quote on line " + r + " field " + f
    static QString unterminatedQuoteMessage(qint64 row, qint64 field);

private:
    void run(BufferedBinaryInputStream& in);
    void handleLine(qint64 row);
    void newField(const QByteArray& value);

    Fields m_currentRow;
};

}  // namespace qrvn
