#include "app/ui/ToolPages.h"

#include "app/ClearListAction.h"
#include "app/ui/BatesColourPicker.h"
#include "app/ui/DesktopReportOpener.h"
#include "app/ui/FocusLostHandler.h"
#include "app/ui/FolderDropTarget.h"
#include "app/ui/RenamePatternEditor.h"
#include "app/ui/WindowPasswordPrompt.h"
#include "audit/AuditController.h"
#include "audit/AuditReport.h"
#include "automator/AutomatorController.h"
#include "bates/BatesController.h"
#include "bates/BatesList.h"
#include "inputlist/FolderField.h"
#include "inputlist/ToolList.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ListCounter.h"
#include "mainwindow/ListModel.h"
#include "mainwindow/ui/DialogService.h"
#include "mainwindow/ui/MainWindow.h"
#include "mainwindow/ui/SelectionStyleDelegate.h"
#include "mainwindow/ui/WidgetFactory.h"
#include "merge/MergeController.h"
#include "merge/MergeFileName.h"
#include "merge/MergeList.h"
#include "optimizer/OptimizerController.h"
#include "optimizer/OptimizerList.h"
#include "rename/RenameController.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>

namespace qrvn {

namespace {

namespace cn = controlname;
using namespace Qt::StringLiterals;

const QString PdfFilter = u"PDF Documents (*.pdf)"_s;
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

// Makes `row` the selected row of `view` (which may be null).
std::function<void(int)> rowSelector(QAbstractItemView* view)
{
    return [view](int row) {
        if (view)
            view->setCurrentIndex(view->model()->index(row, 0));
    };
}

bool sameItem(const QString& chosen, const QString& item)
{
    return chosen.compare(item, Qt::CaseInsensitive) == 0;
}

// The file of `source`'s name in the optimizer's save-in folder ("" while the folder is blank).
QString compressedCopy(const ControlModel& controls, const QString& source)
{
    const QString folder = controls.text(cn::savein1).text().trimmed();
    if (folder.isEmpty() || source.trimmed().isEmpty())
        return QString();
    return QDir(folder).filePath(QFileInfo(source).fileName());
}

}  // namespace

ToolPages::ToolPages(MainWindow& window, AppShell& shell, DialogService& dialogs, QObject* parent)
    : QObject(parent), m_window(window), m_shell(shell), m_dialogs(dialogs),
      m_mergeList(std::make_unique<ToolList>(window.controls(), mergeListLayout(window.controls()),
                                             shell.passwordPrompt())),
      m_batesList(
          std::make_unique<ToolList>(window.controls(), batesListLayout(), shell.passwordPrompt())),
      m_optimizerList(std::make_unique<ToolList>(
          window.controls(), optimizerListLayout(window.controls()), shell.passwordPrompt())),
      m_merger(std::make_unique<MergeController>(window.controls())),
      m_bates(std::make_unique<BatesController>(window.controls())),
      m_optimizer(std::make_unique<OptimizerController>(window.controls())),
      m_renamer(std::make_unique<RenameController>(window.controls())),
      m_automator(std::make_unique<AutomatorController>(window.controls())),
      m_opener(std::make_unique<DesktopReportOpener>(shell)),
      m_audit(std::make_unique<AuditController>(window.controls(), shell.list())),
      m_batesColour(std::make_unique<BatesColourPicker>(
          window, [&window, &dialogs](const QString& title, const QColor& initial) {
              return dialogs.colour(&window, title, initial);
          }))
{
    bindToolList(StartAction::Merger, *m_mergeList, quickPreviewMenu(*m_mergeList));
    bindToolList(StartAction::Bates, *m_batesList, quickPreviewMenu(*m_batesList));
    plugPageJob(StartAction::Merger, *m_merger, [this] { m_merger->dostart(); });
    plugPageJob(StartAction::Bates, *m_bates, [this] { m_bates->dostart(); });
    bindOptimizerPage();
    // Start has made the page's checks; the job table is taken here.
    plugPageJob(StartAction::FilenameChanger, *m_renamer,
                [this] { m_renamer->processnamechange(); });
    // The page tabs stay where they are while files are being renamed.
    connect(m_renamer.get(), &RenameController::runStarted, this, [this] {
        m_window.widget(u"tabbar"_s)->setEnabled(false);
        m_shell.jobStateChanged();
    });
    connect(m_renamer.get(), &RenameController::runEnded, this,
            [this] { m_window.widget(u"tabbar"_s)->setEnabled(true); });
    bindRenamePage();
    // The selected row of these lists stands out: bold, italic and larger.
    const struct
    {
        QString list;
        int selectedPixels;
    } styled[] = {{cn::Listbox2, 15}, {cn::bateslist, 14}, {cn::Listbox3, 15}};
    for (const auto& s : styled)
        SelectionStyleDelegate::install(qobject_cast<QAbstractItemView*>(m_window.widget(s.list)),
                                        s.selectedPixels);
    new RenamePatternEditor(window, *m_renamer, this);
    FocusLostHandler::install(window.widget(cn::mergefilename),
                              [this] { mergecheckext(m_window.controls()); });
    bindFolderFields();
    bindAutomator();
    m_audit->setReportOpener(m_opener.get());
    connect(m_audit.get(), &PageJobController::messageBox, &m_shell, &AppShell::message);
    connect(m_audit.get(), &PageJobController::runEnded, &m_shell, &AppShell::jobStateChanged);
    m_shell.setRoutine(u"savepagecount"_s, -1, [this] { savepagecount(); });

    m_window.setOtherJobs([this] { return anyRunning(); }, [this] { stopJobs(); });
    const auto ended = [this] { m_window.otherJobEnded(); };
    for (PageJobController* job : pageJobs())
        connect(job, &PageJobController::runEnded, this, ended);
}

void ToolPages::stopJobs()
{
    for (PageJobController* job : pageJobs())
        job->status().setPleasestop(true);
    m_automator->stopEngine();
    m_automator->waitForWorker();
}

ToolPages::~ToolPages() = default;

std::array<PageJobController*, 5> ToolPages::pageJobs() const
{
    return {m_merger.get(), m_bates.get(), m_optimizer.get(), m_renamer.get(), m_audit.get()};
}

bool ToolPages::anyRunning() const
{
    for (const PageJobController* job : pageJobs()) {
        if (job->runActive())
            return true;
    }
    return m_automator->workerRunning();
}

void ToolPages::updateCount()
{
    qrvn::updateCount(m_window.controls(), m_window.currentPage());
}

int ToolPages::selectedRow(const QString& list) const
{
    const auto* view = qobject_cast<QAbstractItemView*>(m_window.widget(list));
    return view ? view->currentIndex().row() : -1;
}

void ToolPages::bindToolList(int page, ToolList& list, listmenu::Menu menu)
{
    const QString name = list.list().name();
    m_window.setDropHandler(name, [this, list = &list](const QStringList& paths) {
        m_drops.insert(list, paths);
        QTimer::singleShot(0, this, [this, list] { addDropped(list); });
    });
    m_shell.setRoutine(u"loadfiles"_s, page, [this, &list] {
        const QStringList paths = m_dialogs.openFiles(&m_window, u"Add PDFs  to List"_s, PdfFilter,
                                                      m_shell.startFolder(), u"Add PDFs to List"_s);
        if (paths.isEmpty())
            return;
        list.loadfiles(paths);
        m_shell.setThefolder(list.thefolder());
        updateCount();
    });
    m_shell.setRoutine(u"loadfolders"_s, page, [this, &list] {
        const QString folder =
            m_dialogs.folder(&m_window, u"Select PDF Folder to Import"_s, m_shell.startFolder());
        if (folder.isEmpty())
            return;
        list.loadfolders(folder);
        m_shell.setThefolder(list.thefolder());
        updateCount();
    });
    if (auto* view = qobject_cast<QAbstractItemView*>(m_window.widget(name)))
        listmenu::bind(view, m_dialogs, &m_window, std::move(menu));
}

void ToolPages::addDropped(ToolList* list)
{
    const auto waiting = m_drops.constFind(list);
    if (waiting == m_drops.constEnd())
        return;
    const QStringList paths = *waiting;
    m_drops.erase(waiting);
    if (list->dropFiles(paths) >= 0)
        updateCount();
}

listmenu::Menu ToolPages::quickPreviewMenu(ToolList& list)
{
    const QString name = list.list().name();
    return {rowSelector(qobject_cast<QAbstractItemView*>(m_window.widget(name))),
            [] {
                return QStringList{u"Quick Preview"_s, u"Remove"_s};
            },
            [this, name, &list](const QString& item) {
                const int row = selectedRow(name);
                if (row < 0)
                    return;
                if (sameItem(item, u"Remove"_s)) {
                    list.removeRow(row);
                    updateCount();
                } else if (sameItem(item, u"Quick Preview"_s)) {
                    m_shell.openFile(list.pathAt(row));
                }
            },
            [this, name](const QString&) { return selectedRow(name) >= 0; }};
}

void ToolPages::bindRenamePage()
{
    RenameList& rename = m_renamer->renameList();
    ListModel& model = *rename.list().model();
    // The new name is typed in place; the file's extension survives the edit.
    model.setColumnEditable(RenameList::NewName, true);
    model.setEditHandler([&rename](ListModel&, int row, int, const QString& typed) {
        rename.editNewName(row, typed);
    });
    m_window.setDropHandler(cn::Listbox3,
                            [&rename](const QStringList& paths) { rename.dropFiles(paths); });
    const int page = StartAction::FilenameChanger;
    m_shell.setRoutine(u"loadfiles"_s, page, [this, &rename] {
        const QStringList paths =
            m_dialogs.openFiles(&m_window, u"Add Files to List"_s, QString(), m_shell.startFolder(),
                                u"Add Files to List"_s);
        // The next dialog, on any page, starts in the first chosen file's folder.
        if (!paths.isEmpty())
            m_shell.setThefolder(QFileInfo(paths.first()).absolutePath());
        rename.loadfiles2(paths);
    });
    m_shell.setRoutine(u"loadfolders"_s, page, [this, &rename] {
        const QString folder = m_dialogs.folder(
            &m_window, u"Load Folders"_s, m_shell.startFolder(QStandardPaths::DesktopLocation));
        if (!folder.isEmpty())
            m_shell.setThefolder(folder);
        rename.loadfolders2(folder);
    });
    m_shell.setRoutine(u"preview"_s, -1, [this] { m_renamer->dopreview(); });
    m_shell.setRoutine(u"changecaseonly"_s, -1, [this] { m_renamer->changecaseonly(); });
    m_shell.setRoutine(u"loadcsv"_s, -1, [this, &rename] {
        const QString chosen =
            m_dialogs.openFile(&m_window, u"Open CSV File"_s, CsvFilter,
                               m_shell.startFolder(QStandardPaths::PicturesLocation));
        if (chosen.isEmpty()) {
            rename.setIsdirty(false);
            return;
        }
        // Only a file that can be read moves the next dialogs to its folder.
        const QFileInfo csv(chosen);
        if (csv.isFile() && csv.isReadable())
            m_shell.setThefolder(csv.absolutePath());
        rename.loadcsv(chosen);
    });
    m_shell.setRoutine(u"savecsv"_s, -1, [this] { savecsv(); });
    m_shell.clearListAction().setRenameListReset([&rename] { rename.setIsdirty(false); });

    auto* view = qobject_cast<QAbstractItemView*>(m_window.widget(cn::Listbox3));
    if (!view)
        return;
    view->installEventFilter(this);
    // A click on a selected row's new name edits it in place.
    view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    listmenu::bind(
        view, m_dialogs, &m_window,
        {rowSelector(view),
         [] {
             return QStringList{u"Edit New Filename"_s, u"Remove"_s, u"-"_s, u"Preview"_s};
         },
         [this, view, &rename](const QString& item) {
             const int row = view->currentIndex().row();
             if (row < 0)
                 return;
             if (sameItem(item, u"Edit New Filename"_s)) {
                 view->edit(view->model()->index(row, RenameList::NewName));
             } else if (sameItem(item, u"Remove"_s)) {
                 rename.list().model()->removeRows(row, 1);
                 rename.docount();
             } else if (sameItem(item, u"Preview"_s)) {
                 m_shell.openFile(rename.list().cell(row, RenameList::FilePath));
             }
         }});
}

bool ToolPages::eventFilter(QObject* watched, QEvent* event)
{
    // A key that edits text in the list means the names are the user's now: the list keeps
    // them. Moving about or copying leaves the names to the pattern.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        watched == m_window.widget(cn::Listbox3) && editsText(*static_cast<QKeyEvent*>(event))) {
        m_window.controls().checkBox(cn::dontmesswiththelist).setChecked(true);
        m_renamer->renameList().setIsdirty(true);
    }
    return QObject::eventFilter(watched, event);
}

