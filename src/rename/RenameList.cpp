/*
 * Fills the rename list from chosen files, folders, drops or a CSV file, applies hand-typed names
 * to it and exports it again. Chosen files, folders and drops go through addFile, which decides
 * whether a path becomes a row; the CSV import checks and adds its rows itself. The fillers count
 * rows before and after, and the difference is what the log reports. The edited flag is raised by
 * a typed name and lowered by the loaders and the import. Controls are looked up by name in the
 * shared model, so no row data is kept here.
 */
#include "rename/RenameList.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "platform/system/AtomicReplace.h"
#include "rename/CSVParser.h"
#include "rename/CSVWriter.h"
#include "rename/NamePattern.h"
#include "rename/RenameJob.h"

#include <QDir>
#include <QFileInfo>

namespace qrvn {

namespace cn = controlname;

RenameList::RenameList(ControlModel& controls) : m_controls(controls) {}

ListControl& RenameList::list() const
{
    return m_controls.list(cn::Listbox3);
}

void RenameList::log(const QStringList& lines)
{
    m_controls.text(cn::statustext2).prependLines(lines);
}

void RenameList::docount()
{
    const int n = list().rowCount();
    m_controls.text(cn::totalCount)
        .setText(n == 1 ? QStringLiteral("Number Of File : 1")
                        : QStringLiteral("Number Of Files : ") + QString::number(n));
}

void RenameList::addStatusLine(int added)
{
    // Only counts above 1 take the plural, so 0 gives "0 File added to the list", while the
    // counter in docount shows "Number Of Files : 0".
    log({QString::number(added) + (added > 1 ? QStringLiteral(" Files added to the list")
                                             : QStringLiteral(" File added to the list"))});
}

// Returns whether a row was added, but the callers work from the change in row count instead.
// Duplicates are not looked for: a path given twice makes two rows.
bool RenameList::addFile(const QString& path, bool skipDotNames)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (skipDotNames && name.startsWith(QLatin1Char('.')))
        return false;
    // A link is listed as itself; a link to a folder, like a folder, is not listed.
    if (info.isDir() || (!info.isSymLink() && !info.isReadable()))
        return false;
    // exists() follows a link, so a link whose target is gone counts as missing and is kept only
    // by the isSymLink test.
    if (!info.exists() && !info.isSymLink())
        return false;
    // Old and new name start out equal, so an untouched row means no change. The saved name stays
    // empty because only the CSV import supplies one.
    list().addRow({name, name, info.absoluteFilePath(), QString()});
    return true;
}

void RenameList::loadfiles2(const QStringList& paths)
{
    Control& wheel = m_controls.control(cn::ProgressWheel1);
    if (!paths.isEmpty())
        wheel.setVisible(true);
    const int before = list().rowCount();
    for (const QString& path : paths)
        addFile(path, false);
    docount();
    if (!paths.isEmpty())
        addStatusLine(list().rowCount() - before);
    m_isdirty = false;
    wheel.setVisible(false);
}

void RenameList::loadfolders2(const QString& folder)
{
    Control& wheel = m_controls.control(cn::ProgressWheel1);
    wheel.setVisible(true);
    const int before = list().rowCount();
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        // System makes the listing include links whose target is gone, which Files alone leaves
        // out. Hidden also brings in dot names, which addFile drops because it is called with
        // true.
        const QStringList names =
            dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
        for (const QString& name : names)
            addFile(dir.filePath(name), true);
    }
    // Reached for a cancelled dialog as well, which therefore logs a count of 0.
    addStatusLine(list().rowCount() - before);
    docount();
    m_isdirty = false;
    wheel.setVisible(false);
}

// Unlike the two loaders, a drop leaves m_isdirty alone, so names typed before it still count as
// edited.
void RenameList::dropFiles(const QStringList& paths)
{
    Control& wheel = m_controls.control(cn::ProgressWheel1);
    wheel.setVisible(true);
    list().setVisible(false);
    const int before = list().rowCount();
    for (const QString& path : paths)
        addFile(path, false);
    docount();
    addStatusLine(list().rowCount() - before);
    list().setVisible(true);
    wheel.setVisible(false);
}

