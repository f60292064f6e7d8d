/*
 * Runs a merge, Bates or optimizer job without a window. runToolJob checks the job, sets the
 * controls and adds the files through a ToolList laid out for the chosen page, then hands that
 * page's controller to runPage. The controller receives only the ControlModel, not the list, so
 * that shared model is what links the added files to the run and must be filled before Start.
 * runPage starts the controller and stays in the event loop until the run ends. A bad job ends the
 * process in refuseJob.
 */
#include "ToolJobs.h"

#include "bates/BatesController.h"
#include "bates/BatesList.h"
#include "inputlist/ScriptedPasswordPrompt.h"
#include "inputlist/ToolList.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "merge/AlternativeMerge.h"
#include "merge/MergeController.h"
#include "merge/MergeList.h"
#include "optimizer/OptimizerController.h"
#include "optimizer/OptimizerList.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>

#include <cstdio>
#include <memory>

namespace {

// Since this does not return, the code after each check can take the value as valid. std::exit
// skips the destructors of the callers' locals.
[[noreturn]] void refuseJob(const QString& reason)
{
    std::fprintf(stderr, "qrvn-run: %s\n", qPrintable(reason));
    std::exit(2);
}

// Adds the job's "files" through the page's list as a drop would; each entry is a path or
// {"path": ..., "password": ...} / {"path": ..., "passwords": [...]}.
QStringList addFiles(const QJsonArray& files, qrvn::ToolList& list,
                     qrvn::ScriptedPasswordPrompt& prompt)
{
    QStringList paths;
    for (const QJsonValue& entry : files) {
        // For a plain path this is an empty object, so the password lookups below find nothing.
        const QJsonObject object = entry.toObject();
        if (!entry.isString() && !object.value(QStringLiteral("path")).isString())
            refuseJob(QStringLiteral("each of \"files\" is a path or an object with \"path\""));
        // Relative paths count from the current directory: "in/../a.pdf" in /work becomes
        // /work/a.pdf. The same cleaned text goes to both the prompt and the list, so the answers
        // are stored under the path that is dropped.
        const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(
            entry.isString() ? entry.toString() : object.value(QStringLiteral("path")).toString()));
        QStringList answers;
        if (object.value(QStringLiteral("password")).isString())
            answers << object.value(QStringLiteral("password")).toString();
        // Both keys may be given together; the single password then comes first, so "a" with ["b",
        // "c"] answers a, b, c.
        for (const QJsonValue& password : object.value(QStringLiteral("passwords")).toArray())
            answers << password.toString();
        if (!answers.isEmpty())
            prompt.setAnswers(path, answers);
        paths << path;
    }
    QStringList lines;
    // The drop comes after the loop so that every file's answers are in place before a locked PDF
    // can ask for them.
    const int added = list.dropFiles(paths);
    // A count of 0 still prints its line; a negative result prints none.
    if (added >= 0)
        lines << QString::number(added) + QStringLiteral(" PDFs added to the list");
    return lines;
}

// Runs one page's Start and waits for its job; prints its messages and, at the end, `log`
// and what `after` prints.
template <class Controller>
int runPage(Controller& controller, qrvn::ControlModel& controls, const QString& log,
            const std::function<void()>& after = {})
{
    QObject::connect(&controller, &Controller::messageBox, [](const QString& text, const QString&) {
        std::printf("message: %s\n", qPrintable(text));
    });
    // The log's name and `after` are copied into the handler, but the controls are held by
    // reference and must outlive the run.
    QObject::connect(&controller, &Controller::runEnded, [&controls, log, after] {
        std::fputs(controls.text(log).text().toUtf8().constData(), stdout);
        // Without `after` the function object is empty, and calling it would throw.
        if (after)
            after();
        QCoreApplication::quit();
    });
    controller.dostart();
    // A start that leaves no run active prints no log here, only the messages already shown, and
    // must not enter a loop that nothing would quit.
    if (!controller.runActive())
        return 0;
    return QCoreApplication::exec();
}

// The optimizer list's name and size columns, one line a row after a header line.
void printSizeColumns(const qrvn::ControlModel& controls)
{
    // The cells are read from the control itself at the time of the call, so this has to run after
    // the job has ended to show the new sizes.
    const qrvn::ListControl& list = controls.list(qrvn::controlname::Listbox2);
    std::printf("Filenames | Original File Size (KB) | New File Size (KB)\n");
    for (int row = 0; row < list.rowCount(); ++row)
        std::printf("%s | %s | %s\n", qPrintable(list.cell(row, qrvn::OptimizerListName).trimmed()),
                    qPrintable(list.cell(row, qrvn::OptimizerListOriginalSize).trimmed()),
                    qPrintable(list.cell(row, qrvn::OptimizerListNewSize).trimmed()));
}

