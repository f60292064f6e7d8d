#pragma once

#include "engine/context/ConversionContext.h"

namespace qrvn {

namespace platform {
struct TiffPageOptions;
}

// The stages a listed page passes through, in the driver's order, up to the writer
// (`writePage`, engine/outputs/PageWriter.h). Each is a function of the run context, the
// input and the page; only naming and the writer touch RunState (the writer commits pages,
// so it runs in page order). Each stage is defined in its own file.

// Opens the input and fills the loader's part of InputState. Failures are reported as
// log lines and an empty `image`; it throws only for a fault in the program itself.
void loadpicture(const RunContext& run, InputState& input);

enum class Acquisition { Ok, SkipPage, EndInput };
// Makes the page's picture (and, in the text mode, its text in `page.text`, which the
// driver adds to the input's document text in page order). Reads the input's file with
// readers of the calling thread's own, so pages of one input may be acquired on several
// threads at once. A picture with transparency leaves this stage composed on white paper
// (onWhitePaper), as PDF pages are rendered on white: no later stage or writer sees alpha.
Acquisition acquirePage(const RunContext& run, const InputState& input, PageState& page);
// Tells the calling thread's reader of a PDF input that its page `pageNumber` is likely the
// next this thread acquires (PdfDocument::renderAhead): a helper draws it meanwhile. The
// caller counts its memory. Call after the thread has acquired a page of the input (its
// document is open); nothing for other inputs, nor outside a run's workers.
void renderPageAhead(const RunContext& run, const InputState& input, qint64 pageNumber);

// Whether the pages of `input` may be drawn by the writer a band at a time instead of whole
// by acquisition (PageState::bandBytes): PDF pages into single-page TIFF files in colour or
// gray (fax-coded pages come as bits already) that no stage before the writer changes (no
// resizing, colour change, caption or watermark).
bool drawnInBands(const RunContext& run, const InputState& input);
enum class BandedWrite { Written, ReadFailed, WriteFailed };
// Draws the acquired page a band of whole strips at a time (PdfDocument::renderRegion),
// each band written out before the next is drawn, into the single-page TIFF file at `path`;
// a page within one band is drawn whole, as acquisition draws it. ReadFailed: the page could not be
// drawn, logged as acquisition logs it, and nothing is written; WriteFailed: nothing is written,
// `error` says why.
BandedWrite writePdfPageInBands(const RunContext& run, const InputState& input,
                                const PageState& page, const QString& path,
                                const platform::TiffPageOptions& options, QString& error);

void resizePage(const RunContext& run, const InputState& input, PageState& page);
void convertColour(const RunContext& run, PageState& page);
void nameOutput(const RunContext& run, const InputState& input, PageState& page, RunState& state);
void stampCaption(const RunContext& run, PageState& page);
void stampWatermark(const RunContext& run, PageState& page);

}  // namespace qrvn
