#pragma once

#include "inputlist/RowAdder.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace qrvn {

class ControlModel;
class ConversionList;
class PasswordPrompt;

// Adds files to the conversion list off the main thread, one addition at a time: the
// gathering (a folder scan) and the row adder run on a fresh worker thread, and the rows
// reach the list on the main thread in path order, in batches: after the row of every
// hundredth file (with the list counter) and at the end. The user may work with the list
// meanwhile; new rows go after the rows there are when they arrive.
//
// Main thread only, but for `prompt`, which the worker asks (PasswordPrompt's contract).
// The worker shares nothing with the main thread but the stop flag; rows travel by value
// in queued calls.
class ListAddition : public QObject
{
    Q_OBJECT
public:
    // Gives the files of an addition, on the worker thread.
    using Gather = std::function<std::vector<FilePair>()>;

    ListAddition(ControlModel& controls, ConversionList& list, PasswordPrompt& prompt,
                 QObject* parent = nullptr);
    // Stops a running addition after its current file and waits for the worker; rows not
    // yet in the list are dropped.
    ~ListAddition() override;

    // Starts an addition, or does nothing and returns false while one runs.
    bool start(Gather gather, const RowAdder::Options& options);
    bool isRunning() const { return m_thread != nullptr; }
    // The files of the last addition that were left out because their pages could not be
    // counted (RowAdder::notCounted()); complete once finished() is emitted.
    const QStringList& notCounted() const { return m_notCounted; }

Q_SIGNALS:
    // The addition's last rows are in the list and the counter is refreshed; `added` rows
    // were added.
    void finished(int added);

private:
    void takeRows(std::vector<ListRow> rows, bool last);

    ControlModel& m_controls;
    ConversionList& m_list;
    PasswordPrompt& m_prompt;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    int m_added = 0;
    QStringList m_notCounted;
};

}  // namespace qrvn
