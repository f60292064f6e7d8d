#pragma once

#include <QFileInfo>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

class QColor;
class QDate;
class QDateTime;
class QFile;
class QIODevice;

namespace qrvn {

// Writes comma-separated text, one call per line, in UTF-8 without a byte-order mark, in
// the dialect CSVParser reads: a text value is always enclosed in double quotes with each
// quote inside doubled; any other value is written bare unless its text holds a double
// quote, an apostrophe, a CR or a LF; a null value writes nothing between its commas.
//
// Three ways to make one: on a device its owner opened and keeps (an AtomicReplace's file
// for one that must stay whole until the end); on a new file, which the writer creates and
// owns; or empty, with `setup` handing over a device at the first line. A writer closes
// only the file it created. One owner, one thread; every refusal is thrown before anything is
// written.
class CSVWriter
{
public:
    // The writer's refusals; a failing device's own errors show in its state.
    class UnsupportedOperation : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };
    // The new file could not be created; the message is the system's reason.
    class IOError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    enum class EOLStyles { Native = 0, MacOS = 1, Windows = 2, Unix = 3 };

    // Made empty: the first writeLine asks `setup` for its device.
    CSVWriter();
    // Creates `file` as a new, empty file and writes into it. Throws UnsupportedOperation
    // for a file info without a path ("Cant write a csv into a nil item"), a folder ("Cant
    // write a csv into a directory") and an existing file, even an empty one (to add to a
    // file, open it and use the device constructor); IOError when it cannot be created.
    explicit CSVWriter(const QFileInfo& file);
    // `device` is open for writing and outlives the writer.
    explicit CSVWriter(QIODevice& device) : m_device(&device) {}
    ~CSVWriter();
    CSVWriter(const CSVWriter&) = delete;
    CSVWriter& operator=(const CSVWriter&) = delete;

    EOLStyles eolStyle() const { return m_eolStyle; }
    // Takes effect only before the first line: the line end never changes within a file.
    void setEOLStyle(EOLStyles style);
    // Fixes the line end from the style, unless a line was written already.
    void setEOL();

    // One line of `values`, each a field, then the line end. Throws UnsupportedOperation
    // "Writer is closed" after close(), and "Unable to write to nil output stream" when
    // there is no device (an empty writer whose `setup` gave none). False when the device
    // took less than the whole line.
    bool writeLine(const QVariantList& values);
    // The pieces of a line, straight to the device, for a caller that shapes its lines
    // itself: neither checks close() nor the order of calls. Throw "Unable to write to nil
    // output stream" while there is no device.
    bool writeComma();
    bool writeEndOfLine();
    bool writeField(const QVariant& value);
    // The writer takes no more lines and closes the file it created; a device it was
    // given stays open for its owner.
    void close();

    // The text of one field as writeLine writes it.
    QString fieldText(const QVariant& value) const;

    // Optional: each gives the text written for a value of its type in place of the
    // value's own text form (for a text value, inside the quotes). reformatValue serves
    // every type without a callback of its own.
    std::function<QString(bool)> reformatBoolean;
    std::function<QString(const QColor&)> reformatColor;
    std::function<QString(const QDate&)> reformatDate;
    std::function<QString(const QDateTime&)> reformatDateTime;
    std::function<QString(double)> reformatDouble;
    std::function<QString(qint32)> reformatInt32;
    std::function<QString(qint64)> reformatInt64;
    std::function<QString()> reformatNil;
    std::function<QString(float)> reformatSingle;
    std::function<QString(const QString&)> reformatString;
    std::function<QString(const QVariant&)> reformatValue;
    // The device of an empty writer, asked for once, at its first line; the device is
    // open for writing and outlives the writer. None (or no callback) refuses the line.
    std::function<QIODevice*()> setup;

private:
    QIODevice& stream() const;
    bool write(const QString& text);

    std::unique_ptr<QFile> m_outFile;
    QIODevice* m_device = nullptr;
    EOLStyles m_eolStyle = EOLStyles::Native;
    QString m_eol;
    bool m_hasWritten = false;
    bool m_isClosed = false;
    bool m_wasZeroParamConstructed = false;
};

}  // namespace qrvn
