// qrvn-run [--threads N] [--memory-budget MiB] JOB.json: the headless driver of one
// conversion run, for tests and checks.
// It fills the "Control Center" controls from the job, lists the files as the list would,
// calls dostart and, once the run has ended, prints the status log as the log control
// shows it (newest line first). --threads sets how many pages are worked on at once
// (default: one per core), --memory-budget how many MiB the pages in flight may take
// (default: 1 GiB, or a quarter of the machine's memory where that is less).
//
// The job is a JSON object of these keys, each optional:
//   "controls"         {name: value} by control name (the caption colour also by its settings
//                      keys "textred", "textgreen", "textblue"): a popup takes its row's text
//                      and a text control a text (a number as its text), a check box true or
//                      false, a slider a number, a window value a number or its decimal text.
//                      A control the job does not name keeps its start value, as in a
//                      freshly opened window (no saved settings are read).
//   "files"            the list's rows in order, each a file's path or an object
//                      {"path": "...", "range": "1-3,5", "password": "...", "base": "/abs"}.
//                      "range" defaults to every page. "base" is the folder the file was
//                      listed through, an absolute folder holding it: with "keeptree" on, the
//                      output goes into the save-in folder + the file's folder below the base.
//                      Without it the file was listed by itself.
//   "stop_before_row"  N: the run is asked to stop as its row N (from 1) starts.
// Exit 0 when the run ended or was refused, 2 when the job file cannot be read, holds a key
// not named here or a value of the wrong type; the reason goes to the error output.

#include "engine/run/ConversionController.h"
#include "inputlist/JobTable.h"
#include "mainwindow/ControlModel.h"
#include "platform/pdf/PageCounter.h"
#include "platform/system/ProcessEnvironment.h"
#include "platform/worker/WorkerProcess.h"
#include "platform/worker/WorkerProgram.h"
#include "settings/WatermarkStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void fail(const QString& reason)
{
    std::fprintf(stderr, "qrvn-run: %s\n", qPrintable(reason));
    std::exit(2);
}

// The value of a popup or text control: a text, or a number as its text.
QString controlText(const QString& name, const QJsonValue& value)
{
    if (!value.isString() && !value.isDouble())
        fail(QStringLiteral("control \"%1\" takes a text").arg(name));
    return value.isString() ? value.toString() : value.toVariant().toString();
}

void setControl(qrvn::ControlModel& controls, const QString& name, const QJsonValue& value)
{
    qrvn::Control* control = controls.find(name);
    if (!control)
        fail(QStringLiteral("unknown control \"%1\"").arg(name));
    switch (control->kind()) {
    case qrvn::Control::Kind::Popup: {
        auto& popup = controls.popup(name);
        const QString text = controlText(name, value);
        if (!popup.selectText(text))
            fail(QStringLiteral("control \"%1\" has no row \"%2\"").arg(name, text));
        break;
    }
    case qrvn::Control::Kind::CheckBox:
        if (!value.isBool())
            fail(QStringLiteral("control \"%1\" takes true or false").arg(name));
        controls.checkBox(name).setChecked(value.toBool());
        break;
    case qrvn::Control::Kind::Slider:
        if (!value.isDouble())
            fail(QStringLiteral("control \"%1\" takes a number").arg(name));
        controls.range(name).setValue(static_cast<qint64>(value.toDouble()));
        break;
    case qrvn::Control::Kind::Value: {
        // Window values (the caption colour) take a number or its decimal text.
        bool ok = value.isDouble();
        qint64 number = static_cast<qint64>(value.toDouble());
        if (value.isString())
            number = value.toString().toLongLong(&ok);
        if (!ok)
            fail(QStringLiteral("control \"%1\" takes a number").arg(name));
        controls.range(name).setValue(number);
        break;
    }
    case qrvn::Control::Kind::TextField:
    case qrvn::Control::Kind::TextArea:
    case qrvn::Control::Kind::Label:
        controls.text(name).setText(controlText(name, value));
        break;
    default:
        fail(QStringLiteral("control \"%1\" cannot be set from a job").arg(name));
    }
}

// Refuses any key of `object` outside `known`; `where` names the object in the reason.
void refuseUnknownKeys(const QJsonObject& object, const QStringList& known, const QString& where)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key()))
            fail(QStringLiteral("%1unknown key \"%2\"").arg(where, it.key()));
    }
}

