#pragma once

#include <QString>
#include <QVariant>

#include <stdexcept>

class QIODevice;

namespace qrvn {

// Writes comma-separated text, one call per line, in UTF-8 without a byte-order mark, in
// the dialect CSVParser reads: a text value is always enclosed in double quotes with each
// quote inside doubled; any other value is written bare unless its text holds a double
// quote, an apostrophe, a CR or a LF; a null value writes nothing between its commas.
//
// The writer writes to a device its owner opened and keeps (a QSaveFile for a file that
// must stay whole until the end); it closes nothing but itself. One owner, one thread.
class CSVWriter
{
public:
    // The writer's refusals; the device's own failures show in its state.
    class UnsupportedOperation : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    enum class EOLStyles { Native = 0, MacOS = 1, Windows = 2, Unix = 3 };

    // `device` is open for writing and outlives the writer.
    explicit CSVWriter(QIODevice& device) : m_device(&device) {}

    EOLStyles eolStyle() const { return m_eolStyle; }
    // Takes effect only before the first line: the line end never changes within a file.
    void setEOLStyle(EOLStyles style);

    // One line of `values`, each a field, then the line end. Throws UnsupportedOperation
    // "Writer is closed" after close(). False when the device took less than the whole line.
    bool writeLine(const QVariantList& values);
    // The writer takes no more lines; the device stays open for its owner.
    void close() { m_isClosed = true; }

    // The text of one field as writeLine writes it.
    static QString fieldText(const QVariant& value);

private:
    QIODevice* m_device;
    EOLStyles m_eolStyle = EOLStyles::Native;
    QString m_eol;
    bool m_hasWritten = false;
    bool m_isClosed = false;
};

}  // namespace qrvn
