/*
 * Connects the main window with the actions behind it and carries out toolbar and menu commands.
 * Presses arrive by name in itemTriggered or commandTriggered, which call the start, clear, import
 * and profile code or look up a registered routine. Enabled states are not stored: a job change
 * makes the toolbar ask jobsState again. The file and folder dialogs share m_thefolder as their
 * starting place. attachSettings belongs before opening, which shows the report that loading left
 * behind.
 */
#include "app/ui/AppShell.h"

#include "app/ClearListAction.h"
#include "app/StartAction.h"
#include "app/ui/AboutWindow.h"
#include "app/ui/DialogSubFolderQuestion.h"
#include "app/ui/FolderDropTarget.h"
#include "app/ui/ListMenu.h"
#include "app/ui/MainMenuBar.h"
#include "app/ui/MainToolbar.h"
#include "app/ui/PreferencesPage.h"
#include "app/ui/PreviewPane.h"
#include "app/ui/WindowPasswordPrompt.h"
#include "bates/BatesController.h"
#include "engine/context/OutputModeHelpers.h"
#include "inputlist/ConversionList.h"
#include "inputlist/FileImport.h"
#include "inputlist/FolderField.h"
#include "inputlist/InputFileTypes.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/WindowLayout.h"
#include "mainwindow/ui/CellEditDelegate.h"
#include "mainwindow/ui/DialogService.h"
#include "mainwindow/ui/MainWindow.h"
#include "merge/MergeController.h"
#include "merge/MergeFileName.h"
#include "optimizer/OptimizerController.h"
#include "platform/system/AppInfo.h"
#include "platform/system/VersionFetcher.h"
#include "platform/system/WorkingFolder.h"
#include "rename/RenameController.h"
#include "settings/PreferencesBehaviour.h"
#include "settings/SettingsProfile.h"
#include "settings/SettingsStore.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonObject>
#include <QMenu>
#include <QSysInfo>
#include <QTimer>
#include <QTreeView>
#include <QtConcurrent/QtConcurrentRun>