void ToolPages::savecsv()
{
    const RenameList& rename = m_renamer->renameList();
    // An empty list is refused before any dialog, with the export's own message.
    if (rename.list().rowCount() == 0) {
        m_shell.message(rename.savecsv(QString()));
        return;
    }
    const QString folder = QFileInfo(rename.list().cell(0, RenameList::FilePath)).absolutePath();
    const QString path = m_dialogs.saveFile(&m_window, u"Saving Exported CSV File As ...."_s,
                                            CsvFilter, folder + u"/Quorvane.csv"_s);
    if (!path.isEmpty())
        m_shell.message(rename.savecsv(path));
}

void ToolPages::bindOptimizerPage()
{
    bindToolList(StartAction::Optimizer, *m_optimizerList, optimizerMenu());
    plugPageJob(StartAction::Optimizer, *m_optimizer, [this] { m_optimizer->dostart(); });
    auto* view = qobject_cast<QAbstractItemView*>(m_window.widget(cn::Listbox2));
    if (!view)
        return;
    // A finished row is shown selected, wherever it stands in the list by then.
    connect(m_optimizer.get(), &OptimizerController::rowShown, view, rowSelector(view));
    // A double-click previews the selected row's source.
    connect(view, &QAbstractItemView::doubleClicked, this, [this] {
        const int row = selectedRow(cn::Listbox2);
        if (row >= 0)
            m_shell.openFile(m_optimizerList->pathAt(row));
    });
}