void RenameList::editNewName(int row, const QString& typed)
{
    ListControl& l = list();
    if (row < 0 || row >= l.rowCount())
        return;
    // The extension comes from the file's path, not from the name cells, so repeated edits cannot
    // wear it away. For a listed "a.JPG", typing "b" or "b.png" gives "b.JPG", while "b.jpg" stays
    // as typed.
    const QString kept =
        NamePattern::extension(QFileInfo(l.cell(row, FilePath)).fileName()).trimmed();
    QString name = typed;
    // A file without an extension takes the typed text whole, including any extension in it.
    if (!kept.isEmpty()) {
        const QString ext = NamePattern::extension(typed);
        if (ext.compare(kept, Qt::CaseInsensitive) != 0)
            name = NamePattern::baseName(typed) + QLatin1Char('.') + kept;
    }
    if (name == l.cell(row, NewName))
        return;
    l.setCell(row, NewName, name);
    m_isdirty = true;
    m_controls.checkBox(cn::dontmesswiththelist).setChecked(true);
}

void RenameList::loadcsv(const QString& csvPath)
{
    ListControl& l = list();
    const int before = l.rowCount();
    const QFileInfo csv(csvPath);
    QStringList problems;  // oldest first
    if (csv.isFile() && csv.isReadable()) {
        ListControl& csvlist = m_controls.list(cn::csvlist);
        // The CSV is first read into this helper list and then walked. It is emptied beforehand,
        // or rows of an earlier import would be added again.
        csvlist.removeAllRows();
        CSVParser parser;
        parser.newLine = [&csvlist](qint64, const CSVParser::Fields& fields) {
            // A line with fewer than two fields yields empty text for the missing ones instead of
            // reading past the end.
            const auto text = [&fields](int i) {
                return i < fields.size() ? QString::fromUtf8(fields.at(i)).trimmed() : QString();
            };
            csvlist.addRow({text(0), text(1)});
        };
        parser.error = [&problems, &csvPath](qint64, qint64, const QString& message) {
            problems << csvPath + QStringLiteral(": ") + message;
        };
        parser.parse(csvPath);

        const QDir folder = csv.absoluteDir();
        const int rows = csvlist.rowCount();
        for (int r = 0; r < rows; ++r) {
            const QString old = csvlist.cell(r, 0);
            if (old.isEmpty())
                continue;
            // Only a name of a file beside the CSV: never a path out of its folder.
            if (!RenameJob::validName(old)) {
                problems << QStringLiteral("\"%1\" was not added: only names of files in the "
                                           "CSV file's folder are taken")
                                .arg(old);
                continue;
            }
            QString name = csvlist.cell(r, 1);
            // An empty new name means the file keeps its old one.
            if (name.isEmpty())
                name = old;
            // The same rule as for typed names, based on the old name: "a.jpg" with new name
            // "b.png" becomes "b.jpg".
            const QString ext = NamePattern::extension(old);
            if (!ext.isEmpty() &&
                NamePattern::extension(name).compare(ext, Qt::CaseInsensitive) != 0)
                name = NamePattern::baseName(name) + QLatin1Char('.') + ext;
            const QFileInfo file(folder.filePath(old));
            // A name with no file behind it is passed over without a log line. The imported name
            // fills the saved cell too, so later changes to the new name can be undone from it.
            if ((file.exists() && !file.isDir()) || file.isSymLink())
                l.addRow({old, name, file.absoluteFilePath(), name});
        }
        // The boxes change only if rows arrived; a failed or empty import leaves the naming mode
        // as it was.
        if (l.rowCount() > before) {
            m_controls.checkBox(cn::dontmesswiththelist).setChecked(true);
            m_controls.checkBox(cn::justcheckthefilecase).setEnabled(true);
        }
    }
    docount();
    // Later lines go in front of earlier ones, so the count logged next ends up above the
    // problems.
    log(problems);
    addStatusLine(l.rowCount() - before);
    m_isdirty = false;
}

QString RenameList::savecsv(const QString& csvPath) const
{
    const ListControl& l = list();
    // This test must stay ahead of any use of the path: the page calls with an empty path to get
    // this message for an empty list.
    if (l.rowCount() == 0)
        return QStringLiteral("There is Nothing to Export");
    platform::AtomicReplace file(csvPath);
    bool ok = file.open();
    if (ok) {
        CSVWriter writer(file.file());
        for (int r = 0; r < l.rowCount() && ok; ++r)
            ok = writer.writeLine({l.cell(r, OldName), l.cell(r, NewName)});
        // The writer is closed before the commit, and the commit is skipped once a line has
        // failed, so a partial export does not replace the target.
        writer.close();
        ok = ok && file.commit();
    }
    if (!ok)
        return QStringLiteral("The CSV File could not be saved to ") + csvPath +
               QStringLiteral(": ") + file.errorString();
    return QStringLiteral("CSV Export Saved to ") + QFileInfo(csvPath).absoluteFilePath();
}

}  // namespace qrvn
