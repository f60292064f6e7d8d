// qrvn-ui SCRIPT.json: opens the real main window (offscreen unless a display is set) as
// the program opens it, settings restored from the script's "settings" folder or from a
// fresh store, and runs the script's steps in order, one line per step. Exit status 0 when every
// step ran, 1 when one failed (the line says why), 2 when the script cannot be read. A test tool:
// it answers the window's dialogs from the script and is never installed.
#include "app/ui/AppShell.h"
#include "app/ui/BatesColourPicker.h"
#include "app/ui/ToolPages.h"
#include "inputlist/FileImport.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/WindowLayout.h"
#include "mainwindow/ui/ContentArea.h"
#include "mainwindow/ui/InnerTabPanel.h"
#include "mainwindow/ui/MainWindow.h"
#include "mainwindow/ui/ScriptedDialogs.h"
#include "mainwindow/ui/WindowStyle.h"
#include "platform/system/PreferencesFile.h"
#include "platform/system/ProcessEnvironment.h"
#include "platform/system/UnavailableCredentialStore.h"
#include "platform/system/VersionFetcher.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>
#include <QThread>
#include <QTreeView>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace Qt::StringLiterals;

void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Lets the window paint, lay out and run its timers for a moment.
void settle(int ms = 50)
{
    QDeadlineTimer until(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (!until.hasExpired());
}

// The driver reaches no network: an update check finds the server unreachable.
class NoNetwork : public qrvn::platform::VersionFetcher
{
public:
    qrvn::platform::FetchReply fetch(const QUrl&) override
    {
        qrvn::platform::FetchReply reply;
        reply.error = u"qrvn-ui reaches no network"_s;
        return reply;
    }
};

class Driver
{
public:
    Driver(qrvn::MainWindow& window, qrvn::AppShell& shell, qrvn::ToolPages& pages,
           qrvn::ScriptedDialogs& dialogs)
        : m_window(window), m_shell(shell), m_pages(pages), m_dialogs(dialogs)
    {
    }

    // "" when the step ran, else why it failed.
    QString run(const QJsonObject& step)
    {
        const QString kind = step.keys().value(0);
        const QJsonValue v = step.value(kind);
        if (kind == u"tab")
            return tab(v.toString());
        if (kind == u"set")
            return set(v.toObject());
        if (kind == u"add_files")
            return add(v.toArray());
        if (kind == u"add_folder")
            return addFolder(v.toString());
        if (kind == u"answer") {
            for (const QJsonValue& a : v.toArray())
                m_dialogs.queue({a.toString()});
            return {};
        }
        if (kind == u"action") {
            QString reason;
            if (!m_shell.trigger(v.toString(), &reason))
                return reason;
            // Load Files and Load Folders add on the import's worker.
            return waitForAdditions();
        }
        if (kind == u"click")
            return click(v.toString());
        if (kind == u"select")
            return select(v.toArray());
        if (kind == u"edit")
            return edit(v.toObject());
        if (kind == u"sort")
            return sort(v.toObject());
        if (kind == u"wait")
            return wait(v.toObject());
        if (kind == u"wait_jobs")
            return waitForJobs(v.toInt(60));
        if (kind == u"shot")
            return shot(v.toString());
        if (kind == u"reveal")
            return reveal(v.toString());
        if (kind == u"dump")
            return dump(v.toString());
        if (kind == u"size") {
            const QJsonArray a = v.toArray();
            m_window.resizeContent(QSize(a.at(0).toInt(), a.at(1).toInt()));
            settle();
            return {};
        }
        return u"unknown step \"%1\""_s.arg(kind);
    }

private:
    QString tab(const QString& caption)
    {
        const int page = indexOf(qrvn::WindowLayout::pageCaptions(), caption);
        if (page >= 0) {
            static_cast<QTabBar*>(m_window.widget(u"tabbar"_s))->setCurrentIndex(page);
            settle();
            return {};
        }
        // A panel of the inner tab panel of "Filename Changer".
        const int panel = indexOf(qrvn::WindowLayout::innerPanelCaptions(), caption);
        if (panel >= 0) {
            static_cast<QTabBar*>(m_window.widget(u"tabbar"_s))->setCurrentIndex(3);
            static_cast<qrvn::InnerTabPanel*>(m_window.widget(u"TabPanel2"_s))
                ->setCurrentIndex(panel);
            settle();
            return {};
        }
        return u"no page or panel \"%1\""_s.arg(caption);
    }

    static int indexOf(const QStringList& list, const QString& text)
    {
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].compare(text, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    QString set(const QJsonObject& values)
    {
        for (auto it = values.begin(); it != values.end(); ++it) {
            const QString error = setOne(it.key(), it.value());
            if (!error.isEmpty())
                return error;
        }
        settle();
        return {};
    }

    // As a user would: the same widget signals as a click, a choice or typing.
    QString setOne(const QString& name, const QJsonValue& value)
    {
        QWidget* w = m_window.widget(name);
        if (!w)
            return u"no control \"%1\""_s.arg(name);
        if (!w->isEnabled())
            return u"\"%1\" is disabled"_s.arg(name);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int row = 0; row < combo->count(); ++row) {
                if (combo->itemText(row).compare(value.toString(), Qt::CaseInsensitive) == 0) {
                    combo->setCurrentIndex(row);
                    Q_EMIT combo->activated(row);
                    return {};
                }
            }
            return u"\"%1\" has no row \"%2\""_s.arg(name, value.toString());
        }
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            if (box->isChecked() != value.toBool())
                box->click();
            return {};
        }
        if (auto* field = qobject_cast<QLineEdit*>(w)) {
            const QString text =
                value.isString() ? value.toString() : QString::number(value.toDouble());
            if (field->isReadOnly()) {
                // A read-only field takes a folder the way a drop gives it.
                field->setText(text);
            } else {
                field->selectAll();
                field->insert(text);
            }
            return {};
        }
        if (auto* area = qobject_cast<QPlainTextEdit*>(w)) {
            area->setPlainText(value.toString());
            return {};
        }
        if (auto* slider = qobject_cast<QSlider*>(w)) {
            slider->setValue(value.isString() ? value.toString().toInt() : value.toInt());
            return {};
        }
        return u"\"%1\" takes no value"_s.arg(name);
    }

    // ["LIST", ROW]: the row chosen in the list's view, as a click on it would.
    QString select(const QJsonArray& listAndRow)
    {
        const QString name = listAndRow.at(0).toString();
        auto* view = qobject_cast<QAbstractItemView*>(m_window.widget(name));
        if (!view)
            return u"no list \"%1\""_s.arg(name);
        const QModelIndex index = view->model()->index(listAndRow.at(1).toInt(), 0);
        if (!index.isValid())
            return u"\"%1\" has no row %2"_s.arg(name).arg(listAndRow.at(1).toInt());
        view->setCurrentIndex(index);
        settle();
        return {};
    }

    QString add(const QJsonArray& paths)
    {
        QStringList list;
        for (const QJsonValue& p : paths)
            list << p.toString();
        QString reason;
        if (!m_window.dropFiles(listOfPage(), list, &reason))
            return reason;
        return waitForAdditions();
    }

    // A folder import on the shown page's list: on the "Control Center" list with every
    // supported type, the sub-folder question taking the next answer; on the lists of the
    // rename, Bates and merge pages through their "Load Folders", the folder answering its
    // dialog.
    QString addFolder(const QString& folder)
    {
        const QString list = listOfPage();
        if (list == u"Listbox3" || list == u"bateslist" || list == u"mergelist") {
            m_dialogs.queue({folder});
            QString reason;
            if (!m_shell.trigger(u"loadfolders"_s, &reason))
                return reason;
            return waitForAdditions();
        }
        if (list != u"Listbox1")
            return u"Adding folders to the list \"%1\" is not built yet"_s.arg(list);
        if (!m_shell.import().loadfolders(folder, u"Include All Supported File Types"_s))
            return u"files are still being added"_s;
        return waitForAdditions();
    }

    // A click on a button of the layout, as the mouse gives it.
    QString click(const QString& name)
    {
        auto* button = qobject_cast<QAbstractButton*>(m_window.widget(name));
        if (!button)
            return u"no button \"%1\""_s.arg(name);
        if (!button->isEnabled())
            return u"\"%1\" is disabled"_s.arg(name);
        button->click();
        settle();
        return {};
    }

    // One mouse event of the left button at `at`.
    static void sendClick(QWidget* target, QEvent::Type type, const QPoint& at)
    {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // A step on a list's cell or column: the list named "list" (the shown page's list when
    // absent), its "row" and "column"; no view when the list is missing or disabled.
    struct ListStep
    {
        QTreeView* view = nullptr;
        int row = -1;
        int column = -1;
        QString failure;
    };

    ListStep listStep(const QJsonObject& what) const
    {
        ListStep step;
        const QString name = what.value(u"list"_s).toString(listOfPage());
        auto* view = qobject_cast<QTreeView*>(m_window.widget(name));
        if (!view || !view->model())
            step.failure = u"no list \"%1\""_s.arg(name);
        else if (!view->isEnabled())
            step.failure = u"\"%1\" is disabled"_s.arg(name);
        else
            step.view = view;
        step.row = what.value(u"row"_s).toInt(-1);
        step.column = what.value(u"column"_s).toInt(-1);
        return step;
    }

    // Types into a cell as a user would: the cell double-clicked (or clicked once more while
    // selected), the text typed over its old one, then the focus moved away, which ends the
    // edit.
    QString edit(const QJsonObject& what)
    {
        const auto [view, row, column, failure] = listStep(what);
        if (!view)
            return failure;
        const QModelIndex index = view->model()->index(row, column);
        if (!index.isValid())
            return u"\"%1\" has no cell %2, %3"_s.arg(view->objectName()).arg(row).arg(column);
        if (!(index.flags() & Qt::ItemIsEditable))
            return u"cell %1, %2 of \"%3\" is not editable"_s.arg(row).arg(column).arg(
                view->objectName());
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
            sendClick(view->viewport(), type, at);
        // A list that edits on a click of the selected row only: one more click, and the
        // editor opens once a double click can no longer come.
        if (!view->indexWidget(index)) {
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                sendClick(view->viewport(), type, at);
            settle(QApplication::doubleClickInterval() + 100);
        }
        auto* field = qobject_cast<QLineEdit*>(view->indexWidget(index));
        if (!field)
            return u"cell %1, %2 of \"%3\" opened no editor"_s.arg(row).arg(column).arg(
                view->objectName());
        field->selectAll();
        field->insert(what.value(u"text"_s).toString());
        view->setFocus(Qt::OtherFocusReason);
        // Without an active window no focus event comes: the editor is told it lost it.
        if (view->indexWidget(index) == field) {
            QFocusEvent lost(QEvent::FocusOut, Qt::OtherFocusReason);
            QApplication::sendEvent(field, &lost);
        }
        settle();
        return {};
    }

    // A click on a column's header, as the mouse gives it.
    QString sort(const QJsonObject& what)
    {
        const ListStep step = listStep(what);
        QTreeView* view = step.view;
        if (!view)
            return step.failure;
        const int column = step.column;
        QHeaderView* header = view->header();
        if (column < 0 || column >= header->count() || header->isSectionHidden(column) ||
            header->sectionSize(column) == 0 || view->isHeaderHidden())
            return u"\"%1\" shows no header of column %2"_s.arg(view->objectName()).arg(column);
        if (view->model()->rowCount() > 0)
            view->scrollTo(view->model()->index(0, column));
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        if (!header->viewport()->rect().contains(at))
            return u"the header of column %1 is out of view"_s.arg(column);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            sendClick(header->viewport(), type, at);
        settle();
        return {};
    }

    // Every job of the window has ended: the conversion's, the tool pages' and the audit's,
    // and the automator's worker once its engine was switched off.
    QString waitForJobs(int seconds)
    {
        QDeadlineTimer until(seconds * 1000);
        while (m_window.conversion().runActive() || m_pages.anyRunning()) {
            if (until.hasExpired())
                return u"the jobs did not end within %1 s"_s.arg(seconds);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        settle();
        return {};
    }

    // The rows of an addition are in (its prompts answered from the queue).
    QString waitForAdditions()
    {
        QDeadlineTimer until(120000);
        while (m_shell.import().isloading() || m_pages.adding()) {
            if (until.hasExpired())
                return u"the files were not added within 120 s"_s;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        settle();
        return {};
    }

    // The list that the page's toolbar items act on.
    QString listOfPage() const
    {
        switch (m_window.currentPage()) {
        case 2:
            return u"Listbox2"_s;
        case 3:
            return u"Listbox3"_s;
        case 4:
            return u"bateslist"_s;
        case 6:
            return u"mergelist"_s;
        default:
            return u"Listbox1"_s;
        }
    }

    QString textOf(const QString& name) const
    {
        if (auto* text = m_window.controls().find<qrvn::TextControl>(name))
            return text->text();
        QWidget* w = m_window.widget(name);
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        if (auto* field = qobject_cast<QLineEdit*>(w))
            return field->text();
        if (auto* area = qobject_cast<QPlainTextEdit*>(w))
            return area->toPlainText();
        return {};
    }

    QString wait(const QJsonObject& what)
    {
        const QString name = what.value(u"control"_s).toString();
        const QString needle = what.value(u"contains"_s).toString();
        if (!m_window.widget(name) && !m_window.controls().contains(name))
            return u"no control \"%1\""_s.arg(name);
        const int seconds = what.value(u"seconds"_s).toInt(30);
        QDeadlineTimer until(seconds * 1000);
        while (!textOf(name).contains(needle)) {
            if (until.hasExpired())
                return u"\"%1\" did not come to hold \"%2\" within %3 s"_s.arg(name, needle)
                    .arg(seconds);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return {};
    }

    QString shot(const QString& path)
    {
        settle(100);
        if (!m_window.grab().save(path, "PNG"))
            return u"cannot write %1"_s.arg(path);
        return {};
    }

    // Scrolls the window's content, where it scrolls, until the control is in view.
    QString reveal(const QString& name)
    {
        QWidget* w = m_window.widget(name);
        if (!w)
            return u"no control \"%1\""_s.arg(name);
        m_window.scrollArea()->ensureWidgetVisible(w, 2, 2);
        settle();
        return {};
    }

    QString dump(const QString& path)
    {
        QJsonObject out;
        out[u"page"_s] = m_window.currentPage();
        const QSize size = m_window.content()->size();
        out[u"size"_s] = QJsonArray{size.width(), size.height()};
        // The part of the content in view: its top-left corner and size.
        const QScrollArea* scroll = m_window.scrollArea();
        const QSize view = scroll->viewport()->size();
        out[u"view"_s] =
            QJsonArray{scroll->horizontalScrollBar()->value(), scroll->verticalScrollBar()->value(),
                       view.width(), view.height()};
        out[u"widgets"_s] = m_window.dump();
        out[u"toolbar"_s] = m_shell.toolbarDump();
        out[u"menus"_s] = m_shell.menuDump();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QJsonDocument(out).toJson(QJsonDocument::Indented)) < 0 || !file.commit())
            return u"cannot write %1"_s.arg(path);
        return {};
    }

    qrvn::MainWindow& m_window;
    qrvn::AppShell& m_shell;
    qrvn::ToolPages& m_pages;
    qrvn::ScriptedDialogs& m_dialogs;
};

// The offscreen platform's one screen as the script's "screen" asks for ([width, height],
// a desktop's free area) or else 1920 x 1200, so that the window opens as on a desktop
// with room for it. The file lives while the platform reads it, in QApplication's making.
void offscreenScreen(const char* scriptPath, QTemporaryFile& config)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform != "offscreen")
        return;
    QFile file(QString::fromLocal8Bit(scriptPath));
    const QJsonArray asked = file.open(QIODevice::ReadOnly)
                                 ? QJsonDocument::fromJson(file.readAll())[u"screen"_s].toArray()
                                 : QJsonArray();
    const QJsonObject screen{{u"name"_s, u"qrvn-ui"_s},
                             {u"x"_s, 0},
                             {u"y"_s, 0},
                             {u"width"_s, asked.at(0).toInt(1920)},
                             {u"height"_s, asked.at(1).toInt(1200)},
                             {u"logicalDpi"_s, 96},
                             {u"logicalBaseDpi"_s, 96},
                             {u"dpr"_s, 1}};
    const QJsonObject settings{{u"screens"_s, QJsonArray{screen}}};
    if (!config.open() || config.write(QJsonDocument(settings).toJson()) < 0 || !config.flush())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
}

}  // namespace

