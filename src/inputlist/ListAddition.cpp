/*
 * Runs one addition at a time on a fresh worker thread and brings its rows to the list through
 * queued calls. The worker gathers the files, passes them through a RowAdder and posts batches;
 * takeRows appends them and, on the batch marked last, joins the thread and reports the end. A set
 * m_thread is what marks an addition as running, so that last batch must be posted whatever
 * happens in the worker.
 */
#include "inputlist/ListAddition.h"

#include "inputlist/ConversionList.h"
#include "mainwindow/ListCounter.h"
#include "platform/pdf/PageCounter.h"
#include "platform/worker/LentHelpers.h"

#include <QThread>

#include <utility>

namespace qrvn {

ListAddition::ListAddition(ControlModel& controls, ConversionList& list, PasswordPrompt& prompt,
                           QObject* parent)
    : QObject(parent), m_controls(controls), m_list(list), m_prompt(prompt)
{
}

ListAddition::~ListAddition()
{
    // The flag goes up before the wait, so the adder can see it and end early. The thread must be
    // gone before the members it uses are destroyed.
    m_stop.store(true);
    if (m_thread)
        m_thread->wait();
}

bool ListAddition::start(Gather gather, const RowAdder::Options& options)
{
    if (m_thread)
        return false;
    m_stop.store(false);
    m_added = 0;
    m_notCounted.clear();
    m_thread.reset(QThread::create([this, gather = std::move(gather), options] {
        const auto post = [this](std::vector<ListRow> rows, QStringList notCounted, bool last) {
            QMetaObject::invokeMethod(
                this,
                [this, rows = std::move(rows), notCounted = std::move(notCounted), last]() mutable {
                    m_notCounted << notCounted;
                    takeRows(std::move(rows), last);
                },
                Qt::QueuedConnection);
        };
        std::vector<ListRow> batch;
        QStringList notCounted;
        try {
            RowAdder adder(m_prompt);
            adder.rowsFor(gather(), options, &m_stop, [&](qsizetype index, const ListRow& row) {
                batch.push_back(row);
                // With one row for each index from 0 to 249, batches of 101 and 100 rows go out at
                // indexes 100 and 200, and the closing post carries the other 49. The exchange
                // leaves an empty batch to fill next.
                if (index >= 100 && index % 100 == 0)
                    post(std::exchange(batch, {}), {}, false);
            });
            // Not reached when gathering or adding throws, so the list of uncounted files then
            // stays empty.
            notCounted = adder.notCounted();
        } catch (...) {
            // A file that cannot be read ends the addition; the rows made before it stay.
        }
        // Every file is counted: the counting helpers end rather than wait idle.
        platform::LentHelpers::instance().end();
        post(std::move(batch), std::move(notCounted), true);
    }));
    m_thread->setObjectName(QStringLiteral("addtolist"));
    m_thread->start();
    return true;
}

void ListAddition::takeRows(std::vector<ListRow> rows, bool last)
{
    m_added += int(rows.size());
    m_list.appendRows(rows);
    updateCount(m_controls, 0);
    if (!last)
        return;
    // The last post is the worker's final step, so this wait is short. The thread is cleared
    // before the signal so that a slot connected to finished() can start the next addition.
    m_thread->wait();
    m_thread.reset();
    Q_EMIT finished(m_added);
}

}  // namespace qrvn
