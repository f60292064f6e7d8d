// qrvn-ui SCRIPT.json: opens the real main window (offscreen unless a display is set) and
// runs the script's steps in order, one line per step. Exit status 0 when every step ran,
// 1 when one failed (the line says why), 2 when the script cannot be read. A test tool:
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
#include "platform/system/ProcessEnvironment.h"
#include "platform/system/VersionFetcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSlider>
#include <QTabBar>
#include <QTextStream>
#include <QThread>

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
        if (kind == u"wait")
            return wait(v.toObject());
        if (kind == u"wait_jobs")
            return waitForJobs(v.toInt(60));
        if (kind == u"shot")
            return shot(v.toString());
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

    QString dump(const QString& path)
    {
        QJsonObject out;
        out[u"page"_s] = m_window.currentPage();
        const QSize size = m_window.content()->size();
        out[u"size"_s] = QJsonArray{size.width(), size.height()};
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

}  // namespace

int main(int argc, char** argv)
{
    qrvn::platform::limitLibraryThreads(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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

    qrvn::WindowStyle::apply(app);
    const std::unique_ptr<qrvn::ControlModel> controls(qrvn::ControlModel::createMainWindow());
    qrvn::ScriptedDialogs dialogs;
    dialogs.setObserver([](const QString& shown) { say(u"  dialog %1"_s.arg(shown)); });
    qrvn::MainWindow window(*controls, dialogs);
    std::optional<int> exitCode;
    window.setExitHandler([&exitCode](int code) { exitCode = code; });
    NoNetwork network;
    qrvn::AppShell shell(window, dialogs, network);
    // What the window would show in the desktop's viewer is only reported.
    shell.setUrlOpener([](const QUrl& url) { say(u"  open %1"_s.arg(url.toLocalFile())); });
    qrvn::ToolPages pages(window, shell, dialogs);
    // The colour panel is only reported; it picks nothing.
    pages.batesColour().setPanel(
        [](const QString& title, const QColor& initial) -> std::optional<QColor> {
            say(u"  colour panel %1 at %2"_s.arg(title, initial.name(QColor::HexArgb)));
            return std::nullopt;
        });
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
