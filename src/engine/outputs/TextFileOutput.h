#pragma once

namespace qrvn {

struct InputState;
struct PageState;
struct RunContext;

// The text-file writer of OutputMode::TextFiles. Worker thread.
//
// writeTextPage() is called for every named page of the input; at the input's last
// listed page it writes the gathered document text (`input.documentText`) as one UTF-8
// file, unchanged (no trimming, no line end added), under the page's output name, and
// logs name + " has been Saved" (its full native path in a profile that says so). A
// document that is blank (empty after trimming) writes no file and logs "No Text Found"
// (the earlier lines stay). Earlier pages only note where the file goes. The file is
// written atomically (platform::AtomicReplace: a link at the name is replaced, never
// written through): a failure logs
// "Unable to Save <name>: <reason>" and leaves no file (an existing one stays as it was).
// With `mkeepdates` (see keepsDates) the file gets the source's modification date.
void writeTextPage(const RunContext& run, InputState& input, const PageState& page);

// The end of an input: when its last listed page failed before it was written, the text
// gathered from its earlier pages is written as above (if any page was named).
void finishTextInput(const RunContext& run, InputState& input);

}  // namespace qrvn
