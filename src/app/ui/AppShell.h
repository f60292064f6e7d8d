#pragma once

#include "app/PageJob.h"
#include "app/ToolbarItems.h"
#include "app/UpdateCheck.h"
#include "settings/SettingsFollowUps.h"

#include <QFutureWatcher>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>

#include <functional>
#include <memory>

namespace qrvn {

namespace platform {
class CredentialStore;
class PreferencesStore;
class VersionFetcher;
}  // namespace platform

class AboutWindow;
class ClearListAction;
class ConversionList;
class DialogService;
class DialogSubFolderQuestion;
class FileImport;
class MainMenuBar;
class MainToolbar;
class MainWindow;
class PreferencesBehaviour;
class PreferencesPage;
class PreviewPane;
class SettingsStore;
class StartAction;
class WindowPasswordPrompt;

// The application around the main window: the menu bar and the toolbar with their
// commands, the "Control Center" list's imports and unlock-password prompt, the settings
// (loaded at the opening, saved at every close and before every Start), the About window
// and the update check. One per program, on the main thread; the window and the dialogs
// outlive it.
class AppShell : public QObject
{
    Q_OBJECT
public:
    // `fetcher` answers the update check (any thread) and outlives the shell.
    AppShell(MainWindow& window, DialogService& dialogs, platform::VersionFetcher& fetcher,
             QObject* parent = nullptr);
    ~AppShell() override;

    // The stores the settings live in; without them nothing is loaded or saved (the
    // window then warns at its close). Before opening(); both outlive the shell.
    void attachSettings(platform::PreferencesStore& preferences,
                        platform::CredentialStore& credentials);

    // The program's opening, once: the window's own opening (settings loaded), the
    // toolbar for the shown page, the title, the window shown, then the idle state (the
    // conversion's status timer off, the progress bar at 0), the working folder made when
    // missing, the settings report shown when the load found problems, and, one second
    // later when `silentUpdateCheck`, the update check that speaks only of a newer version.
    void opening(bool silentUpdateCheck = true);
    // The names of the opening's steps as they ran.
    const QStringList& openingSteps() const { return m_openingSteps; }

    // A toolbar item by identifier or a menu command by name, as a click would. False,
    // with the reason, when there is none, it is not on the page's toolbar or disabled.
    bool trigger(const QString& action, QString* reason);

    // Plugs a tool page's Start job in (see PageJob).
    void setPageJob(int page, PageJob job);
    // Plugs a tool page's toolbar routine in: "loadfiles" or "loadfolders" of a page with
    // a list of its own, or "preview", "changecaseonly", "loadcsv", "savecsv",
    // "savepagecount" (page -1). Unset routines refuse with a message.
    void setRoutine(const QString& routine, int page, std::function<void()> handler);
    // A plugged job started or ended: the toolbar follows.
    void jobStateChanged();

    // The update check; `userinitiated` reports every outcome, else only a newer version.
    // The fetch runs on the thread pool; the messages come on the main thread.
    void CheckforUpdates(bool userinitiated);
    bool updateCheckRunning() const;
    // How an address or a file is opened in the desktop's program for it (QDesktopServices
    // by default); false when no program took it.
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }

    // A message box of the window; `focus` names the control that gets the focus after it
    // ("" for none).
    void message(const QString& text, const QString& focus = {});
    // Shows a file in the desktop's viewer (the opener of setUrlOpener), when it is a
    // readable file; a blank, missing or unreadable path shows nothing and says nothing.
    // When no program opens it, a message box says so with the file's path.
    void openFile(const QString& path);

    // `thefolder`: the folder the window's file and folder dialogs used last, shared by
    // every page; "" until one was used.
    const QString& thefolder() const { return m_thefolder; }
    void setThefolder(const QString& folder) { m_thefolder = folder; }
    // Where a dialog that starts in `thefolder` opens: there, else in the user's
    // `fallback` folder.
    QString startFolder(
        QStandardPaths::StandardLocation fallback = QStandardPaths::DocumentsLocation) const;

    MainToolbar& toolbar() const { return *m_toolbar; }
    ClearListAction& clearListAction() const { return *m_clear; }
    MainMenuBar& menus() const { return *m_menus; }
    ConversionList& list() const { return *m_list; }
    FileImport& import() const { return *m_import; }
    StartAction& startAction() const { return *m_start; }
    WindowPasswordPrompt& passwordPrompt() const { return *m_prompt; }
    PreviewPane& preview() const { return *m_preview; }

    // The toolbar's items in order: identifier, label, toolTip, enabled.
    QJsonArray toolbarDump() const;
    // Every menu command: menu, name, caption, enabled.
    QJsonArray menuDump() const;

    ToolbarItems::JobsState jobsState() const;

    // What a drop of `path` on the save-in field writes there: a folder's own path, the
    // folder of a file or of a bundle folder (".app", ".bundle"), each with a final "/".
    static QString saveinForDrop(const QString& path);

Q_SIGNALS:
    // The update check has shown what it had to show.
    void updateCheckFinished();

private:
    // The "Control Center" page's handlers: the output mode's follow-ups, the first-name
    // switch and the save-in folder dialog.
    void bindControlCenter();
    // The list's context menu ("Quick Preview", "Remove") and its quick preview.
    void bindListMenu();
    // The list's in-place edits (page range, passwords, metadata) and its sorting by a
    // header click.
    void bindListEditing();
    void itemTriggered(const QString& identifier);
    void commandTriggered(const QString& name);
    // The start of the toolbar's imports: true on the conversion's pages while no import
    // runs. A tool page runs its own `routine` instead (for `what`, "files" or "folders").
    bool importsHere(const QString& routine, const QString& what);
    void loadfiles();
    void loadfolders();
    void loadfromxml();
    void savetoxml();
    void previewNewNames();
    void about();
    void help();
    void runRoutine(const QString& routine, int page, const QString& what);
    void showUpdateResult(bool userinitiated);
    void saveSettings();
    // The routines of the output modes and the merger that the settings loaders run.
    SettingsFollowUps followUps();

    MainWindow& m_window;
    DialogService& m_dialogs;
    platform::VersionFetcher& m_fetcher;
    std::unique_ptr<PreferencesBehaviour> m_behaviour;
    std::unique_ptr<PreferencesPage> m_preferencesPage;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<WindowPasswordPrompt> m_prompt;
    std::unique_ptr<DialogSubFolderQuestion> m_question;
    std::unique_ptr<ConversionList> m_list;
    std::unique_ptr<FileImport> m_import;
    std::unique_ptr<StartAction> m_start;
    std::unique_ptr<ClearListAction> m_clear;
    std::unique_ptr<PreviewPane> m_preview;
    MainToolbar* m_toolbar;
    MainMenuBar* m_menus;
    QPointer<AboutWindow> m_about;
    QHash<QString, std::function<void()>> m_routines;
    QFutureWatcher<platform::FetchReply> m_update;
    bool m_updateUserInitiated = false;
    std::function<bool(const QUrl&)> m_openUrl;
    QString m_loadReport;
    QString m_thefolder;
    QStringList m_openingSteps;
};

}  // namespace qrvn
