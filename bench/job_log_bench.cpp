// Pushes N log lines through a job on a JobHost and its mirror into a log control and a
// progress control, then reads the control's text once (as qrvn-run prints it). The host's
// 10 ms tick is stepped by the benchmark after every 100 lines (or as many as asked), so
// every size sees the same lines per tick whatever the machine's speed; a real conversion
// logs a few lines per tick, so its runs see more ticks still. Prints the median time per line for
// 10,000, 40,000 and 160,000 lines: a log that costs linear time shows the same time per line at
// every size.
//
//   job_log_bench [runs [lines-per-tick]]      (default 3 runs per size, 100 lines per tick)
#include "BenchTiming.h"
#include "jobs/JobHost.h"
#include "mainwindow/ControlModel.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// One run: true when the control ends up with every line and the closing line.
bool pushLines(qint64 count, qint64 perTick)
{
    qrvn::ControlModel controls;
    controls.addTextArea(QStringLiteral("log"));
    controls.addProgressBar(QStringLiteral("bar"));
    qrvn::JobHost host(controls, QStringLiteral("log"), QStringLiteral("bar"));
    bool ended = false;
    QObject::connect(&host, &qrvn::JobHost::runEnded, [&] { ended = true; });

    // The job logs up to `allowed` lines, then waits for the next tick to let more through.
    auto allowed = std::make_shared<std::atomic<qint64>>(0);
    qrvn::JobHost::Run run;
    run.progressMaximum = count;
    run.closingLine = QStringLiteral("\nAll Done");
    run.work = [count, allowed](qrvn::JobStatus& status) {
        for (qint64 i = 1; i <= count; ++i) {
            while (allowed->load() < i)
                QThread::yieldCurrentThread();
            status.addLine(QStringLiteral("page%1.tif is being Processed").arg(i));
            status.setNowvalue(i);
        }
    };
    if (!host.start(std::move(run)))
        return false;
    host.updatetimer().stop();  // stepped here instead
    for (qint64 done = 0; done < count;) {
        done = std::min(count, done + perTick);
        allowed->store(done);
        while (host.status().nowvalue() < done)
            QThread::yieldCurrentThread();
        host.updatetimer_Action();
    }
    while (!ended) {
        QThread::yieldCurrentThread();
        host.updatetimer_Action();
    }
    const QString& text = controls.text(QStringLiteral("log")).text();
    return text.count(QLatin1Char('\n')) == count + 2 &&
           text.endsWith(QStringLiteral("page1.tif is being Processed\n"));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const qint64 perTick = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    std::printf("job log through JobHost, %lld lines per tick, median of %d runs\n",
                static_cast<long long>(perTick), runs);
    for (const qint64 lines : {10000, 40000, 160000}) {
        const double ms = qrvn::bench::medianMs(
            qrvn::bench::timeRuns(runs, [lines, perTick] { return pushLines(lines, perTick); }));
        if (ms < 0) {
            std::printf("  %7lld lines: failed\n", static_cast<long long>(lines));
            continue;
        }
        std::printf("  %7lld lines: %9.1f ms, %6.0f ns per line\n", static_cast<long long>(lines),
                    ms, ms * 1e6 / double(lines));
    }
    return 0;
}
