/*
 * Connects a tool page's widgets to its ToolList and to the shared folder choice. The load
 * routines ask a dialog, pass the choice to the list, store the list's folder in the shell and
 * refresh the count; a cancelled dialog changes nothing. Drops take a detour through m_drop and a
 * timer. The free functions supply the list's context menu and tie folder fields to their drop
 * targets and buttons.
 */
#include "inputlist/ui/ToolListBinding.h"

#include "app/ui/AppShell.h"
#include "app/ui/FolderDropTarget.h"
#include "inputlist/FolderField.h"
#include "inputlist/ToolList.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ui/DialogService.h"
#include "mainwindow/ui/MainWindow.h"

#include <QAbstractItemView>
#include <QTimer>

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;

const QString PdfFilter = u"PDF Documents (*.pdf)"_s;

}  // namespace

ToolListBinding::ToolListBinding(const PageWindow& window, int page, ToolList& list,
                                 listmenu::Menu menu, QObject* parent)
    : QObject(parent), m_window(window), m_list(list)
{
    MainWindow& w = m_window.window;
    AppShell& shell = m_window.shell;
    DialogService& dialogs = m_window.dialogs;
    const QString name = list.list().name();
    w.setDropHandler(name, [this](const QStringList& paths) {
        m_drop = paths;
        // The zero timer lets the drop handler return before files are read and passwords asked
        // for. With this object as context, the call is dropped if the binding is destroyed first.
        QTimer::singleShot(0, this, [this] { addDropped(); });
    });
    // The routine keeps references to the window, shell, dialogs and list as well as this object,
    // so all of them must outlive its use.
    shell.setRoutine(u"loadfiles"_s, page, [this, &w, &shell, &dialogs, &list] {
        const QStringList paths = dialogs.openFiles(&w, u"Add PDFs  to List"_s, PdfFilter,
                                                    shell.startFolder(), u"Add PDFs to List"_s);
        if (paths.isEmpty())
            return;
        list.loadfiles(paths);
        // Must come after loadfiles(), which sets the folder read here.
        shell.setThefolder(list.thefolder());
        m_window.updateCount();
    });
    shell.setRoutine(u"loadfolders"_s, page, [this, &w, &shell, &dialogs, &list] {
        const QString folder =
            dialogs.folder(&w, u"Select PDF Folder to Import"_s, shell.startFolder());
        if (folder.isEmpty())
            return;
        list.loadfolders(folder);
        shell.setThefolder(list.thefolder());
        m_window.updateCount();
    });
    // The cast gives null when the named widget is not an item view, and then no menu is bound.
    if (auto* view = qobject_cast<QAbstractItemView*>(w.widget(name)))
        listmenu::bind(view, dialogs, &w, std::move(menu));
}

void ToolListBinding::addDropped()
{
    // Two drops before the timer fires leave only the later paths; the first call takes them and
    // the second finds nothing.
    if (!m_drop)
        return;
    const QStringList paths = *m_drop;
    // Cleared before the files are added, so that a drop arriving while a password dialog is open
    // is not wiped out afterwards.
    m_drop.reset();
    // Zero added rows still refresh the count; only -1, no PDF dropped, skips it.
    if (m_list.dropFiles(paths) >= 0)
        m_window.updateCount();
}

listmenu::Menu quickPreviewMenu(const PageWindow& window, ToolList& list)
{
    const QString name = list.list().name();
    return {rowSelector(qobject_cast<QAbstractItemView*>(window.window.widget(name))),
            [] {
                return QStringList{u"Quick Preview"_s, u"Remove"_s};
            },
            [window, name, &list](const QString& item) {
                // The row is looked up when an item is chosen, since the selection may have
                // changed since the menu was made.
                const int row = window.selectedRow(name);
                if (row < 0)
                    return;
                if (sameItem(item, u"Remove"_s)) {
                    list.removeRow(row);
                    window.updateCount();
                } else if (sameItem(item, u"Quick Preview"_s)) {
                    window.shell.openFile(list.pathAt(row));
                }
            },
            [window, name](const QString&) { return window.selectedRow(name) >= 0; }};
}

void bindFolderFields(const PageWindow& window, QObject* context,
                      std::initializer_list<FolderFieldButton> fields)
{
    ControlModel& controls = window.window.controls();
    for (const FolderFieldButton& f : fields) {
        // The field name is copied into the handler because the initializer list does not outlive
        // this call.
        FolderDropTarget::install(window.window.widget(f.field),
                                  [&controls, field = f.field](const QString& path) {
                                      controls.text(field).setText(folderfield::droppedText(path));
                                  });
        // The signal reports every button by name, so each field's handler filters for its own.
        // The connection ends with context.
        QObject::connect(&window.window, &MainWindow::buttonPressed, context,
                         [window, &controls, f](const QString& name) {
                             if (name != f.button)
                                 return;
                             // Without startsThere the dialog is given an empty start folder
                             // instead of the shell's.
                             const QString folder = window.dialogs.folder(
                                 &window.window, f.title,
                                 f.startsThere ? window.shell.startFolder() : QString());
                             if (folder.isEmpty())
                                 return;
                             if (f.setsIt)
                                 window.shell.setThefolder(folder);
                             folderfield::choose(controls, f.field, folder, f.bookmark);
                         });
    }
}

}  // namespace qrvn