namespace qrvn {

namespace {

namespace cn = controlname;
using namespace Qt::StringLiterals;

// The pages whose toolbar items act on the "Control Center" list.
bool conversionPage(int page)
{
    // Any index that is not one of the four tool pages counts, the same split that StartAction and
    // ClearListAction make in their default branches.
    return page != StartAction::Optimizer && page != StartAction::FilenameChanger &&
           page != StartAction::Bates && page != StartAction::Merger;
}

// The chosen caption itself goes to FileImport::loadfolders as the filter, so these texts are
// values as well as labels. The first one is the default.
const QStringList& folderFilters()
{
    static const QStringList filters{u"Include All Supported File Types"_s,
                                     u"Include Only TIFF Documents"_s,
                                     u"Include Only PDF Documents"_s, u"Include Only JPEG Images"_s,
                                     u"Include Only PNG Images"_s};
    return filters;
}

// For the types pdf and tif this gives "Documents and Images (*.pdf *.tif)".
QString openFilter()
{
    QStringList patterns;
    for (const QString& type : inputfiletypes::openDialogTypes())
        patterns << u"*."_s + type;
    return u"Documents and Images (%1)"_s.arg(patterns.join(u' '));
}

// One routine name can have a handler for each page: "loadfiles" on page 4 becomes "loadfiles@4".
// Routines that belong to no particular page use -1, as in "preview@-1".
QString routineKey(const QString& routine, int page)
{
    return routine + u'@' + QString::number(page);
}

const QString ProfileFilter = u"Settings Profiles (*.vlz)"_s;

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// m_list, m_prompt and m_question must therefore be declared ahead of m_import, which is given
// references to them, and m_list ahead of m_preview too.
AppShell::AppShell(MainWindow& window, DialogService& dialogs, platform::VersionFetcher& fetcher,
                   QObject* parent)
    : QObject(parent), m_window(window), m_dialogs(dialogs), m_fetcher(fetcher),
      m_behaviour(std::make_unique<PreferencesBehaviour>(window.controls())),
      m_preferencesPage(std::make_unique<PreferencesPage>(window, dialogs, *m_behaviour)),
      m_prompt(std::make_unique<WindowPasswordPrompt>(dialogs, &window)),
      m_question(std::make_unique<DialogSubFolderQuestion>(dialogs, &window)),
      m_list(std::make_unique<ConversionList>(window.controls())),
      m_import(std::make_unique<FileImport>(window.controls(), *m_list, *m_prompt, *m_question)),
      m_start(std::make_unique<StartAction>(window.controls(), window.conversion())),
      m_clear(std::make_unique<ClearListAction>(window.controls())),
      m_preview(std::make_unique<PreviewPane>(window, *m_list, dialogs)),
      m_toolbar(new MainToolbar([this] { return jobsState(); }, &window)),
      m_menus(new MainMenuBar(&window)),
      m_openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    m_openingSteps << u"menus"_s;
    m_window.setMenuBar(m_menus);
    m_window.addToolBar(Qt::TopToolBarArea, m_toolbar);
    connect(m_toolbar, &MainToolbar::itemTriggered, this, &AppShell::itemTriggered);
    connect(m_menus, &MainMenuBar::commandTriggered, this, &AppShell::commandTriggered);
    connect(m_menus, &MainMenuBar::quitRequested, &m_window, &QWidget::close);
    // A new page or an activation shows the page's items, enabled as the jobs allow.
    connect(&m_window, &MainWindow::pageSelected, m_toolbar, &MainToolbar::rebuild);
    connect(&m_window, &MainWindow::activated, this,
            [this] { m_toolbar->rebuild(m_window.currentPage()); });
    connect(m_start.get(), &StartAction::messageBox, this, &AppShell::message);
    connect(m_start.get(), &StartAction::jobStarted, this, &AppShell::jobStateChanged);
    // Closing is part of jobsState, so the toolbar has to be refreshed when it begins, although no
    // job has changed.
    connect(&m_window, &MainWindow::closingAfterJobs, this, &AppShell::jobStateChanged);
    connect(&m_window.conversion(), &ConversionController::runEnded, this,
            &AppShell::jobStateChanged);
    m_window.setDropHandler(cn::Listbox1,
                            [this](const QStringList& paths) { m_import->dropFiles(paths); });
    bindListMenu();
    bindListEditing();
    m_clear->setPreviewReset([this] { m_preview->reset(); });
    m_start->setSaveSettings([this] { saveSettings(); });
    // The toolbar checks each tool page with its controller's own checks.
    m_start->setPageChecks(StartAction::Optimizer, optimizerStartAllowed);
    m_start->setPageChecks(StartAction::FilenameChanger, renameStartAllowed);
    m_start->setPageChecks(StartAction::Bates, batesStartAllowed);
    m_start->setPageChecks(StartAction::Merger, mergeStartAllowed);
    // StartAction leaves the saving of an accepted conversion start to this step; without it the
    // run would start with the settings unsaved.
    m_window.conversion().setBeforeStart([this] { saveSettings(); });
    // There is no loader yet, and until attachSettings creates the store the saver only lets the
    // typed fields follow. attachSettings registers both callbacks again.
    m_window.setSettingsStore({}, [this] { saveSettings(); });
    // The watcher signals in this object's thread, so the dialogs open on the main thread although
    // the fetch ran on a pool thread.
    connect(&m_update, &QFutureWatcher<platform::FetchReply>::finished, this,
            [this] { showUpdateResult(m_updateUserInitiated); });
}

AppShell::~AppShell()
{
    // The adder's worker may wait on a prompt: it is answered before the import ends.
    m_prompt->shutdown();
    // Ended by hand while the list and the prompts it refers to still exist, whatever the order of
    // the members.
    m_import.reset();
    // The worker uses the fetcher through a plain pointer, and the caller may destroy the fetcher
    // once the shell is gone. The wait can last as long as the fetch does.
    m_update.waitForFinished();
}

void AppShell::bindListMenu()
{
    // The cast gives null when the widget is missing or is no item view; the list then simply has
    // no menu.
    auto* view = qobject_cast<QAbstractItemView*>(m_window.widget(cn::Listbox1));
    if (!view)
        return;
    // The connection belongs to the selection model the view has now. A later setModel on the view
    // would bring a new one without it, so the model must already be set.
    if (QItemSelectionModel* selection = view->selectionModel()) {
        connect(selection, &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) {
                    // An invalid index has row -1, so that is what the list receives when no cell
                    // is current.
                    m_list->setSelectedRow(current.row());
                    // Only a press on the file name changes the preview.
                    if (current.isValid() && current.column() == 0 && !m_import->isloading())
                        m_preview->goshow(current.row());
                });
    }
    // The menu works through three callbacks: one takes the row, one builds the item texts on
    // request, and one takes the choice. The choice comes back as its text, so two items with the
    // same text could not be told apart.
    listmenu::bind(view, m_dialogs, &m_window,
                   {[this](int row) { m_list->setSelectedRow(row); },
                    [this] {
                        QStringList items;
                        for (const ConversionList::MenuItem& item : m_list->contextMenu())
                            items << item.text;
                        return items;
                    },
                    [this](const QString& item) { m_list->contextMenuItemSelected(item); }});
    connect(m_list.get(), &ConversionList::quickPreviewRequested, this, &AppShell::openFile);
}