listmenu::Menu ToolPages::optimizerMenu()
{
    return {rowSelector(qobject_cast<QAbstractItemView*>(m_window.widget(cn::Listbox2))),
            [] {
                return QStringList{u"Delete from List"_s, u"-"_s, u"Preview Original PDF"_s,
                                   u"Preview Compressed PDF"_s};
            },
            [this](const QString& item) {
                const int row = selectedRow(cn::Listbox2);
                if (row < 0)
                    return;
                const QString source = m_optimizerList->pathAt(row);
                if (sameItem(item, u"Delete from List"_s)) {
                    m_optimizerList->removeRow(row);
                    updateCount();
                } else if (sameItem(item, u"Preview Original PDF"_s)) {
                    m_shell.openFile(source);
                } else if (sameItem(item, u"Preview Compressed PDF"_s)) {
                    const QString copy = compressedCopy(m_window.controls(), source);
                    if (!copy.isEmpty())
                        m_shell.openFile(copy);
                }
            },
            [this](const QString& item) {
                const int row = selectedRow(cn::Listbox2);
                if (row < 0)
                    return false;
                if (!sameItem(item, u"Preview Compressed PDF"_s))
                    return true;
                // Offered once the job has written a file of the source's name there.
                const QString copy =
                    compressedCopy(m_window.controls(), m_optimizerList->pathAt(row));
                return !copy.isEmpty() && QFileInfo(copy).isFile();
            }};
}

