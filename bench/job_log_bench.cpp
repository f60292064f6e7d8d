// Pushes N log lines through a job on a JobHost, with the host's 10 ms mirror into a log
// control and a progress control, and reads the control's text once at the end (as
// qrvn-run prints it). Prints the median time per line for 10,000, 40,000 and 160,000
// lines; a log that costs linear time shows the same time per line at every size.
//
//   job_log_bench [runs]      (default 3 runs per size; the median is printed)
#include "BenchTiming.h"
#include "jobs/JobHost.h"
#include "mainwindow/ControlModel.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// One run: true when the control ends up with every line and the closing line.
bool pushLines(qint64 count)
{
    qrvn::ControlModel controls;
    controls.addTextArea(QStringLiteral("log"));
    controls.addProgressBar(QStringLiteral("bar"));
    qrvn::JobHost host(controls, QStringLiteral("log"), QStringLiteral("bar"));
    QEventLoop loop;
    QObject::connect(&host, &qrvn::JobHost::runEnded, &loop, &QEventLoop::quit);

    qrvn::JobHost::Run run;
    run.progressMaximum = count;
    run.closingLine = QStringLiteral("\nAll Done");
    run.work = [count](qrvn::JobStatus& status) {
        for (qint64 i = 1; i <= count; ++i) {
            status.addLine(QStringLiteral("page%1.tif is being Processed").arg(i));
            status.setNowvalue(i);
        }
    };
    if (!host.start(std::move(run)))
        return false;
    loop.exec();
    const QString& text = controls.text(QStringLiteral("log")).text();
    return text.count(QLatin1Char('\n')) == count + 2 &&
           text.endsWith(QStringLiteral("page1.tif is being Processed\n"));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("job log through JobHost, median of %d runs\n", runs);
    for (const qint64 lines : {10000, 40000, 160000}) {
        const double ms = qrvn::bench::medianMs(
            qrvn::bench::timeRuns(runs, [lines] { return pushLines(lines); }));
        if (ms < 0) {
            std::printf("  %7lld lines: failed\n", static_cast<long long>(lines));
            continue;
        }
        std::printf("  %7lld lines: %9.1f ms, %8.0f ns per line\n", static_cast<long long>(lines),
                    ms, ms * 1e6 / double(lines));
    }
    return 0;
}