void AppShell::bindListEditing()
{
    // Editing needs the header of a tree view, so the cast is narrower here than in bindListMenu.
    auto* view = qobject_cast<QTreeView*>(m_window.widget(cn::Listbox1));
    if (!view)
        return;
    // An editable cell is typed into after a double click, a click on the selected row or
    // the edit key; the text is taken when the cell loses the focus.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed);
    // The selected row stands out: bold, italic and larger.
    view->setItemDelegate(new CellEditDelegate(
        [this](int row, int column, const QString& typed) { m_list->editCell(row, column, typed); },
        15, view));
    QHeaderView* header = view->header();
    // QHeaderView emits sectionClicked only while its sections are clickable, and the sorting
    // below depends on that signal.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // No sort column until the user clicks one.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // The list decides the direction and returns it; the header only draws the arrow for the
    // column pressed.
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        header->setSortIndicator(column, m_list->headerPressed(column));
    });
}

void AppShell::openFile(const QString& path)
{
    // The desktop's viewer shows the file, when it is still there to be read.
    const QFileInfo file(path.trimmed());
    // A blank path, a folder, a missing file and an unreadable one all end here without a message.
    if (path.trimmed().isEmpty() || !file.isFile() || !file.isReadable())
        return;
    if (!m_openUrl(QUrl::fromLocalFile(file.absoluteFilePath())))
        message(u"No program could open %1: the desktop has no program set for this kind of "
                u"file."_s.arg(QDir::toNativeSeparators(file.absoluteFilePath())));
}

// To be called once: a second call would connect the handlers again, and one press of the button
// would then open the folder dialog twice.
void AppShell::bindControlCenter()
{
    ControlModel& controls = m_window.controls();
    // Runs the same two steps, in the same order, that followUps lists first for loaded settings.
    connect(&controls.popup(cn::imageformat), &PopupControl::selectedIndexChanged, this,
            [&controls] {
                changefilenamebasedonimageformat(controls);
                checkcolorformat(controls);
            });
    // The first file's name stands in for the combined name while the box is ticked.
    connect(
        &controls.checkBox(cn::UseFirstName), &CheckBoxControl::checkedChanged, this,
        [&controls](bool ticked) { controls.control(cn::combinefilename).setEnabled(!ticked); });
    FolderDropTarget::install(m_window.widget(cn::savein), [this](const QString& path) {
        m_window.controls().text(cn::savein).setText(saveinForDrop(path));
    });
    connect(&m_window, &MainWindow::buttonPressed, this, [this](const QString& name) {
        // The signal reports buttons by name, so presses of others pass through here too.
        if (name != cn::saveinbtn)
            return;
        const QString folder = m_dialogs.folder(&m_window, u"Save Files in ..."_s, startFolder());
        if (folder.isEmpty())
            return;
        m_thefolder = folder;
        // absolutePath drops a trailing slash, so "/data/out" and "/data/out/" both end up as
        // "/data/out/".
        m_window.controls().text(cn::savein).setText(QDir(folder).absolutePath() + u'/');
        folderfield::keepBookmark(u"scopedfolder.sf"_s, folder);
    });
}

