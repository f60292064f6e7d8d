#pragma once

#include <QMutex>
#include <QString>

#include <vector>

namespace qrvn {

// The rows an optimizer run has finished, handed from its worker to the progress pump:
// each job-table row once, with the text of its "New File Size (KB)" cell. The pump
// writes each into the list row it was copied from, whatever became of the rows' places
// since. Any thread; guarded.
class OptimizerProgress
{
public:
    struct FinishedRow
    {
        qint64 row = 0;   // the job-table row
        QString newSize;  // the cell's text: the result's size, or " " for no result
    };

    // Worker: row `row` is done.
    void finishRow(qint64 row, const QString& newSize);
    // Pump: the rows finished since the last call, in the order they finished.
    std::vector<FinishedRow> takeFinished();

private:
    QMutex m_lock;
    std::vector<FinishedRow> m_finished;
};

}  // namespace qrvn
