/*
 * Measures the result first, one extra per line for its break, then appends the lines from last to
 * first and the older text beneath.
 */
#include "mainwindow/LogText.h"

namespace qrvn {

QString linesOnTop(const QStringList& lines, const QString& below)
{
    qsizetype size = below.size();
    for (const QString& line : lines)
        size += line.size() + 1;
    QString text;
    text.reserve(size);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        text += *it;
        text += QLatin1Char('\n');
    }
    text += below;
    return text;
}

} // namespace qrvn