QString AppShell::startFolder(QStandardPaths::StandardLocation fallback) const
{
    // m_thefolder stays empty until a folder or profile is chosen or an import reports its folder;
    // up to then the standard location is used.
    return m_thefolder.isEmpty() ? QStandardPaths::writableLocation(fallback) : m_thefolder;
}

// A folder stands for itself and a file for the folder around it: "/data/scans" and
// "/data/scans/a.pdf" both give "/data/scans/". A bundle is a folder on disk but is treated as a
// file, so "/data/Tool.app" gives "/data/".
QString AppShell::saveinForDrop(const QString& path)
{
    const QFileInfo dropped(path);
    const bool bundle = path.endsWith(u".app"_s, Qt::CaseInsensitive) ||
                        path.endsWith(u".bundle"_s, Qt::CaseInsensitive);
    const QString folder =
        dropped.isDir() && !bundle ? dropped.absoluteFilePath() : dropped.absolutePath();
    return QDir::toNativeSeparators(folder) + u'/';
}

void AppShell::attachSettings(platform::PreferencesStore& preferences,
                              platform::CredentialStore& credentials)
{
    // Created before the callbacks are registered, because the loader uses m_settings without
    // testing it.
    m_settings =
        std::make_unique<SettingsStore>(m_window.controls(), preferences, credentials, followUps());
    m_window.setSettingsStore(
        [this] {
            // The report is only kept here; opening shows it once the window is visible.
            m_loadReport = m_settings->loadsettings(SettingsStore::installedFontFamilies());
            m_openingSteps << u"settings"_s;
        },
        [this] { saveSettings(); });
}

// The stored settings and the profiles share these steps, so values from either source get the
// same treatment. The lambdas hold the controls and this object by reference, so whoever keeps
// them must not outlive the shell.
SettingsFollowUps AppShell::followUps()
{
    ControlModel& controls = m_window.controls();
    return {[&controls] { changefilenamebasedonimageformat(controls); },
            [&controls] { checkcolorformat(controls); }, [&controls] { mergecheckext(controls); },
            [this] { m_behaviour->followFields(); }};
}

void AppShell::saveSettings()
{
    // Comes before the test for a store, so the typed fields are followed even when there is
    // nowhere to save them.
    m_behaviour->followFields();
    if (!m_settings)
        return;
    // An empty text means success; anything else is the message to show.
    const QString problem = m_settings->savesettings();
    if (!problem.isEmpty())
        message(problem);
}

void AppShell::message(const QString& text, const QString& focus)
{
    // The focus is moved after the dialog has returned, since a dialog still open would hold the
    // focus itself.
    m_dialogs.message(&m_window, text);
    if (!focus.isEmpty())
        m_window.controls().setFocus(focus);
}

// The order counts: the window opens first so that the toolbar is built for the page it settles
// on, and the report waits until there is a visible window to show it over. m_openingSteps gets a
// name after each stage, which makes the sequence traceable.
void AppShell::opening(bool silentUpdateCheck)
{
    m_window.opening();
    m_openingSteps << u"window"_s;
    m_toolbar->rebuild(m_window.currentPage());
    m_openingSteps << u"toolbar"_s;
    m_window.setWindowTitle(AboutWindow::appname());
    // Every window of the program takes the icon, the About window included.
    QApplication::setWindowIcon(AboutWindow::programIcon());
    m_window.setWindowIcon(QApplication::windowIcon());
    m_window.show();

    // The application's own opening: the idle state, the working folder, the report.
    m_window.conversion().updatetimer().stop();
    m_window.controls().range(cn::ProgressBar1).setValue(0);
    m_openingSteps << u"idle"_s;
    platform::WorkingFolder::ensure();
    m_openingSteps << u"workingfolder"_s;
    m_menus->command(u"Checkforupdatesitem"_s)->setVisible(true);
    // The page's own handlers from here on: the restored settings are left as loaded.
    bindControlCenter();
    if (!m_loadReport.isEmpty())
        message(m_loadReport);
    // Cleared so that the report appears only once.
    m_loadReport.clear();
    if (silentUpdateCheck) {
        // The delay lets the window appear before the network is used. Passing this object as
        // context cancels the timer if the shell is destroyed first, and the step below records
        // the scheduling, not the check.
        QTimer::singleShot(1000, this, [this] { CheckforUpdates(false); });
        m_openingSteps << u"updatecheck"_s;
    }
}