// One entry of the job's "files", as the list's row will hold it.
struct FileEntry
{
    QString path;
    QString range;     // empty: every page
    QString password;  // empty: none
    QString folder;    // native path of the file's folder
    QString base;      // the list's base folder, or JobTable::NoBaseFolder
};

FileEntry readFileEntry(const QJsonValue& value, qsizetype number)
{
    const QString where = QStringLiteral("file entry %1: ").arg(number);
    FileEntry entry;
    QString base;
    if (value.isString()) {
        entry.path = value.toString();
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        refuseUnknownKeys(o,
                          {QStringLiteral("path"), QStringLiteral("range"),
                           QStringLiteral("password"), QStringLiteral("base")},
                          where);
        const auto text = [&](const char* key) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (!v.isUndefined() && !v.isString())
                fail(QStringLiteral("%1\"%2\" takes a text").arg(where, QLatin1String(key)));
            return v.toString();
        };
        entry.path = text("path");
        entry.range = text("range");
        entry.password = text("password");
        base = text("base");
    } else {
        fail(QStringLiteral("file entry %1 takes a path or an object").arg(number));
    }
    if (entry.path.isEmpty())
        fail(QStringLiteral("file entry %1 has no path").arg(number));

    entry.folder = QDir::toNativeSeparators(QFileInfo(entry.path).absolutePath());
    entry.base = qrvn::JobTable::NoBaseFolder;
    if (!base.isEmpty()) {
        // The engine moves the folder from its base to the save-in folder by replacing
        // the base's text in it, so the base must be a leading part of whole folder names.
        const QString refused = where + QStringLiteral("base \"%1\"").arg(base);
        if (!QDir::isAbsolutePath(base))
            fail(refused + QStringLiteral(" is not an absolute path"));
        entry.base = QDir::toNativeSeparators(QDir::cleanPath(base));
        const QString parent =
            entry.base.endsWith(QDir::separator()) ? entry.base : entry.base + QDir::separator();
        if (!(entry.folder + QDir::separator()).startsWith(parent))
            fail(refused + QStringLiteral(" is not a folder holding ") + entry.path);
    }
    return entry;
}

// `counter`: the helper PDF files are counted in; null: without the helper program.
void addFile(qrvn::ListControl& list, const FileEntry& entry,
             qrvn::platform::WorkerProcess* counter)
{
    const qrvn::platform::PageCount count =
        counter ? qrvn::platform::countPages(entry.path, entry.password, *counter)
                : qrvn::platform::countPages(entry.path, entry.password);
    const qint64 pages = count.pages > 0 ? count.pages : 1;
    QString range = entry.range;
    if (range.isEmpty())
        range = pages == 1 ? QStringLiteral("1") : QStringLiteral("1-%1").arg(pages);

    QStringList cells(qrvn::JobTable::ConversionColumns);
    cells[qrvn::JobTable::FileName] = QFileInfo(entry.path).fileName();
    cells[qrvn::JobTable::PageCount] = QString::number(pages);
    cells[qrvn::JobTable::PageRange] = range;
    cells[qrvn::JobTable::Folder] = entry.folder;
    cells[qrvn::JobTable::Password] = entry.password;
    cells[qrvn::JobTable::BaseFolder] = entry.base;
    cells[qrvn::JobTable::Tiled] = count.tiled ? QStringLiteral("tiled~yes")
                                               : QStringLiteral("tiled~no");
    list.addRow(cells);
}

}  // namespace

