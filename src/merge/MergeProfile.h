#pragma once

#include <QString>

namespace qrvn {

// How a merge run puts an output's pages together.
enum class MergeTool {
    InProcess,  // every page copied into one document in memory (libqpdf)
    Qpdf,       // the qpdf program, once per present row, over the part file and the row
    JoinTool,   // the system's PDF join tool ("-o merged [part] input"), once per present row
};

// What sets a merge driver apart from the live merge job. The defaults are the live job's
// (`processmergepdfkit`); the alternative drivers change a few of them.
//
// A driver with an external tool grows each output in a part file in a private temporary
// folder of its own (mode 0700, removed with the run), one tool run per present row over
// the part and the row's file; a password reaches qpdf only in a private argument file,
// never on its command line. The first file's metadata is copied into the part by exiftool
// (`copyexifp`) before the part is written over the target atomically. Such an output
// carries no bookmarks.
struct MergeProfile
{
    MergeTool mergeAllTool = MergeTool::InProcess;  // "Merge All"
    MergeTool groupsTool = MergeTool::InProcess;    // "Merge Consecutive Files"
    // An output that got no page: "Nothing to Save for NAME"; off, no line at all.
    bool reportNothingToSave = true;
    // The programs; "" finds them (ToolLocator::qpdf(), getpdfjoin()).
    QString qpdfProgram;
    QString joinProgram;
    // How long one tool run may take before it is killed and its row fails.
    int toolTimeoutMs = 600000;
};

}  // namespace qrvn
