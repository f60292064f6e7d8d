// qrvn-run [--threads N] [--memory-budget MiB] JOB.json: the headless driver of one
// conversion run, for tests and checks.
// It fills the "Control Center" controls from the job, lists the files as the list would,
// calls dostart and, once the run has ended, prints the status log as the log control
// shows it (newest line first). --threads sets how many pages are worked on at once
// (default: one per core), --memory-budget how many MiB the pages in flight may take
// (default: 1 GiB, or a quarter of the machine's memory where that is less). Exit 0 when
// the run ended or was refused, 2 when the job file cannot be read.

#include "engine/run/ConversionController.h"
#include "inputlist/JobTable.h"
#include "mainwindow/ControlModel.h"
#include "platform/pdf/PageCounter.h"
#include "platform/system/ProcessEnvironment.h"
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

#include <cstdio>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& reason)
{
    std::fprintf(stderr, "qrvn-run: %s\n", qPrintable(reason));
    std::exit(2);
}

void setControl(qrvn::ControlModel& controls, const QString& name, const QJsonValue& value)
{
    qrvn::Control* control = controls.find(name);
    if (!control)
        fail(QStringLiteral("unknown control \"%1\"").arg(name));
    switch (control->kind()) {
    case qrvn::Control::Kind::Popup: {
        auto& popup = controls.popup(name);
        const QString text = value.isString() ? value.toString() : value.toVariant().toString();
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
        controls.text(name).setText(value.isString() ? value.toString()
                                                     : value.toVariant().toString());
        break;
    default:
        fail(QStringLiteral("control \"%1\" cannot be set from a job").arg(name));
    }
}

void addFile(qrvn::ListControl& list, const QJsonValue& entry)
{
    QString path;
    QString range;
    QString password;
    if (entry.isString()) {
        path = entry.toString();
    } else if (entry.isObject()) {
        const QJsonObject o = entry.toObject();
        path = o.value(QStringLiteral("path")).toString();
        range = o.value(QStringLiteral("range")).toString();
        password = o.value(QStringLiteral("password")).toString();
    }
    if (path.isEmpty())
        fail(QStringLiteral("a file entry has no path"));
    const QFileInfo info(path);
    const qrvn::platform::PageCount count = qrvn::platform::countPages(path, password);
    const qint64 pages = count.pages > 0 ? count.pages : 1;
    if (range.isEmpty())
        range = pages == 1 ? QStringLiteral("1") : QStringLiteral("1-%1").arg(pages);

    QStringList cells(qrvn::JobTable::ConversionColumns);
    cells[qrvn::JobTable::FileName] = info.fileName();
    cells[qrvn::JobTable::PageCount] = QString::number(pages);
    cells[qrvn::JobTable::PageRange] = range;
    cells[qrvn::JobTable::Folder] = QDir::toNativeSeparators(info.absolutePath());
    cells[qrvn::JobTable::Password] = password;
    cells[qrvn::JobTable::BaseFolder] = qrvn::JobTable::NoBaseFolder;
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
    if (doc.isNull() || !doc.isObject())
        fail(QStringLiteral("%1 is not a JSON object: %2").arg(args.at(1), parseError.errorString()));
    const QJsonObject job = doc.object();

    std::unique_ptr<qrvn::ControlModel> controls(qrvn::ControlModel::createMainWindow());
    controls->clearAll();
    const QJsonObject values = job.value(QStringLiteral("controls")).toObject();
    // The caption colour may also be named by its settings keys.
    const QHash<QString, QString> aliases{{QStringLiteral("textred"), QStringLiteral("mtextred")},
                                          {QStringLiteral("textgreen"), QStringLiteral("mtextgreen")},
                                          {QStringLiteral("textblue"), QStringLiteral("mtextblue")}};
    for (auto it = values.begin(); it != values.end(); ++it)
        setControl(*controls, aliases.value(it.key(), it.key()), it.value());
    qrvn::ListControl& list = controls->list(QStringLiteral("Listbox1"));
    for (const QJsonValue& entry : job.value(QStringLiteral("files")).toArray())
        addFile(list, entry);

    qrvn::ConversionController controller(*controls);
    if (threads > 0)
        controller.setThreadCount(threads);
    if (budgetMiB > 0)
        controller.setMemoryBudget(budgetMiB << 20);
    controller.setWatermark(qrvn::WatermarkStore::load());
    const qint64 stopBeforeRow = job.value(QStringLiteral("stop_before_row")).toInteger(0);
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
