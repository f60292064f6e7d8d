/*
 * Turns lists of variants into comma-separated lines on a device that the writer created or was
 * handed. writeLine joins the fieldText of its values and sends the line through write, which
 * encodes it as UTF-8; writeField, writeComma and writeEndOfLine reach the same write piece by
 * piece. m_device never owns its target; a file the writer created belongs to m_outFile. setEOL
 * settles the line end, and m_hasWritten locks it from the first writeLine on.
 */
#include "rename/CSVWriter.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QIODevice>

namespace qrvn {

namespace {

const char* const NilStream = "Unable to write to nil output stream";

// The callback's text when the value's type has one set, else the value's own text.
template <class T, class F> QString reformatted(const F& callback, const QVariant& value)
{
    return callback ? callback(value.value<T>()) : value.toString();
}

}  // namespace

CSVWriter::CSVWriter() : m_wasZeroParamConstructed(true) {}

CSVWriter::CSVWriter(const QFileInfo& item)
{
    if (item.filePath().isEmpty())
        throw UnsupportedOperation("Cant write a csv into a nil item");
    // Asked afresh: the caller's file info may have cached an older state.
    const QFileInfo file(item.filePath());
    if (file.isDir())
        throw UnsupportedOperation("Cant write a csv into a directory");
    // exists() follows links, so isSymLink() is needed to catch a link whose target is gone.
    if (file.exists() || file.isSymLink())
        throw UnsupportedOperation(
            "Cant write a csv into an existing file using this method. Open the file as a text "
            "outoput stream and append to it using the other constructor.");
    m_outFile = std::make_unique<QFile>(file.filePath());
    // NewOnly: a file that appeared since the check is not overwritten either.
    if (!m_outFile->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw IOError(m_outFile->errorString().toStdString());
    m_device = m_outFile.get();
}

CSVWriter::~CSVWriter() = default;

void CSVWriter::setEOLStyle(EOLStyles style)
{
    if (!m_hasWritten)
        m_eolStyle = style;
}

void CSVWriter::setEOL()
{
    if (m_hasWritten)
        return;
    switch (m_eolStyle) {
    case EOLStyles::Native:
    case EOLStyles::MacOS:
    case EOLStyles::Unix:
        m_eol = QStringLiteral("\n");
        break;
    case EOLStyles::Windows:
        m_eol = QStringLiteral("\r\n");
        break;
    }
}

QString CSVWriter::fieldText(const QVariant& value) const
{
    QString text;
    bool enclose = false;
    // A null of text type still takes the text branch and comes out enclosed, which keeps it apart
    // from other nulls, written as nothing unless reformatNil supplies a text.
    if (value.isNull() && value.typeId() != QMetaType::QString) {
        text = reformatNil ? reformatNil() : QString();
    } else {
        switch (value.typeId()) {
        case QMetaType::QString:
            enclose = true;
            text = reformatted<QString>(reformatString, value);
            break;
        case QMetaType::Bool:
            text = reformatted<bool>(reformatBoolean, value);
            break;
        case QMetaType::QColor:
            text = reformatted<QColor>(reformatColor, value);
            break;
        case QMetaType::QDate:
            text = reformatted<QDate>(reformatDate, value);
            break;
        case QMetaType::QDateTime:
            text = reformatted<QDateTime>(reformatDateTime, value);
            break;
        case QMetaType::Double:
            text = reformatted<double>(reformatDouble, value);
            break;
        case QMetaType::Int:
            text = reformatted<qint32>(reformatInt32, value);
            break;
        case QMetaType::LongLong:
            text = reformatted<qint64>(reformatInt64, value);
            break;
        case QMetaType::Float:
            text = reformatted<float>(reformatSingle, value);
            break;
        default:
            text = reformatValue ? reformatValue(value) : value.toString();
            break;
        }
    }
    // Doubling comes after the reformat callbacks, so quotes they produce are covered too: say
    // "hi" becomes "say ""hi""".
    if (text.contains(QLatin1Char('"'))) {
        enclose = true;
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
    }
    // Written bare, a CR or LF would end the row when CSVParser reads it back.
    if (text.contains(QLatin1Char('\'')) || text.contains(QLatin1Char('\r')) ||
        text.contains(QLatin1Char('\n')))
        enclose = true;
    return enclose ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

QIODevice& CSVWriter::stream() const
{
    if (!m_device)
        throw UnsupportedOperation(NilStream);
    return *m_device;
}

bool CSVWriter::write(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Compared in bytes, since UTF-8 can be longer than the text; a short or failed write gives
    // false.
    return stream().write(bytes) == bytes.size();
}

bool CSVWriter::writeComma()
{
    return write(QStringLiteral(","));
}

bool CSVWriter::writeEndOfLine()
{
    // m_eol is empty until setEOL or writeLine has filled it, so a caller that writes in pieces
    // calls setEOL first.
    return write(m_eol);
}

bool CSVWriter::writeField(const QVariant& value)
{
    return write(fieldText(value));
}

bool CSVWriter::writeLine(const QVariantList& values)
{
    if (m_isClosed)
        throw UnsupportedOperation("Writer is closed");
    // Must run before m_hasWritten is set: afterwards setEOL does nothing, and m_eol could stay
    // empty.
    setEOL();
    m_hasWritten = true;
    if (m_wasZeroParamConstructed && !m_device && setup)
        m_device = setup();
    if (!m_device)
        throw UnsupportedOperation(NilStream);
    // The whole line in one write, so a failing device loses whole lines only.
    QString line;
    // With no reformat callbacks, the text x, the integer 5 and a null give "x",5, and the line
    // end; an empty list gives the line end alone.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += fieldText(values.at(i));
    }
    return write(line + m_eol);
}

void CSVWriter::close()
{
    m_isClosed = true;
    // m_outFile is null when the device was handed in, which leaves that device open.
    if (m_outFile)
        m_outFile->close();
}

}  // namespace qrvn
