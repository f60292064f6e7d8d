#pragma once

#include <QImage>
#include <QString>

namespace qrvn {

struct RunContext;

// Text recognition of page pictures for the text output mode.
//
// Both functions run on the calling thread. Inside a run (`run.resources` set) they use
// the calling worker's recogniser from the run's WorkerResources, which the run keeps
// between pages and frees after its workers have stopped. Outside a run each call starts
// a recogniser of its own and drops it on return (starting one costs far more than a
// page). Threads never share a recogniser.

// True when printed-text recognition can run on this system (tesseract with its English
// data). When false, ocrpage() returns "" at once.
bool textRecognitionAvailable(const RunContext& run);

// The resolution a PDF page is drawn at in the text mode, where only its text is written:
// `dotsPerInch` (the run's, zoom included) when it suits recognition (200 to 400 dpi; finer
// pixels add nothing to the text but take the helper's memory), else 300 dpi. The helper's
// memory may lower it further.
double pdfRecognitionDpi(double dotsPerInch);

// The text recognised in `picture`, one line per recognised text line in reading order,
// joined by "\n" with no line end after the last; "" when nothing is recognised or
// recognition cannot run. `dotsPerInch` is the picture's resolution (72 for a PDF page
// rendered at 72 dpi; 0 when unknown).
QString ocrpage(const RunContext& run, const QImage& picture, int dotsPerInch);

}  // namespace qrvn