void ToolPages::bindFolderFields()
{
    // `startsThere`: the dialog opens in `thefolder` (else Documents), not where the
    // platform's dialog opens by itself; `setsIt`: the choice becomes `thefolder`.
    const struct
    {
        QString field;
        QString button;
        QString title;
        bool bookmark;
        bool startsThere;
        bool setsIt;
    } fields[] = {
        {cn::savein1, cn::selectfolderbtm, u"Select Where You Want to Save the Resized PDFs In"_s,
         false, true, false},
        {cn::batessavein, cn::Button2, u"Save Files in ..."_s, true, true, true},
        {cn::mergesavein, cn::mergeselectfolderbtn, u"Save Files in ..."_s, true, true, true},
        {cn::AutoHotFolder, cn::ahotbtn, u"Check PDF Files in ..."_s, false, false, true},
        {cn::autoMovetoFolder, cn::amovebtn, u"Save Original To ..."_s, false, false, true},
        {cn::autosavein, cn::asavebtn, u"Save TIFF Files in ..."_s, false, false, true},
    };
    ControlModel& controls = m_window.controls();
    for (const auto& f : fields) {
        FolderDropTarget::install(m_window.widget(f.field),
                                  [&controls, field = f.field](const QString& path) {
                                      controls.text(field).setText(folderfield::droppedText(path));
                                  });
        connect(&m_window, &MainWindow::buttonPressed, this,
                [this, &controls, f](const QString& name) {
                    if (name != f.button)
                        return;
                    const QString folder = m_dialogs.folder(
                        &m_window, f.title, f.startsThere ? m_shell.startFolder() : QString());
                    if (folder.isEmpty())
                        return;
                    if (f.setsIt)
                        m_shell.setThefolder(folder);
                    folderfield::choose(controls, f.field, folder, f.bookmark);
                });
    }
}

void ToolPages::bindAutomator()
{
    connect(m_automator.get(), &AutomatorController::messageBox, &m_shell, &AppShell::message);
    connect(&m_window, &MainWindow::buttonPressed, this, [this](const QString& name) {
        if (name == cn::autoStartbtn)
            m_automator->autoStartbtn_Pressed();
    });
    auto* button = qobject_cast<QAbstractButton*>(m_window.widget(cn::autoStartbtn));
    if (!button)
        return;
    button->setText(WidgetFactory::buttonCaption(m_automator->buttonCaption()));
    connect(m_automator.get(), &AutomatorController::buttonCaptionChanged, button,
            [button](const QString& caption) {
                button->setText(WidgetFactory::buttonCaption(caption));
            });
}

void ToolPages::savepagecount()
{
    // An empty list is refused by the audit itself, before any dialog.
    if (m_window.controls().list(cn::Listbox1).rowCount() == 0) {
        m_audit->dopagecountaudit(QString());
        return;
    }
    QString path =
        m_dialogs.saveFile(&m_window, u"Save Report to ...."_s, CsvFilter,
                           AuditReport::defaultFileName(QDateTime::currentDateTime(), QLocale()));
    if (path.isEmpty())
        return;
    if (!path.endsWith(u".csv"_s, Qt::CaseInsensitive))
        path += u".csv"_s;
    if (m_audit->dopagecountaudit(path))
        m_shell.jobStateChanged();
}

}  // namespace qrvn