qrvn::ToolList::Layout layoutOf(const QString& kind, qrvn::ControlModel& controls)
{
    if (kind == QLatin1String("merge"))
        return qrvn::mergeListLayout(controls);
    if (kind == QLatin1String("optimize"))
        return qrvn::optimizerListLayout(controls);
    // Stands for "bates" alone, because runToolJob refuses other kinds before it calls this.
    return qrvn::batesListLayout();
}

}  // namespace

int runToolJob(const QJsonObject& job, const ControlSetter& setControl)
{
    for (auto it = job.begin(); it != job.end(); ++it) {
        if (it.key() != QLatin1String("job") && it.key() != QLatin1String("controls") &&
            it.key() != QLatin1String("files") && it.key() != QLatin1String("driver"))
            refuseJob(QStringLiteral("unknown key \"%1\" for a tool job").arg(it.key()));
    }
    // contains() tells a missing key from a null one: "controls": null is refused, while leaving
    // the key out is accepted.
    if (job.contains(QStringLiteral("controls")) &&
        !job.value(QStringLiteral("controls")).isObject())
        refuseJob(QStringLiteral("\"controls\" takes an object"));
    if (job.contains(QStringLiteral("files")) && !job.value(QStringLiteral("files")).isArray())
        refuseJob(QStringLiteral("\"files\" takes an array"));
    const QString kind = job.value(QStringLiteral("job")).toString();
    if (kind != QLatin1String("merge") && kind != QLatin1String("bates") &&
        kind != QLatin1String("optimize"))
        refuseJob(QStringLiteral("\"job\" takes \"rename\", \"merge\", \"bates\", \"optimize\", "
                                 "\"automator\" or \"audit\""));
    const QJsonValue driverValue = job.value(QStringLiteral("driver"));
    // A missing driver and one that is not a text both read as "live" here, so the type needs its
    // own test below: 5 would pass the name check but fails isString().
    const QString driver = driverValue.toString(QStringLiteral("live"));
    if (!driverValue.isUndefined() && kind != QLatin1String("merge"))
        refuseJob(QStringLiteral("\"driver\" is for conversion, \"merge\" and \"automator\" jobs"));
    if ((!driverValue.isUndefined() && !driverValue.isString()) ||
        (driver != QLatin1String("live") && driver != QLatin1String("alternative") &&
         driver != QLatin1String("alternative-join")))
        refuseJob(
            QStringLiteral("\"driver\" takes \"live\", \"alternative\" or \"alternative-join\""));
    // Declared before the list and the controllers, so it is destroyed after them.
    std::unique_ptr<qrvn::ControlModel> controls(qrvn::ControlModel::createMainWindow());
    const QJsonObject values = job.value(QStringLiteral("controls")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it)
        setControl(*controls, it.key(), it.value());

    qrvn::ScriptedPasswordPrompt prompt;
    // Built after the job's controls are set, so the layout is made from the model in that state.
    qrvn::ToolList list(*controls, layoutOf(kind, *controls), prompt);
    for (const QString& line : addFiles(job.value(QStringLiteral("files")).toArray(), list, prompt))
        std::printf("%s\n", qPrintable(line));
    if (kind == QLatin1String("optimize")) {
        qrvn::OptimizerController controller(*controls);
        // The sizes are printed through `after`, which puts them behind the log and before the
        // loop quits.
        return runPage(controller, *controls, qrvn::controlname::statustext1,
                       [&controls] { printSizeColumns(*controls); });
    }
    if (kind == QLatin1String("merge")) {
        qrvn::MergeController controller(*controls);
        // "live" sets nothing, which leaves the controller with its own merge.
        if (driver == QLatin1String("alternative"))
            controller.setDriver(&qrvn::processmerge);
        else if (driver == QLatin1String("alternative-join"))
            controller.setDriver(&qrvn::processmergeautomatorjoin);
        return runPage(controller, *controls, qrvn::controlname::mergestatus);
    }
    // The other two kinds have returned by now, so this is the Bates job.
    qrvn::BatesController controller(*controls);
    return runPage(controller, *controls, qrvn::controlname::batesstatus);
}
