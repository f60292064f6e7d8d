/*
 * Normalises and checks the name of the merged output, as plain string work plus one function that
 * applies it to the page's field.
 */
#include "merge/MergeFileName.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

#include <QDir>

namespace qrvn {

QString mergeFileName(const QString& name)
{
    const QString trimmed = name.trimmed();
    const qsizetype lastDot = trimmed.lastIndexOf(QLatin1Char('.'));
    const QString extension =
        QLatin1Char('.') + (lastDot < 0 ? QString() : trimmed.mid(lastDot + 1));
    // Cuts at the first place the last extension occurs: "a.TXT.b.txt" gives "a.pdf". Without a
    // dot the extension is just ".", which is not found, so "report" becomes "report.pdf".
    const qsizetype cut = trimmed.indexOf(extension, 0, Qt::CaseInsensitive);
    const QString stem = cut > 0 ? trimmed.left(cut) : trimmed;
    if (stem.trimmed().isEmpty())
        return QString();
    if (extension.compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0)
        return name;
    return stem + QLatin1String(".pdf");
}

bool isMergeFileName(const QString& name)
{
    // The platform's own separator is tested as well, as it is a backslash on Windows.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QDir::separator()) &&
           !name.contains(QChar(0));
}

void mergecheckext(ControlModel& controls)
{
    TextControl& field = controls.text(controlname::mergefilename);
    field.setText(mergeFileName(field.text()));
}

}  // namespace qrvn
