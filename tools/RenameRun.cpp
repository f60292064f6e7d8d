/*
 * Carries out a rename job in two stages: it first checks the whole job and collects its file
 * entries, then builds the window's controls and a RenameController and feeds them. The list is
 * filled before names are typed, controls are set after that, and the CSV file is loaded last, so
 * later steps act on what earlier ones left. The event loop runs only while a rename is active,
 * and the page's log is printed on either way out. The code relies on `fail` not returning.
 */
#include "RenameRun.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "rename/RenameController.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>

#include <cstdio>
#include <memory>

int runRenameJob(
    const QJsonObject& job,
    const std::function<void(qrvn::ControlModel&, const QString&, const QJsonValue&)>& setControl,
    const std::function<void(const QString&)>& fail)
{
    const QStringList known{QStringLiteral("job"), QStringLiteral("controls"),
                            QStringLiteral("files"), QStringLiteral("csv")};
    // A misspelt key ends the job here instead of being ignored.
    for (auto it = job.begin(); it != job.end(); ++it) {
        if (!known.contains(it.key()))
            fail(QStringLiteral("unknown key \"%1\" in a rename job").arg(it.key()));
    }
    const struct
    {
        const char* key;
        QJsonValue::Type type;
        const char* what;
    } types[] = {{"controls", QJsonValue::Object, "an object"},
                 {"files", QJsonValue::Array, "an array"},
                 {"csv", QJsonValue::String, "an absolute path"}};
    // A missing key passes, while a present one must have the listed type: "files": "a.pdf" gives
    // the reason "files" takes an array.
    for (const auto& t : types) {
        const QJsonValue v = job.value(QLatin1String(t.key));
        if (!v.isUndefined() && v.type() != t.type)
            fail(
                QStringLiteral("\"%1\" takes %2").arg(QLatin1String(t.key), QLatin1String(t.what)));
    }
    const QJsonValue controlValues = job.value(QStringLiteral("controls"));
    const QJsonValue fileValues = job.value(QStringLiteral("files"));
    const QJsonValue csv = job.value(QStringLiteral("csv"));
    if (csv.isString() && !QDir::isAbsolutePath(csv.toString()))
        fail(QStringLiteral("\"csv\" takes an absolute path"));

    QStringList paths;
    QList<QJsonValue> typed;
    for (const QJsonValue& entry : fileValues.toArray()) {
        // Each entry read so far has added one path, so size + 1 is this entry's number counted
        // from 1.
        const QString where = QStringLiteral("file entry %1: ").arg(paths.size() + 1);
        QJsonValue path = entry;
        QJsonValue name;
        if (entry.isObject()) {
            const QJsonObject o = entry.toObject();
            for (auto it = o.begin(); it != o.end(); ++it) {
                if (it.key() != QLatin1String("path") && it.key() != QLatin1String("new"))
                    fail(where + QStringLiteral("unknown key \"%1\"").arg(it.key()));
            }
            path = o.value(QStringLiteral("path"));
            name = o.value(QStringLiteral("new"));
            if (!name.isUndefined() && !name.isString())
                fail(where + QStringLiteral("\"new\" takes a text"));
        }
        // This also catches entries that are neither text nor object, and objects without "path",
        // whose value is then undefined.
        if (!path.isString() || path.toString().isEmpty())
            fail(where + QStringLiteral("takes a path or an object with a \"path\""));
        paths << path.toString();
        // Added even when undefined, so that typed and paths keep the same index for the same
        // entry.
        typed << name;
    }

    std::unique_ptr<qrvn::ControlModel> controls(qrvn::ControlModel::createMainWindow());
    qrvn::RenameController controller(*controls);
    qrvn::RenameList& list = controller.renameList();
    if (!paths.isEmpty()) {
        list.loadfiles2(paths);
        // The loop below uses the entry's index as the row number. If three paths gave only two
        // rows, a new name could land on the wrong file, so the job stops before anything is
        // typed.
        if (list.list().rowCount() != paths.size())
            fail(QStringLiteral("a file of \"files\" cannot be listed: it is missing, unreadable "
                                "or a folder"));
    }
    for (int r = 0; r < typed.size(); ++r) {
        // An empty "new" is still a text and is typed; only a missing one leaves the row's name
        // alone.
        if (typed.at(r).isString())
            list.editNewName(r, typed.at(r).toString());
    }
    const QJsonObject values = controlValues.toObject();
    for (auto it = values.begin(); it != values.end(); ++it)
        setControl(*controls, it.key(), it.value());
    if (csv.isString())
        list.loadcsv(csv.toString());

    QObject::connect(&controller, &qrvn::RenameController::messageBox,
                     [](const QString& text, const QString&) {
                         std::printf("message: %s\n", qPrintable(text));
                     });
    // Reads the log when called, not when defined, so both callers print its text as it stands at
    // that moment.
    const auto printLog = [&controls] {
        std::fputs(controls->text(qrvn::controlname::statustext2).text().toUtf8().constData(),
                   stdout);
    };
    QObject::connect(&controller, &qrvn::RenameController::runEnded, [&printLog] {
        printLog();
        QCoreApplication::quit();
    });
    controller.start();
    // With no run active there is nothing left to quit the event loop, so the log is printed here
    // and the loop is not entered.
    if (!controller.runActive()) {
        printLog();
        return 0;
    }
    return QCoreApplication::exec();
}
