#include "rename/CSVWriter.h"

#include <QIODevice>

namespace qrvn {

void CSVWriter::setEOLStyle(EOLStyles style)
{
    if (!m_hasWritten)
        m_eolStyle = style;
}

QString CSVWriter::fieldText(const QVariant& value)
{
    if (value.isNull() && value.typeId() != QMetaType::QString)
        return QString();
    QString text = value.toString();
    bool enclose = value.typeId() == QMetaType::QString;
    if (text.contains(QLatin1Char('"'))) {
        enclose = true;
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
    }
    if (text.contains(QLatin1Char('\'')) || text.contains(QLatin1Char('\r')) ||
        text.contains(QLatin1Char('\n')))
        enclose = true;
    return enclose ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

bool CSVWriter::writeLine(const QVariantList& values)
{
    if (m_isClosed)
        throw UnsupportedOperation("Writer is closed");
    if (!m_hasWritten) {
        m_eol = m_eolStyle == EOLStyles::Windows ? QStringLiteral("\r\n") : QStringLiteral("\n");
        m_hasWritten = true;
    }
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += fieldText(values.at(i));
    }
    line += m_eol;
    const QByteArray bytes = line.toUtf8();
    return m_device->write(bytes) == bytes.size();
}

}  // namespace qrvn
