#pragma once

namespace qrvn {

// What sets a hot-folder loop apart from the live worker (`AutoHotProcess`). The defaults
// are the live worker's; the alternative loop (`AutoHotProcess1`) changes them. Both keep
// what makes the loop safe: a PDF is taken only once it held still over two passes and is
// claimed (one that does not open only once it held still much longer), its TIFF is written
// under a temporary name, renamed onto a name of its own (never one another PDF of the
// session wrote) and read back before the PDF is deleted or moved, a PDF whose TIFF failed
// or that vanished midway keeps no TIFF, and a failure is not tried again until it changes.
struct HotFolderProfile
{
    // Off: one multipage TIFF per PDF, whatever `asplit` says.
    bool honourSplit = true;
    // Off: the stop request is read only as a pass starts; the pass in hand converts every
    // PDF it listed first.
    bool stopWithinPass = true;
    // Off: the passes are the full interval apart, whatever happens in the folder.
    bool wakeOnChange = true;
    // Off: one PDF at a time on the loop's own thread, in the order the folder lists them.
    bool concurrentFiles = true;
    // On: the save-in folder is made before the PDF is opened, also for a PDF that turns
    // out locked or faulty.
    bool saveInBeforeOpen = false;
    // On: every after-processing choice but 0 moves the PDF; off, only 1 does and the rest
    // delete it.
    bool moveUnlessZero = false;
    // On: a file of the PDF's name in the move-in folder is replaced by the PDF (in one
    // rename where both are on one file system); off, the PDF takes a free name there.
    bool replaceInMoveFolder = false;
    // On: every page of a TIFF carries one DateTime, taken before its first page; off, each
    // page the time it was written.
    bool oneDateTimePerFile = false;
};

}  // namespace qrvn
