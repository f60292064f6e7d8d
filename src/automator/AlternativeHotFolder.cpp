/*
 * Runs the ordinary hot-folder worker under a different set of switches, on the calling thread,
 * returning when the worker's loop ends.
 */
#include "automator/AlternativeHotFolder.h"

#include "automator/HotFolderWorker.h"

namespace qrvn {

HotFolderProfile autoHotProcess1Profile()
{
    // A new profile holds the live worker's defaults; the lines below flip every one of its
    // switches.
    HotFolderProfile profile;
    profile.honourSplit = false;
    profile.stopWithinPass = false;
    profile.wakeOnChange = false;
    profile.concurrentFiles = false;
    profile.saveInBeforeOpen = true;
    profile.moveUnlessZero = true;
    profile.replaceInMoveFolder = true;
    profile.oneDateTimePerFile = true;
    return profile;
}

void AutoHotProcess1(std::function<AutomatorSnapshot()> snapshot, AutomatorLog& log,
                     const std::atomic<bool>& stopRequested)
{
    HotFolderWorker worker(std::move(snapshot), log, stopRequested, autoHotProcess1Profile());
    worker.AutoHotProcess();
}

}  // namespace qrvn
