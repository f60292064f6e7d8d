/*
 * Appending and taking share one mutex, and taking swaps in an empty vector, so no row is lost or
 * handed over twice.
 */
#include "optimizer/OptimizerProgress.h"

#include <utility>

namespace qrvn {

void OptimizerProgress::finishRow(qint64 row, const QString& newSize)
{
    const QMutexLocker locker(&m_lock);
    m_finished.push_back(FinishedRow{row, newSize});
}

std::vector<OptimizerProgress::FinishedRow> OptimizerProgress::takeFinished()
{
    const QMutexLocker locker(&m_lock);
    return std::exchange(m_finished, {});
}

}  // namespace qrvn