int main(int argc, char** argv)
{
    qrvn::platform::limitLibraryThreads(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));

    // Options, each with its value, come before the job file.
    QStringList args = QCoreApplication::arguments();
    int threads = 0;
    qint64 budgetMiB = 0;
    while (args.size() >= 4 && args.at(1).startsWith(QLatin1String("--"))) {
        const QString option = args.at(1);
        bool ok = false;
        if (option == QLatin1String("--threads")) {
            threads = args.at(2).toInt(&ok);
            if (!ok || threads < 1)
                fail(QStringLiteral("--threads takes a whole number from 1 up"));
        } else if (option == QLatin1String("--memory-budget")) {
            budgetMiB = args.at(2).toLongLong(&ok);
            if (!ok || budgetMiB < 1 || budgetMiB > (qint64(1) << 40))
                fail(QStringLiteral("--memory-budget takes a whole number of MiB from 1 up"));
        } else {
            fail(QStringLiteral("unknown option %1").arg(option));
        }
        args.remove(1, 2);
    }
    if (args.size() != 2)
        fail(QStringLiteral("usage: qrvn-run [--threads N] [--memory-budget MiB] JOB.json"));
    QFile jobFile(args.at(1));
    if (!jobFile.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(args.at(1), jobFile.errorString()));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(jobFile.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        fail(QStringLiteral("%1 is not valid JSON: %2 at offset %3")
                 .arg(args.at(1), parseError.errorString())
                 .arg(parseError.offset));
    if (!doc.isObject())
        fail(QStringLiteral("%1 is not a JSON object").arg(args.at(1)));
    const QJsonObject job = doc.object();
    refuseUnknownKeys(
        job,
        {QStringLiteral("controls"), QStringLiteral("files"), QStringLiteral("stop_before_row")},
        QString());
    const QJsonValue controlValues = job.value(QStringLiteral("controls"));
    if (!controlValues.isUndefined() && !controlValues.isObject())
        fail(QStringLiteral("\"controls\" takes an object"));
    const QJsonValue fileValues = job.value(QStringLiteral("files"));
    if (!fileValues.isUndefined() && !fileValues.isArray())
        fail(QStringLiteral("\"files\" takes an array"));
    const QJsonValue stopValue = job.value(QStringLiteral("stop_before_row"));
    const qint64 stopBeforeRow = stopValue.toInteger(0);
    if (!stopValue.isUndefined() && stopBeforeRow < 1)
        fail(QStringLiteral("\"stop_before_row\" takes a whole number from 1 up"));
    std::vector<FileEntry> files;
    for (const QJsonValue& entry : fileValues.toArray())
        files.push_back(readFileEntry(entry, qsizetype(files.size()) + 1));

    // PDF files are counted in a helper of their own. It starts before the controls are made,
    // so that its start overlaps theirs, is let go once the files are counted, and is reaped
    // when the program ends, so that no helper outlives it.
    const QString workerProgram = qrvn::platform::workerProgram();
    const auto counter = workerProgram.isEmpty()
                             ? nullptr
                             : std::make_unique<qrvn::platform::WorkerProcess>(workerProgram);
    if (counter && std::any_of(files.begin(), files.end(), [](const FileEntry& entry) {
            return entry.path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
        }))
        counter->launch();

    std::unique_ptr<qrvn::ControlModel> controls(qrvn::ControlModel::createMainWindow());
    const QJsonObject values = controlValues.toObject();
    // The caption colour may also be named by its settings keys.
    const QHash<QString, QString> aliases{{QStringLiteral("textred"), QStringLiteral("mtextred")},
                                          {QStringLiteral("textgreen"), QStringLiteral("mtextgreen")},
                                          {QStringLiteral("textblue"), QStringLiteral("mtextblue")}};
    for (auto it = values.begin(); it != values.end(); ++it)
        setControl(*controls, aliases.value(it.key(), it.key()), it.value());
    qrvn::ListControl& list = controls->list(QStringLiteral("Listbox1"));
    for (const FileEntry& entry : files)
        addFile(list, entry, counter.get());
    if (counter)
        counter->letGo();

    qrvn::ConversionController controller(*controls);
    if (threads > 0)
        controller.setThreadCount(threads);
    if (budgetMiB > 0)
        controller.setMemoryBudget(budgetMiB << 20);
    controller.setWatermark(qrvn::WatermarkStore::load());
    if (stopBeforeRow > 0) {
        qrvn::JobStatus* status = &controller.status();
        controller.setRowStartObserver([status, stopBeforeRow](qint64 row) {
            if (row + 1 == stopBeforeRow)
                status->setPleasestop(true);
        });
    }
    QObject::connect(&controller, &qrvn::ConversionController::messageBox,
                     [](const QString& text, const QString&) {
                         std::printf("message: %s\n", qPrintable(text));
                     });
    QObject::connect(&controller, &qrvn::ConversionController::runEnded, &app, [&] {
        std::fputs(controls->text(QStringLiteral("statustext")).text().toUtf8().constData(), stdout);
        QCoreApplication::quit();
    });
    controller.dostart();
    if (!controller.runActive())
        return 0;
    return app.exec();
}
