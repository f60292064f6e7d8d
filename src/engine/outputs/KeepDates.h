#pragma once

#include <QDateTime>
#include <QString>

namespace qrvn {

struct RunContext;

// What the keep-dates step managed to set.
struct KeptDates
{
    bool modified = false;
    bool created = false;  // always false on Linux, which cannot set a birth time
};

// The keep-dates step of the writer stage: gives the output file at `path` the source's
// modification date `modified` (an invalid date is skipped). The source's creation date
// cannot be given to a file here; `created` is passed for systems that can.
//
// Must be the last step that touches the output: the metadata step, exiftool and the
// 48-bit rewrite all replace the file and so give it a new modification date. Any thread.
KeptDates keepSourceDates(const QString& path, const QDateTime& created, const QDateTime& modified);

// Whether the outputs of `run` take their source's dates: the run's "Keep Dates" choice,
// in a form of the driver that keeps dates at all.
bool keepsDates(const RunContext& run);

}  // namespace qrvn
