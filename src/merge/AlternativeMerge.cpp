/*
 * Defines merge variants that differ from the live job only in their MergeProfile: each driver
 * passes its profile to processmergepdfkit, which does the work. It also supplies two helpers that
 * job uses, the lookup of the join tool and the copying of metadata tags.
 */
#include "merge/AlternativeMerge.h"

#include "merge/MergeJob.h"
#include "platform/system/ToolLocator.h"

#include <QDir>

namespace qrvn {

MergeProfile processmergeProfile()
{
    MergeProfile profile;
    profile.mergeAllTool = MergeTool::Qpdf;
    profile.groupsTool = MergeTool::Qpdf;
    // An output left without pages then passes without the "Nothing to Save" line.
    profile.reportNothingToSave = false;
    return profile;
}

void processmerge(const MergeSnapshot& snapshot, const JobTable& table, JobStatus& status)
{
    processmergepdfkit(snapshot, table, status, processmergeProfile());
}

MergeProfile processmergeautomatorjoinProfile()
{
    // Built on the other profile, so a change there reaches this one too, except for the groups
    // tool.
    MergeProfile profile = processmergeProfile();
    profile.groupsTool = MergeTool::JoinTool;
    return profile;
}

void processmergeautomatorjoin(const MergeSnapshot& snapshot, const JobTable& table,
                               JobStatus& status)
{
    processmergepdfkit(snapshot, table, status, processmergeautomatorjoinProfile());
}

QString getpdfjoin(const QString& systemFolder)
{
    return platform::ToolLocator::firstExecutable(
        {QDir(systemFolder)
             .filePath(QStringLiteral(
                 "Library/Automator/Combine PDF Pages.action/Contents/MacOS/join"))});
}

platform::Exiftool::Result copyexifp(const QString& source, const QString& target)
{
    return platform::Exiftool().copyTags(source, target);
}

}  // namespace qrvn