// The values fill JobsState by position: conversion, optimizer, renaming, closing. All four are
// bool, so a changed order in the struct would still compile and mix them up. Bates and merge runs
// hold no item back and are left out.
ToolbarItems::JobsState AppShell::jobsState() const
{
    return {m_window.conversion().runActive(), m_start->jobRunning(StartAction::Optimizer),
            m_start->jobRunning(StartAction::FilenameChanger), m_window.closing()};
}

void AppShell::jobStateChanged()
{
    m_toolbar->refresh();
}

// The number is cast without a test, and StartAction puts a value without an enumerator into the
// merger's slot, so only 2, 3, 4 and 6 may be passed.
void AppShell::setPageJob(int page, PageJob job)
{
    m_start->setPageJob(StartAction::Page(page), std::move(job));
    m_toolbar->refresh();
}

// Registering the same routine and page again replaces the earlier handler.
void AppShell::setRoutine(const QString& routine, int page, std::function<void()> handler)
{
    m_routines.insert(routineKey(routine, page), std::move(handler));
}

// A key never registered and one registered with an empty function both lead to the message. The
// handler is called from its place in the map, so it must not replace its own entry while it runs.
void AppShell::runRoutine(const QString& routine, int page, const QString& what)
{
    const auto handler = m_routines.constFind(routineKey(routine, page));
    if (handler != m_routines.constEnd() && *handler)
        (*handler)();
    else
        message(u"%1 is not built yet"_s.arg(what));
}

// Presses an item by name under the rules a user meets: it must be on the current page's toolbar
// and enabled. Toolbar names are tried before menu names. True means the press was delivered, not
// that the work behind it succeeded, and `reason` may be null.
bool AppShell::trigger(const QString& action, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (QAction* item = m_toolbar->item(action)) {
        if (!m_toolbar->shownIdentifiers().contains(item->objectName()))
            return fail(u"\"%1\" is not on the toolbar of the page \"%2\""_s.arg(
                action, WindowLayout::pageCaptions().value(m_window.currentPage())));
        // A disabled QAction ignores trigger silently, so the test here is what gives the caller a
        // reason.
        if (!item->isEnabled())
            return fail(u"\"%1\" is disabled"_s.arg(action));
        item->trigger();
        return true;
    }
    if (QAction* command = m_menus->command(action)) {
        if (!command->isEnabled())
            return fail(u"\"%1\" is disabled"_s.arg(action));
        command->trigger();
        return true;
    }
    return fail(u"no toolbar item or menu command \"%1\""_s.arg(action));
}

void AppShell::itemTriggered(const QString& identifier)
{
    const int page = m_window.currentPage();
    // Read once before the dispatch, so the guards below judge the state at the time of the press,
    // whatever the toolbar showed.
    const bool isrunning = m_start->isrunning();
    if (identifier == u"start") {
        m_start->start(page);
    } else if (identifier == u"stop") {
        // Only the conversion reads the stop request; a press while nothing runs is
        // forgotten by the next run, which clears it first.
        m_window.conversion().stop();
    } else if (identifier == u"clearlist") {
        m_clear->clearlist(page, isrunning);
    } else if (identifier == u"loadfiles") {
        if (!isrunning)
            loadfiles();
    } else if (identifier == u"loadfolders") {
        if (!isrunning)
            loadfolders();
    } else if (identifier == u"loadsettings") {
        if (!isrunning)
            loadfromxml();
    } else if (identifier == u"savesettings") {
        if (!isrunning)
            savetoxml();
    } else if (identifier == u"preview") {
        previewNewNames();
    } else if (identifier == u"loadcsv") {
        runRoutine(identifier, -1, u"Loading a CSV file into the rename list"_s);
    } else if (identifier == u"savecsv") {
        runRoutine(identifier, -1, u"Saving the rename list as a CSV file"_s);
    } else if (identifier == u"savepagecount") {
        runRoutine(identifier, -1, u"The Page Count Audit"_s);
    }
    // Any branch may have started or ended a job, so the states are read again after each press.
    m_toolbar->refresh();
}

