/*
 * Gives output names an extension that fits the output mode and keeps two controls in step with
 * the imageformat popup. The name functions rest on cutPosition(), which takes the name's last
 * extension and then searches for it from the left, so a name that repeats its extension is cut at
 * the first occurrence. The functions keep no state between calls: the control functions read the
 * popup afresh and write straight to the other controls.
 */
#include "engine/context/OutputModeHelpers.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

namespace qrvn {

namespace {

QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// Where "." + the name's own extension first occurs; -1 when the name has no ".".
qsizetype cutPosition(const QString& name)
{
    if (!name.contains(QLatin1Char('.')))
        return -1;
    // "scan.pdf.old.pdf" has the extension "pdf", and ".pdf" is first found at 4, so the callers
    // keep just "scan".
    return name.indexOf(QLatin1Char('.') + extensionOf(name), 0, Qt::CaseInsensitive);
}

// The field's name without its extension: the whole name when "." + its extension is
// missing or stands at the very start.
QString fieldBase(const QString& name)
{
    const qsizetype cut = cutPosition(name);
    return cut <= 0 ? name : name.left(cut);
}

// Compared with the popup's index, not its text, so reordering the rows means changing this too.
constexpr int CustomPageFormatRow = 8;

}  // namespace

QString changeext(const QString& name, OutputMode mode)
{
    const QString extension = isTiffMode(mode) ? QStringLiteral(".tif") : QStringLiteral(".pdf");
    const qsizetype cut = cutPosition(name);
    // Tests for below 0 where fieldBase() tests for 0 as well: ".pdf" becomes ".tif" here but
    // ".pdf.tif" there.
    return (cut < 0 ? name : name.left(cut)) + extension;
}

QString mergedTiffName(const QString& typed)
{
    if (typed.isEmpty())
        return QStringLiteral("Combine.tif");
    const QString extension = extensionOf(typed);
    if (extension.compare(QLatin1String("tif"), Qt::CaseInsensitive) == 0 ||
        extension.compare(QLatin1String("tiff"), Qt::CaseInsensitive) == 0)
        return typed;
    return fieldBase(typed) + QStringLiteral(".tif");
}

void changefilenamebasedonimageformat(ControlModel& controls)
{
    TextControl& field = controls.text(controlname::combinefilename);
    const OutputMode mode = outputModeOf(controls.popup(controlname::imageformat).selectedText());
    QString name = field.text();
    // The default reaches the field only in a TIFF or PDF mode; otherwise an empty field stays
    // empty.
    if (name.isEmpty())
        name = QStringLiteral("Combine.tif");
    const QString base = fieldBase(name);
    if (isTiffMode(mode))
        field.setText(base + QStringLiteral(".tif"));
    else if (isPdfMode(mode))
        field.setText(base + QStringLiteral(".pdf"));
}

void checkcolorformat(ControlModel& controls)
{
    const bool custom =
        controls.popup(controlname::imageformat).selectedIndex() == CustomPageFormatRow;
    controls.control(controlname::bwformat).setEnabled(custom);
    controls.control(controlname::colorformat).setEnabled(custom);
}

}  // namespace qrvn
