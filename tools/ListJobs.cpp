/*
 * Runs an automator or audit job on controls and a list that the caller has already filled.
 * runListJob picks the runner by the kind text, and the runner checks its own job keys before it
 * builds a controller. It then connects the printing of messages, starts the work and enters the
 * Qt event loop only when the start took effect. What ends the loop is a handler that prints a
 * status text and quits, so a finished job gives exit code 0, as a start that did not take effect
 * does.
 */
#include "ListJobs.h"

#include "audit/AuditController.h"
#include "audit/AuditReport.h"
#include "automator/AlternativeHotFolder.h"
#include "automator/AutomatorController.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/Controls.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonValue>
#include <QTimer>

#include <cstdio>

namespace {

namespace cn = qrvn::controlname;

// Hands back code 2 instead of ending the process, so callers write "return refuse(...)" and their
// locals are destroyed normally.
int refuse(const QString& reason)
{
    std::fprintf(stderr, "qrvn-run: %s\n", qPrintable(reason));
    return 2;
}

void printMessage(const QString& text, const QString&)
{
    std::printf("message: %s\n", qPrintable(text));
}

int runAutomator(const QJsonObject& job, qrvn::ControlModel& controls, int threads,
                 qint64 budgetBytes)
{
    const QJsonValue secondsValue = job.value(QStringLiteral("seconds"));
    if (!secondsValue.isUndefined() && (!secondsValue.isDouble() || secondsValue.toDouble() < 0))
        return refuse(QStringLiteral("\"seconds\" takes a number from 0 up"));
    const double seconds = secondsValue.toDouble(5);
    const QJsonValue driver = job.value(QStringLiteral("driver"));
    if (!driver.isUndefined() && driver != QJsonValue(QStringLiteral("live")) &&
        driver != QJsonValue(QStringLiteral("alternative")))
        return refuse(QStringLiteral("\"driver\" takes \"live\" or \"alternative\""));
    qrvn::AutomatorController automator(controls);
    automator.setThreadCount(threads);
    automator.setMemoryBudget(budgetBytes);
    if (driver == QJsonValue(QStringLiteral("alternative")))
        automator.setProfile(qrvn::autoHotProcess1Profile());
    QObject::connect(&automator, &qrvn::AutomatorController::messageBox, &printMessage);
    automator.autoStartbtn_Pressed();
    // The timer that quits the event loop is set only below, so entering the loop after a refused
    // press would wait forever.
    if (!automator.autostart())
        return 0;
    // 0.5 becomes 500 ms, and 0 fires as soon as the loop runs. The handler may use the locals by
    // reference because exec() keeps this function on the stack until quit().
    QTimer::singleShot(int(seconds * 1000), qApp, [&] {
        automator.autoStartbtn_Pressed();
        // The worker must have ended before the log is shown and read, or the printed text could
        // lack its last lines.
        automator.waitForWorker();
        automator.showLog();
        std::printf("%s\n", controls.text(cn::autostatus).text().toUtf8().constData());
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

int runAudit(const QJsonObject& job, qrvn::ControlModel& controls, const qrvn::ConversionList& list)
{
    const QJsonValue reportValue = job.value(QStringLiteral("report"));
    if (!reportValue.isUndefined() &&
        (!reportValue.isString() || !QDir::isAbsolutePath(reportValue.toString())))
        return refuse(QStringLiteral("\"report\" takes an absolute path"));
    // Empty here means the key is missing, since an empty text is not an absolute path and was
    // refused above.
    QString report = reportValue.toString();
    if (report.isEmpty())
        report = controls.text(cn::savein).text() +
                 qrvn::AuditReport::defaultFileName(QDateTime::currentDateTime(), QLocale());
    qrvn::AuditController audit(controls, list);
    QObject::connect(&audit, &qrvn::AuditController::messageBox, &printMessage);
    // Connected before the audit starts, so that its end cannot be missed.
    QObject::connect(&audit, &qrvn::AuditController::runEnded, qApp, [&controls] {
        std::printf("%s\n", controls.text(cn::statustext).text().toUtf8().constData());
        QCoreApplication::quit();
    });
    if (!audit.dopagecountaudit(report))
        return 0;
    return QCoreApplication::exec();
}

}  // namespace

int runListJob(const QString& kind, const QJsonObject& job, qrvn::ControlModel& controls,
               const qrvn::ConversionList& list, int threads, qint64 budgetBytes)
{
    if (kind == u"automator")
        return runAutomator(job, controls, threads, budgetBytes);
    if (kind == u"audit")
        return runAudit(job, controls, list);
    return refuse(QStringLiteral("\"job\" takes \"automator\" or \"audit\""));
}
