#include "optimizer/OptimizerFileSize.h"

#include <QFileInfo>
#include <QLocale>

namespace qrvn {

QString getfilesize(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("0");
    QLocale locale;
    // Digit groups even where the locale leaves them out by default (the C locale).
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    QString text = locale.toString(double(info.size()) / 1000.0, 'f', 2);
    // Below 1 the text starts with its zero digit, which the size text leaves out.
    if (text.startsWith(locale.zeroDigit()))
        text.remove(0, locale.zeroDigit().size());
    return text;
}

}  // namespace qrvn
