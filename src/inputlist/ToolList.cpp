/*
 * Feeds a PDF tool page's list from files, a folder or a drop, and supplies its rows to jobs. The
 * three entry points each build file pairs and pass them to add(), which has the adder read them,
 * appends the rows to the list model and returns how many there were; report() then logs that
 * number. The unlock password travels beside the cells as a row value, and toolJobTable() picks it
 * up from there.
 */
#include "inputlist/ToolList.h"

#include "inputlist/FileImport.h"
#include "inputlist/JobTable.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ListModel.h"

#include <QFileInfo>

namespace qrvn {

namespace {

// The line the dialogs put in front of the log.
QString dialogLine(int n)
{
    // The singular form also covers zero: "0 PDF added to the list".
    return QString::number(n) + (n > 1 ? QStringLiteral(" PDFs added to the list")
                                       : QStringLiteral(" PDF added to the list"));
}

FilePair pairOf(const QString& path)
{
    return FilePair{path, QFileInfo(path).fileName()};
}

}  // namespace

// The adder's options come from m_layout because the parameter has already been moved from. This
// relies on m_layout being declared before m_adder.
ToolList::ToolList(ControlModel& controls, Layout layout, PasswordPrompt& prompt)
    : m_controls(controls), m_layout(std::move(layout)), m_adder(prompt, m_layout.adder)
{
}

ListControl& ToolList::list() const
{
    return m_controls.list(m_layout.list);
}

int ToolList::add(std::vector<FilePair> pairs)
{
    // The busy wheel turns and the list takes no clicks while files are examined.
    Control& wheel = m_controls.control(controlname::ProgressWheel1);
    wheel.setVisible(true);
    list().setEnabled(false);
    const std::vector<ToolRow> rows = m_adder.rowsFor(std::move(pairs));
    std::vector<ListModel::Row> added;
    added.reserve(rows.size());
    for (const ToolRow& row : rows)
        added.push_back(ListModel::Row{m_layout.cells(row), {{UnlockPasswordRole, row.password}}});
    // The rows must be in the model before afterAdding runs, as that hook may work from the list's
    // new contents.
    list().model()->appendRows(std::move(added));
    if (m_layout.afterAdding)
        m_layout.afterAdding();
    wheel.setVisible(false);
    list().setEnabled(true);
    return int(rows.size());
}

void ToolList::report(const QString& line)
{
    m_controls.text(m_layout.log).prependLines({line});
}

int ToolList::loadfiles(const QStringList& paths)
{
    std::vector<FilePair> pairs;
    for (const QString& path : paths) {
        pairs.push_back(pairOf(path));
        // Overwritten on each pass, so the last path's folder remains; with no paths the old
        // folder stays.
        m_thefolder = QFileInfo(path).absolutePath();
    }
    const int n = add(std::move(pairs));
    report(dialogLine(n));
    return n;
}

int ToolList::loadfolders(const QString& folder)
{
    m_thefolder = folder;
    const int n = add(FileImport::loadrecursive(folder, false, {QStringLiteral(".pdf")}));
    report(dialogLine(n));
    return n;
}

int ToolList::dropFiles(const QStringList& paths)
{
    std::vector<FilePair> pairs;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir() && info.fileName().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            pairs.push_back(pairOf(path));
    }
    // Returning -1 sets "no PDF among the dropped files" apart from 0, where PDFs were dropped but
    // none gave a row.
    if (pairs.empty())
        return -1;
    const int n = add(std::move(pairs));
    report(QString::number(n) + QStringLiteral(" PDFs added to the list"));
    return n;
}

void ToolList::removeRow(int row)
{
    ListModel* model = list().model();
    if (row >= 0 && row < model->rowCount())
        model->removeRows(row, 1);
}

QString ToolList::pathAt(int row) const
{
    const ListModel* model = list().model();
    if (row < 0 || row >= model->rowCount())
        return {};
    return model->cell(row, m_layout.pathColumn);
}

JobTable toolJobTable(const ControlModel& controls, const QString& list,
                      std::initializer_list<int> columns)
{
    const ListModel& model = *controls.list(list).model();
    JobTable table;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (const int column : columns)
            cells << model.cell(row, column);
        // The password goes after the requested columns, so with three columns it is cell 3
        // counted from 0. Code that reads the table depends on that position.
        cells << model.rowValue(row, ToolList::UnlockPasswordRole).toString();
        table.appendRow(cells);
    }
    return table;
}

}  // namespace qrvn
