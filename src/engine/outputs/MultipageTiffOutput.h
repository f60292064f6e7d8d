#pragma once

#include "engine/outputs/OutputSource.h"
#include "platform/image/TiffWriter.h"

#include <QString>

namespace qrvn {

struct InputState;
struct PageState;
struct RunContext;
struct RunState;

// The run's multipage TIFF writer: the one merged file of OutputMode::MergeMultipageTiff,
// or in OutputMode::OneFileOneMultipageTiff the file of the input in work. Owned by the RunState
// and used on the worker thread only.
//
// A file is opened by the first page that reaches the writer while no file is open, so a
// file whose first listed page failed earlier still gets every later page. Each page is
// encoded at addPage(); the file appears under its name only when it is finished (the
// platform writer writes a temporary file and renames it), so a run that ends without
// finishing it leaves no partial file. A page that cannot be written is a failure of its
// own (a line, its input on the error list): the file goes on with the other pages and is
// reported as saved without it. Only when the writer had to drop the file (it could not
// even keep the pages before) are the later pages refused and the file reported unsaved.
class MultipageTiffOutput
{
public:
    // Adds `page` (named by the naming step, multipage flag set) to its file. A file open
    // under another name is finished first. In the per-input mode the input's last listed
    // page also finishes the file; every other page added logs " Added to Multipage TIFF".
    // Applies the copyright rule to `input.ocopyright` (blank becomes " ").
    void addPage(const RunContext& run, InputState& input, const PageState& page,
                 const RunState& state);

    // The end of an input in the per-input mode: finishes the input's file when its last
    // listed page did not (it failed before reaching the writer).
    void finishInput(const RunContext& run, qint64 row, const RunState& state);

    // After the last row: finishes whatever file is open (the merged file). Nothing
    // happens when no page reached the writer. The merged file gets the job-wide texts,
    // with the copyright of the source of its first page, where they land.
    void finishRun(const RunContext& run, const RunState& state);

    // A file is in work (opened and not yet finished).
    bool isOpen() const { return m_open; }
    // The open file's path; empty when none is open.
    QString path() const;

private:
    bool open(const RunContext& run, const InputState& input, const PageState& page,
              const platform::TiffPageOptions& options, qint64 dpi, const OutputSource& source);
    // The size of the file `page` opens when every page to come is stored as it is: known
    // for uncompressed pages (their samples, the pages the file may get counted from the
    // job table), 0 for the others. Such a file past 4 GiB is BigTIFF from the start and
    // need not be copied into one later.
    static qint64 expectedBytes(const RunContext& run, const InputState& input,
                                const PageState& page, const platform::TiffPageOptions& options);
    // Closes the open file and runs its post-write steps, by the run's mode.
    void finish(const RunContext& run, const RunState& state);
    void finishPerInputFile(const RunContext& run);
    void finishMergedFile(const RunContext& run, const RunState& state);
    // Ends the file in work; false (logged) when it was not saved.
    bool closeFile(const RunContext& run);
    // The closing line of a saved file at `path`: saved, or saved without its lost pages.
    void reportSaved(const RunContext& run, const QString& path) const;

    platform::TiffWriter m_writer;
    bool m_open = false;
    QString m_target;   // absolute path of the file in work
    QString m_lost;     // why the writer dropped the file in work; empty while it holds it
    int m_missing = 0;  // pages of the file in work that could not be added
    QString m_folder;
    QString m_name;
    qint64 m_fileDpi = 0;       // output resolution of the page that opened the file
    qint64 m_lastDpi = 0;       // output resolution of the last page added
    OutputSource m_openedBy;    // input of the page that opened the file
    OutputSource m_lastSource;  // input of the last page added
};

}  // namespace qrvn