// On a tool page this runs that page's own routine and returns false, so the caller must stop: the
// work is already done or refused. On the other pages it returns true unless an import is still
// loading.
bool AppShell::importsHere(const QString& routine, const QString& what)
{
    const int page = m_window.currentPage();
    if (!conversionPage(page)) {
        runRoutine(routine, page,
                   u"Loading %1 into the list of \"%2\""_s.arg(
                       what, WindowLayout::pageCaptions().value(page)));
        return false;
    }
    return !m_import->isloading();
}

void AppShell::loadfiles()
{
    if (!importsHere(u"loadfiles"_s, u"files"_s))
        return;
    const QStringList paths =
        m_dialogs.openFiles(&m_window, u"Add PDFs, TIFFs, JPG & PNG to List"_s, openFilter(),
                            startFolder(), u"Add PDFs, TIFFs, JPG & PNG to List"_s);
    // The start folder moves only when the import accepts the files; a cancelled dialog leaves it
    // alone.
    if (!paths.isEmpty() && m_import->loadfiles(paths))
        m_thefolder = m_import->thefolder();
}

void AppShell::loadfolders()
{
    if (!importsHere(u"loadfolders"_s, u"folders"_s))
        return;
    // Closing the menu without a choice still imports, with every supported type.
    QString filter = folderFilters().first();
    // An answer counts only when it is one of the offered texts; anything else keeps the default.
    // The folder is asked for afterwards, and cancelling that dialog ends the import.
    const std::optional<QString> chosen = m_dialogs.choose(&m_window, folderFilters());
    if (chosen && folderFilters().contains(*chosen))
        filter = *chosen;
    const QString folder =
        m_dialogs.folder(&m_window, u"Select the Folder to Import"_s, startFolder());
    if (!folder.isEmpty() && m_import->loadfolders(folder, filter))
        m_thefolder = m_import->thefolder();
}

void AppShell::loadfromxml()
{
    const QString path = m_dialogs.openFile(&m_window, u"Select Settings Profile File (VLZ)"_s,
                                            ProfileFilter, startFolder());
    if (path.isEmpty())
        return;
    // Set before the file is read, so also when reading it fails.
    m_thefolder = QFileInfo(path).absolutePath();
    const SettingsProfile::Result loaded =
        SettingsProfile(m_window.controls(), followUps()).load(path);
    // The swatches show the loaded colours also where a component kept its value.
    if (loaded.ok)
        m_window.fillColourSwatches();
    // Shown for success and failure alike, since the result carries its own text.
    message(loaded.message);
}

void AppShell::savetoxml()
{
    QString path =
        m_dialogs.saveFile(&m_window, u"Save Settings Profile File (VLZ)"_s, ProfileFilter,
                           QDir(startFolder()).filePath(u"settingsprofile.vlz"_s));
    if (path.isEmpty())
        return;
    m_thefolder = QFileInfo(path).absolutePath();
    // "job" becomes "job.vlz" and "job.txt" becomes "job.txt.vlz", while "job.VLZ" is kept because
    // case is ignored.
    if (!path.endsWith(u".vlz"_s, Qt::CaseInsensitive))
        path += u".vlz"_s;
    message(SettingsProfile(m_window.controls(), followUps()).save(path).message);
}

// Both boxes ticked changes only the case of the names. With dontmesswiththelist alone there is
// nothing to compute, so it reports completion at once. Without it, justcheckthefilecase has no
// effect here and the row count decides between a preview and "Nothing to Process".
void AppShell::previewNewNames()
{
    ControlModel& controls = m_window.controls();
    const bool keep = controls.checkBox(cn::dontmesswiththelist).isChecked();
    const bool caseOnly = controls.checkBox(cn::justcheckthefilecase).isChecked();
    if (keep && caseOnly)
        runRoutine(u"changecaseonly"_s, -1, u"Changing the file case"_s);
    else if (keep)
        message(u"All Done"_s);
    else if (controls.list(cn::Listbox3).rowCount() > 0)
        runRoutine(u"preview"_s, -1, u"The preview of new filenames"_s);
    else
        message(u"Nothing to Process"_s);
}

