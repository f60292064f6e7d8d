#include "rename/ui/RenamePage.h"

#include "app/ClearListAction.h"
#include "app/ui/AppShell.h"
#include "app/ui/ListMenu.h"
#include "app/ui/RenamePatternEditor.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ListModel.h"
#include "mainwindow/ui/DialogService.h"
#include "mainwindow/ui/MainWindow.h"
#include "rename/RenameController.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>

namespace qrvn {

namespace {

namespace cn = controlname;
using namespace Qt::StringLiterals;

const QString CsvFilter = u"CSV Files (*.csv)"_s;

// A key that types or deletes text: printable without a command modifier, Backspace, Delete.
bool editsText(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return false;
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete)
        return true;
    const QString text = key.text();
    return !text.isEmpty() && text.at(0).isPrint();
}

}  // namespace

RenamePage::RenamePage(const PageWindow& window, QObject* parent)
    : QObject(parent), m_window(window),
      m_controller(std::make_unique<RenameController>(window.window.controls()))
{
    // Start has made the page's checks; the job table is taken here.
    plugPageJob(window.shell, StartAction::FilenameChanger, *m_controller,
                [this] { m_controller->processnamechange(); });
    // The page tabs stay where they are while files are being renamed.
    connect(m_controller.get(), &RenameController::runStarted, this, [this] {
        m_window.window.widget(u"tabbar"_s)->setEnabled(false);
        m_window.shell.jobStateChanged();
    });
    connect(m_controller.get(), &RenameController::runEnded, this,
            [this] { m_window.window.widget(u"tabbar"_s)->setEnabled(true); });
    bindList();
    window.styleSelection(cn::Listbox3, 15);
    new RenamePatternEditor(window.window, *m_controller, this);
}

RenamePage::~RenamePage() = default;

void RenamePage::bindList()
{
    MainWindow& w = m_window.window;
    AppShell& shell = m_window.shell;
    DialogService& dialogs = m_window.dialogs;
    RenameList& rename = m_controller->renameList();
    ListModel& model = *rename.list().model();
    // The new name is typed in place; the file's extension survives the edit.
    model.setColumnEditable(RenameList::NewName, true);
    model.setEditHandler([&rename](ListModel&, int row, int, const QString& typed) {
        rename.editNewName(row, typed);
    });
    w.setDropHandler(cn::Listbox3,
                     [&rename](const QStringList& paths) { rename.dropFiles(paths); });
    const int page = StartAction::FilenameChanger;
    shell.setRoutine(u"loadfiles"_s, page, [&w, &shell, &dialogs, &rename] {
        const QStringList paths = dialogs.openFiles(&w, u"Add Files to List"_s, QString(),
                                                    shell.startFolder(), u"Add Files to List"_s);
        // The next dialog, on any page, starts in the first chosen file's folder.
        if (!paths.isEmpty())
            shell.setThefolder(QFileInfo(paths.first()).absolutePath());
        rename.loadfiles2(paths);
    });
    shell.setRoutine(u"loadfolders"_s, page, [&w, &shell, &dialogs, &rename] {
        const QString folder = dialogs.folder(&w, u"Load Folders"_s,
                                              shell.startFolder(QStandardPaths::DesktopLocation));
        if (!folder.isEmpty())
            shell.setThefolder(folder);
        rename.loadfolders2(folder);
    });
    shell.setRoutine(u"preview"_s, -1, [this] { m_controller->dopreview(); });
    shell.setRoutine(u"changecaseonly"_s, -1, [this] { m_controller->changecaseonly(); });
    shell.setRoutine(u"loadcsv"_s, -1, [&w, &shell, &dialogs, &rename] {
        const QString chosen = dialogs.openFile(
            &w, u"Open CSV File"_s, CsvFilter, shell.startFolder(QStandardPaths::PicturesLocation));
        if (chosen.isEmpty()) {
            rename.setIsdirty(false);
            return;
        }
        // Only a file that can be read moves the next dialogs to its folder.
        const QFileInfo csv(chosen);
        if (csv.isFile() && csv.isReadable())
            shell.setThefolder(csv.absolutePath());
        rename.loadcsv(chosen);
    });
    shell.setRoutine(u"savecsv"_s, -1, [this] { savecsv(); });
    shell.clearListAction().setRenameListReset([&rename] { rename.setIsdirty(false); });

    auto* view = qobject_cast<QAbstractItemView*>(w.widget(cn::Listbox3));
    if (!view)
        return;
    view->installEventFilter(this);
    // A click on a selected row's new name edits it in place.
    view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    listmenu::bind(
        view, dialogs, &w,
        {rowSelector(view),
         [] {
             return QStringList{u"Edit New Filename"_s, u"Remove"_s, u"-"_s, u"Preview"_s};
         },
         [&shell, view, &rename](const QString& item) {
             const int row = view->currentIndex().row();
             if (row < 0)
                 return;
             if (sameItem(item, u"Edit New Filename"_s)) {
                 view->edit(view->model()->index(row, RenameList::NewName));
             } else if (sameItem(item, u"Remove"_s)) {
                 rename.list().model()->removeRows(row, 1);
                 rename.docount();
             } else if (sameItem(item, u"Preview"_s)) {
                 shell.openFile(rename.list().cell(row, RenameList::FilePath));
             }
         }});
}

bool RenamePage::eventFilter(QObject* watched, QEvent* event)
{
    // A key that edits text in the list means the names are the user's now: the list keeps
    // them. Moving about or copying leaves the names to the pattern.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        watched == m_window.window.widget(cn::Listbox3) &&
        editsText(*static_cast<QKeyEvent*>(event))) {
        m_window.window.controls().checkBox(cn::dontmesswiththelist).setChecked(true);
        m_controller->renameList().setIsdirty(true);
    }
    return QObject::eventFilter(watched, event);
}

void RenamePage::savecsv()
{
    const RenameList& rename = m_controller->renameList();
    // An empty list is refused before any dialog, with the export's own message.
    if (rename.list().rowCount() == 0) {
        m_window.shell.message(rename.savecsv(QString()));
        return;
    }
    const QString folder = QFileInfo(rename.list().cell(0, RenameList::FilePath)).absolutePath();
    const QString path =
        m_window.dialogs.saveFile(&m_window.window, u"Saving Exported CSV File As ...."_s,
                                  CsvFilter, folder + u"/Quorvane.csv"_s);
    if (!path.isEmpty())
        m_window.shell.message(rename.savecsv(path));
}

}  // namespace qrvn
