#pragma once

#include "merge/MergeProfile.h"
#include "platform/metadata/Exiftool.h"

#include <QString>

namespace qrvn {

class JobStatus;
class JobTable;
struct MergeSnapshot;

// The alternative merge drivers of the "PDF Merger": the live job's frame
// (`processmergepdfkit`: the same table, snapshot, rows, groups, names, claims and log
// lines) with each output grown in a part file by an external tool, one run per present
// row (see MergeProfile). No control starts them; they run on their caller's thread and
// report through `status` as the live job does.

// `processmerge`: qpdf in both modes ("--empty", "--pages", [part], input, "--", merged).
MergeProfile processmergeProfile();
void processmerge(const MergeSnapshot& snapshot, const JobTable& table, JobStatus& status);

// `processmergeautomatorjoin`: qpdf for "Merge All", the system's PDF join tool
// (`getpdfjoin`: "-o", merged, [part], input) for consecutive groups. Where that tool is
// missing, a groups run writes nothing and says so.
MergeProfile processmergeautomatorjoinProfile();
void processmergeautomatorjoin(const MergeSnapshot& snapshot, const JobTable& table,
                               JobStatus& status);

// The system's PDF join tool under `systemFolder`: "Library/Automator/Combine PDF
// Pages.action/Contents/MacOS/join" when it is an executable file, else "".
QString getpdfjoin(const QString& systemFolder = QStringLiteral("/System"));

// `copyexifp`: copies every tag exiftool can write from `source` into `target`, replacing
// `target` atomically (platform::Exiftool::copyTags). A missing exiftool is ToolMissing and
// leaves `target` as it was, as does a failure. Blocks the calling thread; any thread.
platform::Exiftool::Result copyexifp(const QString& source, const QString& target);

}  // namespace qrvn
