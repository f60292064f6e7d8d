#pragma once

#include <QDateTime>
#include <QString>

namespace qrvn {

struct InputState;
struct RunContext;

// The input an output file was made from, as its post-write steps need it. Copied from
// the InputState when a file takes a page, so a multipage file can be finished after its
// input is gone.
struct OutputSource
{
    qint64 row = 0;
    QString fileName;    // job-table column 0
    QString folderPath;  // job-table column 7
    QString ocopyright;  // the copyright the loader found (" " for none)
    QDateTime created;   // the input's dates, local time
    QDateTime modified;
};

OutputSource outputSourceOf(const InputState& input);

// Whether the disk of output `name` in `folder` holds what updating its metadata takes
// (see XmpFile::roomShortage); when not, the run's log gets a line naming the file and
// what is missing, and the caller leaves the file's metadata as they are.
bool roomForMetadata(const RunContext& run, const QString& folder, const QString& name);

// The metadata step of one output file (`name` in `folder`), right after it was written:
// with `mincludeexif` on, the source's tags are copied into it (`copyexif`) and the
// metadata texts of `source.row` written over them (`updatenotesnew`); with it off, only
// the resolution and software stamp (`updatedpi`). `format` is "jpg", "png", "heic" or
// "tif"; `dpi` the output resolution; `tagsCopied` when the writer put the source's tags
// into the file already (copyexifInto), so that only the texts are written. Worker
// thread; blocks while exiftool runs (the run's, see exiftoolFor). An output whose disk
// cannot hold the update is left alone (roomForMetadata). Each step replaces the file
// only by a complete new version, so a failure leaves the file as it was, and each
// refuses an output that is a link, so no file outside the save-in folder is edited
// through one; throws only for a row outside the job table.
void metadataStep(const RunContext& run, const OutputSource& source, const QString& folder,
                  const QString& name, const QString& format, qint64 dpi, bool tagsCopied = false);

}  // namespace qrvn
