/*
 * Splits bytes into rows with the state machine in run, which both entry points feed through a
 * BufferedBinaryInputStream. Bytes of a field gather in a local buffer, newField strips escapes
 * and adds the value to m_currentRow, and handleLine hands out the row and empties it. Rows go out
 * while the input is still being read, so those delivered stand even if an error follows. A file
 * that cannot be opened still ends with finished.
 */
#include "rename/CSVParser.h"

#include "rename/BufferedBinaryInputStream.h"

namespace qrvn {

namespace {

constexpr quint8 CR = 13;
constexpr quint8 LF = 10;

// EnclosureSeen means the last byte was an enclosure inside an enclosed field, and the next byte
// settles its meaning: in "a""b" the second quote of the pair adds one quote to the value, while a
// separator or line end closes the field.
enum class State { FieldStart, Unenclosed, Enclosed, EnclosureSeen };

}  // namespace

QString CSVParser::fieldErrorMessage(qint64 row, qint64 field)
{
    return QStringLiteral("An error occured reading field %1 of line %2").arg(field).arg(row);
}

QString CSVParser::unterminatedQuoteMessage(qint64 row, qint64 field)
{
    return QStringLiteral("Unterminated quote on line %1 field %2").arg(row).arg(field);
}

void CSVParser::parse(const QString& path)
{
    const auto in = BufferedBinaryInputStream::open(path);
    if (!in->isOpen()) {
        if (error)
            error(0, 0,
                  QStringLiteral("Unable to read ") + path + QStringLiteral(": ") +
                      in->errorString());
        if (finished)
            finished();
        return;
    }
    run(*in);
}

void CSVParser::parseText(const QByteArray& text)
{
    const auto in = BufferedBinaryInputStream::fromBytes(text);
    run(*in);
}

void CSVParser::handleLine(qint64 row)
{
    if (row == 1 && treatFirstLineAsHeaders) {
        // Without a headers callback the first row is dropped here, not passed to newLine.
        if (headers)
            headers(row, m_currentRow);
    } else if (newLine) {
        newLine(row, m_currentRow);
    }
    // The callbacks get a reference to this list, so a receiver that needs the row later must copy
    // it.
    m_currentRow.clear();
}

void CSVParser::newField(const QByteArray& value)
{
    if (FieldsEscapedBy.isEmpty()) {
        m_currentRow.append(value);
        return;
    }
    const QByteArray x = FieldsEscapedBy;
    const QByteArray placeholder("\0\1\0", 3);
    QByteArray v = value;
    // Doubled escapes are parked as a placeholder so that removing the single ones leaves them
    // alone: with a backslash as escape, a\\b\c becomes a\bc.
    v.replace(x + x, placeholder);
    v.replace(x, QByteArray());
    v.replace(placeholder, x);
    m_currentRow.append(v);
}

void CSVParser::run(BufferedBinaryInputStream& in)
{
    const quint8 S = quint8(fieldseparator.isEmpty() ? ',' : fieldseparator.at(0));
    const quint8 E = quint8(fieldenclosure.isEmpty() ? '"' : fieldenclosure.at(0));
    m_currentRow.clear();
    qint64 row = 0;
    qint64 field = 1;
    QByteArray buffer;
    State state = State::FieldStart;

    // A byte-order mark is no part of the first field.
    if (in.length() >= 3) {
        const quint8 a = in.readUInt8(), b = in.readUInt8(), c = in.readUInt8();
        if (!(a == 0xEF && b == 0xBB && c == 0xBF))
            in.setPosition(0);
    }

    const auto addField = [&] {
        newField(buffer);
        buffer.clear();
    };
    const auto endRow = [&](quint8 lineEnd) {
        handleLine(row);
        buffer.clear();
        field = 1;
        state = State::FieldStart;
        // CR LF is one line end.
        if (lineEnd == CR && !in.eof()) {
            // A byte other than LF already belongs to the next row, so it is put back.
            const qint64 at = in.position();
            if (in.readUInt8() != LF)
                in.setPosition(at);
        }
    };

    // A separator or a line end closes the field being read; false for any other byte.
    const auto closesField = [&](quint8 b) {
        if (b == S) {
            addField();
            ++field;
            state = State::FieldStart;
            return true;
        }
        if (b == CR || b == LF) {
            addField();
            endRow(b);
            return true;
        }
        return false;
    };

    while (!in.eof()) {
        const quint8 b = in.readUInt8();
        switch (state) {
        case State::FieldStart:
            // Counting at a row's first byte, not at a line end, means that a final line end adds
            // no row.
            if (field == 1)
                ++row;
            if (closesField(b)) {
            } else if (b == E) {
                state = State::Enclosed;
            } else {
                buffer = QByteArray(1, char(b));
                state = State::Unenclosed;
            }
            break;
        case State::Unenclosed:
            if (b == E) {
                if (error)
                    error(row, field, fieldErrorMessage(row, field));
                buffer.clear();
                // The broken field is never added, so later values move left: a,b"x,c reports
                // field 2 and delivers a and c. Advancing the number also keeps FieldStart from
                // counting a second row when the first field is the broken one.
                ++field;
                // The rest of the broken field is skipped up to its separator or line end.
                quint8 stop = 0;
                while (!in.eof()) {
                    const quint8 skipped = in.readUInt8();
                    if (skipped == S || skipped == CR || skipped == LF) {
                        stop = skipped;
                        break;
                    }
                }
                if (stop == S)
                    state = State::FieldStart;
                else
                    endRow(stop);
            } else if (!closesField(b)) {
                buffer.append(char(b));
            }
            break;
        case State::Enclosed:
            if (b == E)
                state = State::EnclosureSeen;
            else
                buffer.append(char(b));
            break;
        case State::EnclosureSeen:
            if (b == E) {
                buffer.append(char(E));
                state = State::Enclosed;
            } else if (!closesField(b)) {
                buffer.append(char(b));
                state = State::Enclosed;
            }
            break;
        }
    }

    if (in.readFailed() && error)
        error(row, field, QStringLiteral("Unable to read past line %1").arg(row));
    if (state == State::Enclosed) {
        if (error)
            error(row, field, unterminatedQuoteMessage(row, field));
        m_currentRow.clear();
    } else if (!(state == State::FieldStart && field == 1)) {
        // The last row had no line end. FieldStart with field 1 means nothing is pending, but
        // after a trailing separator field is at least 2, so a, delivers a and an empty field.
        addField();
        handleLine(row);
    }
    in.close();
    if (finished)
        finished();
}

}  // namespace qrvn
