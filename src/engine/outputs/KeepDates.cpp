/*
 * Hands a source's two dates to the platform's file-date calls, each with its own result so one
 * can fail alone, and decides whether a run does this.
 */
#include "engine/outputs/KeepDates.h"

#include "engine/context/ConversionContext.h"
#include "platform/system/FileDates.h"

namespace qrvn {

KeptDates keepSourceDates(const QString& path, const QDateTime& created, const QDateTime& modified)
{
    KeptDates kept;
    kept.created = platform::FileDates::setCreated(path, created);
    kept.modified = platform::FileDates::setModified(path, modified);
    return kept;
}

bool keepsDates(const RunContext& run)
{
    return run.snapshot.mkeepdates && run.profile.keepsDates;
}

}  // namespace qrvn
