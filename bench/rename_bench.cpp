// rename_bench [FILES]: renames FILES (10000) files of one folder by the prefix "new-", with
// the renaming job in this process, with qrvn-run end to end (list, preview, run), with mv
// in a shell loop and with perl's rename. Each tool works on a fresh folder of the same
// files; the tools take turns, three rounds, and the fastest round of each counts, since
// the machine may be shared. Prints a Markdown table.

#include "jobs/JobStatus.h"
#include "rename/RenameJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include <unistd.h>

namespace {

// Pads the number with zeros to at least five digits: 7 gives file-00007.txt, while 100000 simply
// runs to six digits, so names stay distinct at any count.
QString name(int i)
{
    return QStringLiteral("file-%1.txt").arg(i, 5, 10, QLatin1Char('0'));
}

// Tool index and round form the folder name, such as 2-0, so no run sees files that an earlier one
// has already renamed.
QString makeFolder(const QString& root, const QString& tool, int round, int files)
{
    const QString folder = root + QStringLiteral("/%1-%2").arg(tool).arg(round);
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        QFile f(folder + QLatin1Char('/') + name(i));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    return folder;
}

// The count catches files lost or overwritten, the prefix catches files left alone. What follows
// the prefix is not compared.
bool allRenamed(const QString& folder, int files)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files);
    return names.size() == files && std::all_of(names.begin(), names.end(), [](const QString& n) {
               return n.startsWith(QLatin1String("new-"));
           });
}

// The script runs inside the folder, so its patterns and names need no path. The -1 lifts
// QProcess's default limit of 30 seconds, which a slow loop over many files could exceed.
bool shell(const QString& folder, const QString& script)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

struct Tool
{
    QString label;
    std::function<bool(const QString& folder, int files)> run;
    // Infinity lets the first round's time win the std::min without a special case.
    double best = std::numeric_limits<double>::infinity();
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const QString qrvnRun = QCoreApplication::applicationDirPath() + QStringLiteral("/qrvn-run");
    QTemporaryDir root;

    // The order matters: the baselines for the ratios are taken from positions 2 and 3 after the
    // rounds.
    std::vector<Tool> tools{
        {QStringLiteral("RenameJob (in process)"),
         [](const QString& folder, int n) {
             // Building the rows happens inside the timed call, so it counts towards this tool's
             // time.
             std::vector<qrvn::RenameJobRow> rows;
             for (int i = 0; i < n; ++i)
                 rows.push_back({name(i), QStringLiteral("new-") + name(i),
                                 folder + QLatin1Char('/') + name(i)});
             qrvn::JobStatus status;
             return qrvn::RenameJob(rows, status).DoNameChange() == 0;
         }},
        {QStringLiteral("qrvn-run (list, preview, run)"),
         [&qrvnRun, &root](const QString& folder, int n) {
             QJsonArray list;
             for (int i = 0; i < n; ++i)
                 list.append(folder + QLatin1Char('/') + name(i));
             const QJsonObject job{
                 {QStringLiteral("job"), QStringLiteral("rename")},
                 {QStringLiteral("controls"), QJsonObject{{QStringLiteral("filenameformat"),
                                                           QStringLiteral("new-{Filename}")}}},
                 {QStringLiteral("files"), list}};
             // The job file lies beside the tools' folders, not in them, and each round overwrites
             // it.
             const QString path = root.filePath(QStringLiteral("job.json"));
             QFile f(path);
             f.open(QIODevice::WriteOnly);
             f.write(QJsonDocument(job).toJson(QJsonDocument::Compact));
             // Closing flushes QFile's buffer; the child process could otherwise read an
             // incomplete job.
             f.close();
             QProcess p;
             p.start(qrvnRun, {path});
             return p.waitForFinished(-1) && p.exitCode() == 0;
         }},
        {QStringLiteral("mv -n in a sh loop"),
         [](const QString& folder, int) {
             // Starts one mv process per file.
             return shell(folder, QStringLiteral(
                                      "for f in file-*.txt; do mv -n -- \"$f\" \"new-$f\"; done"));
         }},
        {QStringLiteral("rename (perl) 's/^/new-/'"),
         [](const QString& folder, int) {
             // One process gets all the names as arguments. They carry no directory, so ^ is the
             // start of the file name itself.
             return shell(folder, QStringLiteral("rename 's/^/new-/' file-*.txt"));
         }},
    };

    // Rounds are the outer loop, so a busy spell of the machine falls on several tools instead of
    // on all runs of one.
    for (int round = 0; round < 3; ++round) {
        for (size_t t = 0; t < tools.size(); ++t) {
            const QString folder = makeFolder(root.path(), QString::number(t), round, files);
            ::sync();
            // The timer starts after the folder is filled and synced, which keeps the cost of
            // writing the new files out of the measurement.
            QElapsedTimer timer;
            timer.start();
            const bool ok = tools[t].run(folder, files);
            const double s = timer.nsecsElapsed() / 1e9;
            // Checked after the time is taken. One failure ends the program before any table is
            // printed.
            if (!ok || !allRenamed(folder, files)) {
                std::fprintf(stderr, "%s failed\n", qPrintable(tools[t].label));
                return 1;
            }
            tools[t].best = std::min(tools[t].best, s);
        }
    }

    // Ratios divide the baseline by the tool's time, so above 1 means faster: 12 s for mv against
    // 0.5 s prints 24.00x, and mv's own row 1.00x.
    const double mv = tools[2].best;
    const double perl = tools[3].best;
    std::printf("| tool | files | wall s | files/s | vs mv loop | vs perl rename |\n");
    std::printf("| --- | ---: | ---: | ---: | ---: | ---: |\n");
    for (const Tool& t : tools)
        std::printf("| %s | %d | %.3f | %.0f | %.2fx | %.2fx |\n", qPrintable(t.label), files,
                    t.best, files / t.best, mv / t.best, perl / t.best);
    return 0;
}
