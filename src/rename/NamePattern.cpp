/*
 * Builds a new file name from a pattern with tokens in braces. The page's controls are read once
 * into a settings snapshot, which newName then applies to one file and row at a time. It fills in
 * dates, base name, prefix, suffix and number by plain text replacement, so each step works on the
 * text the one before left. The file's own extension is added afterwards, and the case option runs
 * last over the whole result. The static helpers hold no state and also work without a pattern.
 */
#include "rename/NamePattern.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/LeadingNumber.h"

#include <algorithm>

namespace qrvn {

namespace {

namespace cn = controlname;

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Replaces every occurrence but does not scan the inserted text again, so a prefix of "{Prefix}"
// goes in once and is not expanded further.
QString replaced(QString text, const QString& token, const QString& by)
{
    return text.replace(token, by, Qt::CaseInsensitive);
}

// The dot before the extension, or -1: a leading or a trailing dot parts nothing.
qsizetype lastDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < name.size() - 1 ? dot : -1;
}

}  // namespace

NamePattern::Settings NamePattern::fromControls(const ControlModel& controls)
{
    Settings s;
    s.pattern = controls.text(cn::filenameformat).text().trimmed();
    s.prefix = controls.text(cn::prefix).text();
    s.suffix = controls.text(cn::suffix).text();
    s.startNumber = leadingNumber(controls.text(cn::startno).text());
    // Clamped while still 64 bits wide, so a huge number cannot overflow the int: 100 gives 64, -3
    // gives 0.
    s.digits = int(
        std::clamp<qint64>(leadingNumber(controls.popup(cn::noofdigits).selectedText()), 0, 64));
    s.dateFormat1 = controls.text(cn::dateformat).text().trimmed();
    s.dateSource1 = controls.popup(cn::datetouse1).selectedIndex();
    s.dateFormat2 = controls.text(cn::dateformat2).text().trimmed();
    s.dateSource2 = controls.popup(cn::datetouse2).selectedIndex();
    s.fileCase = fileCaseOf(controls.popup(cn::filecase).selectedText());
    return s;
}

QString NamePattern::newName(const File& file, qint64 row) const
{
    const Settings& s = m_settings;
    QString name = s.pattern;
    name = replaced(name, QStringLiteral("{Date1}"),
                    formatDate(s.dateFormat1, dateOf(file, s.dateSource1)));
    name = replaced(name, QStringLiteral("{Date2}"),
                    formatDate(s.dateFormat2, dateOf(file, s.dateSource2)));
    name = replaced(name, QStringLiteral("{Filename}"), baseName(file.name));
    name = replaced(name, QStringLiteral("{Prefix}"), s.prefix);
    name = replaced(name, QStringLiteral("{Suffix}"), s.suffix);
    name =
        replaced(name, QStringLiteral("{RunningNo}"), runningNumber(s.startNumber, row, s.digits));
    // Taken from the file's own name, so dots in the pattern do not count. With pattern
    // "{Filename}_{RunningNo}", start 1, three digits and row 2, "a.b.txt" becomes "a.b_003.txt".
    const QString ext = extension(file.name);
    if (!ext.isEmpty())
        name += QLatin1Char('.') + ext;
    return applyCase(name, s.fileCase);
}

QDateTime NamePattern::dateOf(const File& file, int source)
{
    switch (source) {
    case 1:
        return file.modified;
    case 2:
        return file.accessed;
    default:
        return file.created;
    }
}

QString NamePattern::formatDate(const QString& format, const QDateTime& date)
{
    // A date that cannot be read gives empty fields rather than invented digits.
    const QDateTime local = date.toLocalTime();
    const bool valid = local.isValid();
    const QDate d = local.date();
    const QTime t = local.time();
    const auto field = [valid](const QString& text) { return valid ? text : QString(); };
    QString out = format;
    out = replaced(out, QStringLiteral("{YYYY}"),
                   field(QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))));
    // The remainder of a negative year is negative, so 100 is added before the second remainder:
    // -5 gives 95, and 2024 gives 24.
    out = replaced(out, QStringLiteral("{YY}"), field(twoDigits(((d.year() % 100) + 100) % 100)));
    out = replaced(out, QStringLiteral("{MM}"), field(twoDigits(d.month())));
    out = replaced(out, QStringLiteral("{DD}"), field(twoDigits(d.day())));
    out = replaced(out, QStringLiteral("{HH}"), field(twoDigits(t.hour())));
    out = replaced(out, QStringLiteral("{NN}"), field(twoDigits(t.minute())));
    out = replaced(out, QStringLiteral("{SS}"), field(twoDigits(t.second())));
    return out;
}

QString NamePattern::runningNumber(qint64 start, qint64 row, int digits)
{
    const qint64 n = start + row;
    // The sign stays outside the padded width: start -7 and row 2 give -5, which with three digits
    // is "-005".
    QString text = QString::number(n < 0 ? -n : n);
    if (text.size() < digits)
        text.prepend(QString(digits - text.size(), QLatin1Char('0')));
    return n < 0 ? QLatin1Char('-') + text : text;
}

FileCase fileCaseOf(const QString& rowText)
{
    // The index is cast straight to FileCase, so this list must keep the order of the enum.
    const qsizetype row =
        QStringList{QStringLiteral("As Is"), QStringLiteral("All Lowercase"),
                    QStringLiteral("All Uppercase"), QStringLiteral("All Title Casing")}
            .indexOf(rowText);
    return row < 0 ? FileCase::Unlisted : static_cast<FileCase>(row);
}

QString NamePattern::applyCase(const QString& name, FileCase fileCase)
{
    if (fileCase == FileCase::Upper)
        return name.toUpper();
    if (fileCase == FileCase::Lower)
        return name.toLower();
    if (fileCase != FileCase::Title)
        return name;
    // Lowercased first so that capitals inside a word go too. A digit can open a word, so the "a"
    // here stays small: "IMG_001a.JPG" becomes "Img_001a.Jpg".
    QString out = name.toLower();
    bool wordStart = true;
    for (QChar& c : out) {
        if (c.isLetterOrNumber()) {
            if (wordStart)
                c = c.toTitleCase();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return out;
}

bool NamePattern::namesFilesApart(const QString& pattern)
{
    // Looks at the pattern before any replacement, so a "{RunningNo}" that would come in through
    // the prefix does not count.
    for (const char* token : {"{Filename}", "{RunningNo}", "{Date1}", "{Date2}"}) {
        if (pattern.contains(QLatin1String(token), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString NamePattern::baseName(const QString& name)
{
    // "archive.tar.gz" gives "archive.tar", while ".profile" and "name." come back whole.
    const qsizetype dot = lastDot(name);
    return dot > 0 ? name.left(dot) : name;
}

QString NamePattern::extension(const QString& name)
{
    const qsizetype dot = lastDot(name);
    return dot > 0 ? name.mid(dot + 1) : QString();
}

}  // namespace qrvn
