#pragma once

#include <QDateTime>
#include <QString>

namespace qrvn {

class ControlModel;

// The name-pattern language of the "Filename Changer": a pure function of the page's
// settings, one file's name and dates, and the file's row in the list.
//
// Name tokens, replaced in this order, each result open to the later replacements (so a
// "{RunningNo}" brought in by the prefix becomes the number): "{Date1}", "{Date2}",
// "{Filename}" (the name without its extension), "{Prefix}", "{Suffix}", "{RunningNo}".
// Date tokens, in each date format in this order: "{YYYY}", "{YY}", "{MM}", "{DD}",
// "{HH}", "{NN}" (minutes), "{SS}". Tokens match ignoring case; other text, braces
// included, is copied as it is. The new name is the replaced pattern, then "." and the
// extension when the name has one (an extension-less name gets no trailing "."), then the
// case option over the whole of it.
// The options of `filecase`, in its row order: "As Is", "All Lowercase", "All Uppercase",
// "All Title Casing". fileCaseOf takes the row's text exactly as the popup spells it; any
// other text is Unlisted, which changes no name. Pure function, any thread.
enum class FileCase { AsIs, Lower, Upper, Title, Unlisted };
FileCase fileCaseOf(const QString& rowText);

class NamePattern
{
public:
    // The page's controls as the pattern reads them.
    struct Settings
    {
        QString pattern = QStringLiteral("{Filename}");  // trimmed
        QString prefix;                                  // as typed
        QString suffix;                                  // as typed
        qint64 startNumber = 1;
        int digits = 1;  // the least width of the running number
        QString dateFormat1;
        int dateSource1 = 0;
        QString dateFormat2;
        int dateSource2 = 0;
        FileCase fileCase = FileCase::AsIs;
    };

    // The file's side: its own name as the folder holds it, and its dates.
    struct File
    {
        QString name;
        QDateTime created;
        QDateTime modified;
        QDateTime accessed;
    };

    explicit NamePattern(Settings settings) : m_settings(std::move(settings)) {}
    // The settings from the "Filename Changer" controls: `filenameformat`, `prefix`,
    // `suffix`, `startno`, `noofdigits`, `dateformat`, `datetouse1`, `dateformat2`,
    // `datetouse2`, `filecase`. Main thread.
    static Settings fromControls(const ControlModel& controls);

    const Settings& settings() const { return m_settings; }

    // The new name of `file` standing in row `row` (0-based) of the list.
    QString newName(const File& file, qint64 row) const;

    // The date of `source`: 0 the creation date, 1 the modification date, 2 the last
    // access; any other value the creation date.
    static QDateTime dateOf(const File& file, int source);
    // `format` with its date tokens replaced by the fields of `date`, in local time. No
    // other character is interpreted: a "%" stays a "%".
    static QString formatDate(const QString& format, const QDateTime& date);
    // start + row in decimal, padded on the left with zeros to `digits`, never cut.
    static QString runningNumber(qint64 start, qint64 row, int digits);
    // Upper, Lower, Title (a letter after anything but a letter or digit starts a word); any
    // other option leaves the name as it is.
    static QString applyCase(const QString& name, FileCase fileCase);
    // Whether the pattern names each file apart: it holds "{Filename}", "{RunningNo}",
    // "{Date1}" or "{Date2}", in any case.
    static bool namesFilesApart(const QString& pattern);

    // The name split at its last "." (a leading or trailing "." does not count): the base and the
    // extension without its dot, "" when there is none.
    static QString baseName(const QString& name);
    static QString extension(const QString& name);

private:
    Settings m_settings;
};

}  // namespace qrvn