int main(int argc, char** argv)
{
    qrvn::platform::setLibraryThreadLimit();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryFile screenConfig;
    if (argc == 2)
        offscreenScreen(argv[1], screenConfig);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Quorvane"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(QRVN_VERSION));
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        say(u"usage: qrvn-ui SCRIPT.json"_s);
        return 2;
    }
    QFile file(args[1]);
    QJsonParseError error{};
    const QJsonDocument doc = file.open(QIODevice::ReadOnly)
                                  ? QJsonDocument::fromJson(file.readAll(), &error)
                                  : QJsonDocument();
    if (!doc.isObject()) {
        say(u"cannot read %1: %2"_s.arg(args[1],
                                        file.isOpen() ? error.errorString() : file.errorString()));
        return 2;
    }
    const QJsonObject script = doc.object();

    // The preferences of the script's folder, never the user's own; a fresh store without
    // one. The driver reaches no keyring: passwords are not kept, as where none is set up.
    const QString settingsFolder = script.value(u"settings"_s).toString();
    QTemporaryDir freshFolder;
    if (settingsFolder.isEmpty() && !freshFolder.isValid()) {
        say(u"cannot make a folder for the settings: %1"_s.arg(freshFolder.errorString()));
        return 2;
    }
    qrvn::platform::PreferencesFile preferences(
        settingsFolder.isEmpty() ? freshFolder.path() : QDir(settingsFolder).absolutePath());
    qrvn::platform::UnavailableCredentialStore credentials(u"qrvn-ui reaches no keyring"_s);

    qrvn::WindowStyle::apply(app);
    const std::unique_ptr<qrvn::ControlModel> controls(qrvn::ControlModel::createMainWindow());
    qrvn::ScriptedDialogs dialogs;
    dialogs.setObserver([](const QString& shown) { say(u"  dialog %1"_s.arg(shown)); });
    qrvn::MainWindow window(*controls, dialogs);
    std::optional<int> exitCode;
    window.setExitHandler([&exitCode](int code) {
        say(u"  program ends with %1"_s.arg(code));
        exitCode = code;
    });
    NoNetwork network;
    qrvn::AppShell shell(window, dialogs, network);
    // What the window would show in the desktop's viewer is only reported.
    shell.setUrlOpener([](const QUrl& url) {
        say(u"  open %1"_s.arg(url.toLocalFile()));
        return true;
    });
    qrvn::ToolPages pages(window, shell, dialogs);
    shell.attachSettings(preferences, credentials);
    shell.opening(false);
    settle(100);
    Driver driver(window, shell, pages, dialogs);
    if (script.contains(u"size"_s)) {
        const QJsonArray size = script.value(u"size"_s).toArray();
        driver.run(QJsonObject{{u"size"_s, size}});
    }
    const QJsonArray steps = script.value(u"steps"_s).toArray();
    for (int i = 0; i < steps.size(); ++i) {
        const QJsonObject step = steps.at(i).toObject();
        const QString kind = step.keys().value(0);
        const QString failure = driver.run(step);
        if (!failure.isEmpty()) {
            say(u"step %1 %2: failed: %3"_s.arg(i + 1).arg(kind, failure));
            return 1;
        }
        say(u"step %1 %2: ok"_s.arg(i + 1).arg(kind));
    }
    return 0;
}