void AppShell::commandTriggered(const QString& name)
{
    if (name == u"FileAbout")
        about();
    else if (name == u"HelpQuorvaneHelp")
        help();
    else if (name == u"FileLoadSettingsProfile")
        loadfromxml();
    else if (name == u"FileSaveSettingsProfile")
        savetoxml();
    else if (name == u"Checkforupdatesitem")
        CheckforUpdates(true);
    else if (name == u"WindowMinimize")
        m_window.showMinimized();
    else if (name == u"WindowZoom")
        m_window.isMaximized() ? m_window.showNormal() : m_window.showMaximized();
}

void AppShell::about()
{
    // An existing window is used again. The test relies on m_about reading null once the closed
    // window has been deleted.
    if (!m_about) {
        m_about = new AboutWindow(&m_window);
        // The close button ends the instance; a click into it only hides it.
        m_about->setAttribute(Qt::WA_DeleteOnClose);
    }
    // open returns at once, and it also brings back a window that a click had hidden.
    m_about->open();
}

void AppShell::help()
{
    // Nothing without the document; a message when no program opens it.
    openFile(QDir(platform::AppInfo::resourcesFolder()).filePath(u"quorvane.pdf"_s));
}

void AppShell::CheckforUpdates(bool userinitiated)
{
    // One check at a time: a request during a running check is dropped, so m_updateUserInitiated
    // keeps describing the check whose result is still to come.
    if (m_update.isRunning())
        return;
    m_updateUserInitiated = userinitiated;
    platform::VersionFetcher* fetcher = &m_fetcher;
    const QUrl url = UpdateCheck::versionFileUrl();
    // The lambda copies the pointer and the address and does not capture this object, so the pool
    // thread touches none of its members.
    m_update.setFuture(QtConcurrent::run([fetcher, url] { return fetcher->fetch(url); }));
}

bool AppShell::updateCheckRunning() const
{
    return m_update.isRunning();
}

// A check nobody asked for speaks up only about a newer version; the other two outcomes are
// reported only to a user who started the check.
void AppShell::showUpdateResult(bool userinitiated)
{
    const UpdateCheck::Result result =
        UpdateCheck::evaluate(platform::AppInfo::version(), m_update.result());
    switch (result.outcome) {
    case UpdateCheck::Outcome::Unreachable:
        if (userinitiated)
            message(UpdateCheck::unreachableMessage());
        break;
    case UpdateCheck::Outcome::UpToDate:
        if (userinitiated)
            message(UpdateCheck::upToDateMessage());
        break;
    case UpdateCheck::Outcome::Newer: {
        if (m_dialogs.question(&m_window, UpdateCheck::offerQuestion(result.version))) {
            // Qt names the processor "arm64" or "x86_64", for example, so the prefix "arm" selects
            // the ARM disk image and anything else the general one.
            const QString cpu = QSysInfo::currentCpuArchitecture();
            m_openUrl(UpdateCheck::downloadUrl(cpu.startsWith(u"arm"_s)));
        }
        break;
    }
    }
    // Sent for each outcome, and only after any dialog has been answered.
    Q_EMIT updateCheckFinished();
}

// Label and tool tip come from the static table, the enabled state from the live action.
// shownIdentifiers must hold real items only, as a spacer has no table entry.
QJsonArray AppShell::toolbarDump() const
{
    QJsonArray out;
    for (const QString& id : m_toolbar->shownIdentifiers()) {
        const ToolbarItems::Item* spec = ToolbarItems::item(id);
        out.append(QJsonObject{{u"identifier"_s, id},
                               {u"label"_s, spec->label},
                               {u"toolTip"_s, spec->toolTip},
                               {u"enabled"_s, m_toolbar->item(id)->isEnabled()}});
    }
    return out;
}

QJsonArray AppShell::menuDump() const
{
    QJsonArray out;
    for (QAction* command : m_menus->commands()) {
        // A command's menu is found through its QObject parent; when that is no QMenu, the menu
        // name stays empty.
        const auto* menu = qobject_cast<QMenu*>(command->parent());
        out.append(QJsonObject{{u"menu"_s, menu ? menu->objectName() : QString()},
                               {u"name"_s, command->objectName()},
                               {u"caption"_s, command->text()},
                               {u"enabled"_s, command->isEnabled()}});
    }
    return out;
}

}  // namespace qrvn
